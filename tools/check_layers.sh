#!/usr/bin/env bash
# The layers of the sources, as their includes show them. Each folder may
# include only the folders below it; no file includes its way back to itself.
#   rules/           pure rules: no OS header, nothing outside rules/
#   run/             the run and its ports: rules/ and run/, no OS header
#   host/*.h         what the hosts share and main composes: process.h, wait.h
#   host/P/          the host of platform P, any folder: rules/, run/, the
#                    shared host headers, host/P/, and the platform P extends
#   split/           the program: rules/, run/, split/, never a host; main.cpp,
#                    which puts the program on its host, the shared host headers
# Usage: check_layers.sh SOURCE_DIR. Silent and 0 when every include keeps
# to its layer; else one line per fault and 1.
set -u
src=${1:?the source folder}/src
cd "$src" || exit 1
faults=0
fault() { echo "layers: $*"; faults=1; }

# A platform that adds to another one's host: Linux's calls over POSIX's.
extends() {
  case $1 in
    linux) echo "textio/host/posix/" ;;
  esac
}

# The shared host headers are the files of host/ itself, in no folder of it.
shared=textio/host/@
allowed() {
  case $1 in
    textio/rules/*) echo "textio/rules/" ;;
    textio/run/*) echo "textio/rules/ textio/run/" ;;
    textio/host/*/*)
      local platform=${1#textio/host/}
      platform=${platform%%/*}
      echo "textio/rules/ textio/run/ $shared textio/host/$platform/ $(extends "$platform")" ;;
    textio/host/*) echo "textio/rules/ textio/run/ $shared" ;;
    split/main.cpp) echo "textio/rules/ textio/run/ $shared split/" ;;
    split/*) echo "textio/rules/ textio/run/ split/" ;;
    *) echo "" ;;
  esac
}

within() {  # included, layer
  if [ "$2" = "$shared" ]; then
    [[ $1 == textio/host/* && ${1#textio/host/} != */* ]]
  else
    [[ $1 == "$2"* ]]
  fi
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
    for layer in $layers; do within "$included" "$layer" && ok=1; done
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
