#!/usr/bin/env bash
# Installs quillmar into a scratch prefix and builds its Debian package, then
# runs what was installed: the binary on the sample, the manual page, the
# package's file list and the unpacked package.
set -u
source "$(dirname "$(realpath "$0")")/../support/checks.sh"
needs dpkg-deb man lintian gzip
build=$(realpath "$1")
source=$(realpath "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT


# Splits the sample with the given binary; prints the files it wrote.
splitSample() {
  local dir=$scratch/run-$2
  mkdir -p "$dir" && cp "$source/examples/SAMPLE.PRG" "$dir/"
  (cd "$dir" && echo sample | "$1" > /dev/null && echo "status $?" && ls | xargs)
}

cmake --install "$build" --prefix "$scratch/prefix" > /dev/null
check "installed files" "bin/quillmar
share/doc/quillmar/README.md
share/doc/quillmar/SAMPLE.PRG
share/doc/quillmar/changelog.gz
share/doc/quillmar/copyright
share/man/man1/quillmar.1.gz" "$(cd "$scratch/prefix" && find . -type f | sed 's|^\./||' | sort)"
check "the installed binary splits the sample" "status 0
MAIN PREFACE QUILLMAR.LST REPORT SAMPLE.PRG SHOWMENU" "$(splitSample "$scratch/prefix/bin/quillmar" installed)"
page=$(MANWIDTH=80 man -l "$scratch/prefix/share/man/man1/quillmar.1.gz" 2>&1)
check "the manual page renders" "QUILLMAR(1) NAME" "$(printf '%s\n' "$page" | awk 'NR == 1 { print $1 } /^NAME/ { print; exit }' | xargs)"

check "the changelog is Debian's, newest first" "quillmar ($("$scratch/prefix/bin/quillmar" --version | cut -d' ' -f2)) unstable; urgency=medium" \
  "$(zcat "$scratch/prefix/share/doc/quillmar/changelog.gz" | head -n 1)"
check "the copyright file is the licence" "$(cat "$source/LICENSE")" \
  "$(cat "$scratch/prefix/share/doc/quillmar/copyright")"

rm -f "$build"/quillmar_*.deb
(cd "$build" && cpack -G DEB > /dev/null 2>&1)
deb=$(ls "$build"/quillmar_*_amd64.deb 2>/dev/null | head -n 1)
check "the package is made" yes "$([ -f "$deb" ] && echo yes)"
check "the package lists exactly the installed files" "./usr/bin/quillmar
./usr/share/doc/quillmar/README.md
./usr/share/doc/quillmar/SAMPLE.PRG
./usr/share/doc/quillmar/changelog.gz
./usr/share/doc/quillmar/copyright
./usr/share/man/man1/quillmar.1.gz" "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)"
check "lintian finds no error and no warning" "" \
  "$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>/dev/null)"
check "the package's section" utils "$(dpkg-deb -f "$deb" Section)"
check "the package depends on the C library" yes \
  "$(dpkg-deb -f "$deb" Depends | grep -q libc6 && echo yes)"
dpkg -x "$deb" "$scratch/unpacked"
check "the unpacked package splits the sample" "status 0
MAIN PREFACE QUILLMAR.LST REPORT SAMPLE.PRG SHOWMENU" "$(splitSample "$scratch/unpacked/usr/bin/quillmar" unpacked)"

summary
