#!/usr/bin/env bash
# The Windows download: cpack -G ZIP in the cross build gives
# quillmar-VERSION-win64.zip holding, in its folder quillmar-VERSION-win64/,
# the program with its
# version resource and manifest, the texts with CR LF line ends, the manual
# as text and the sample. zip_test.sh BUILD_WINDOWS
set -u
source "$(dirname "$(realpath "$0")")/../support/checks.sh"
build=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

rm -f "$build"/quillmar-*-win64.zip
(cd "$build" && cpack -G ZIP > /dev/null 2>&1)
zip=$(ls "$build"/quillmar-*-win64.zip 2>/dev/null | head -n 1)
check "the ZIP is made" yes "$([ -f "$zip" ] && echo yes)"
top=$(basename "$zip" .zip)
check "the ZIP holds the program and its texts in one folder" \
  "$top/CHANGELOG.txt $top/LICENSE.txt $top/README.txt $top/SAMPLE.PRG $top/quillmar.exe $top/quillmar.txt" \
  "$(cmake -E tar tf "$zip" | grep -v '/$' | sort | xargs)"
(cd "$scratch" && cmake -E tar xf "$zip")
scratch=$scratch/$top
for text in CHANGELOG.txt LICENSE.txt README.txt quillmar.txt; do
  check "$text: every line ends in CR LF" 0 "$(grep -c -v $'\r$' "$scratch/$text")"
  # Notepad reads a text with no BOM in the ANSI code page: plain ASCII reads alike there.
  check "$text: plain ASCII" 0 "$(LC_ALL=C grep -c -P '[^\x00-\x7F]' "$scratch/$text")"
done
# A word broken at a line's end ("QUILL-" then "MAR.LST") reads as two.
check "quillmar.txt breaks no word across lines" "" \
  "$(grep -n -E '[A-Za-z]-'$'\r''$' "$scratch/quillmar.txt")"
version=$(grep -o -m 1 'quillmar [0-9][0-9.]*' "$scratch/quillmar.txt")
check "the ZIP, the manual and the program give one version" \
  "$top quillmar-${version#quillmar }-win64" "$top quillmar-$(strings -e l "$scratch/quillmar.exe" |
    grep -A1 -x ProductVersion | tail -n 1)-win64"
check "quillmar.txt is the manual as Windows has it" "/? try it on, beside" \
  "$(grep -o -m 1 '/?' "$scratch/quillmar.txt") $(grep -o -m 1 'try it on, beside' "$scratch/quillmar.txt")"
check "quillmar.txt names no POSIX signal, path or variable" "" \
  "$(grep -o -e SIGTERM -e /usr/share -e LC_ALL -e TERM -e 'man quillmar' "$scratch/quillmar.txt")"
check "README.txt is written for Windows: no Markdown fence, the drop, the options" \
  "0 yes yes" "$(grep -c -F '```' "$scratch/README.txt") \
$(grep -q 'Drop a bound file on quillmar.exe' "$scratch/README.txt" && echo yes) \
$(grep -q -- '--whole-sources' "$scratch/README.txt" && echo yes)"
# A resource's strings are UTF-16: a NUL after each letter.
utf16() { printf '%s' "$1" | sed 's/./&\\x00/g'; }
check "the program has a version resource" yes \
  "$(grep -q -a -P "$(utf16 ProductVersion)" "$scratch/quillmar.exe" && echo yes)"
check "the program has a manifest of supported versions" yes \
  "$(grep -q -a -F 'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' "$scratch/quillmar.exe" && echo yes)"
check "the manifest changes nothing of names" 0 \
  "$(grep -c -a -i -e longPathAware -e activeCodePage "$scratch/quillmar.exe")"
summary
