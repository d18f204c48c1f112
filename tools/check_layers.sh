#!/usr/bin/env bash
# The layers of the sources, as their includes show them. Each folder may
# include only the folders below it; no file includes its way back to itself.
#   rules/           pure rules: no OS header, nothing outside rules/
#   run/             the run and its ports: rules/ and run/, no OS header
#   host/posix/      a POSIX host: rules/, run/, host/posix/
#   host/linux/      Linux's additions: the above and host/posix/
#   host/win32/      the Windows host: rules/, run/, host/win32/
#   split/           the program: rules/, run/, split/, never a host
# Usage: check_layers.sh SOURCE_DIR. Silent and 0 when every include keeps
# to its layer; else one line per fault and 1.
set -u
src=${1:?the source folder}/src
cd "$src" || exit 1
faults=0
fault() { echo "layers: $*"; faults=1; }

allowed() {
  case $1 in
    textio/rules/*) echo "textio/rules/" ;;
    textio/run/*) echo "textio/rules/ textio/run/" ;;
    textio/host/posix/*) echo "textio/rules/ textio/run/ textio/host/posix/" ;;
    textio/host/linux/*) echo "textio/rules/ textio/run/ textio/host/posix/ textio/host/linux/" ;;
    textio/host/win32/*) echo "textio/rules/ textio/run/ textio/host/win32/" ;;
    split/*) echo "textio/rules/ textio/run/ split/" ;;
    *) echo "" ;;
  esac
}

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
while IFS= read -r file; do
  layers=$(allowed "$file")
  [ -n "$layers" ] || fault "$file lies in no layer"
  # An OS header has a '.' or a '/' in its name; the standard library's have
  # neither. <getopt.h> is the C library's on every platform the program
  # builds for (glibc, MinGW-w64): main alone reads the command line with it.
  case $file in
    textio/rules/* | textio/run/* | split/*)
      grep -n '^#include <[^>]*[./][^>]*>' "$file" |
        { if [ "$file" = split/main.cpp ]; then grep -v ':#include <getopt.h>$'; else cat; fi; } |
        while IFS= read -r hit; do
          echo "layers: $file:$hit: an OS header in portable code"
        done | grep . && faults=1 ;;
  esac
  while IFS= read -r included; do
    [ -e "$included" ] || { fault "$file includes $included, which is not there"; continue; }
    ok=0
    for layer in $layers; do [[ $included == "$layer"* ]] && ok=1; done
    [ $ok = 1 ] || fault "$file includes $included, above or beside its layer"
    echo "$file $included" >>"$edges"
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
  echo "$file $file" >>"$edges"
done < <(find textio split -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

# g++ defines _GNU_SOURCE, so a Linux name in a file that every POSIX build
# shares would build here and nowhere else.
linux_only='<linux/|<sys/syscall\.h>|O_PATH|O_TMPFILE|ENOMEDIUM|EMEDIUMTYPE|openat2|RESOLVE_|SYS_[a-z]|pipe2|ppoll|SIGPWR|SIGSTKFLT|accept4|dup3|statx'
for file in textio/host/posix/*; do
  hit=$(grep -noE "$linux_only" "$file" | head -1)
  [ -z "$hit" ] || fault "$file:$hit: only Linux has it"
done

# tsort names the files of any circle on its standard error.
if ! tsort "$edges" >/dev/null 2>"$edges.loop"; then
  fault "a circle of includes: $(grep -v '^tsort: .*: input contains a loop:' "$edges.loop" | sed 's/^tsort: //' | xargs)"
fi
rm -f "$edges.loop"
exit $faults
