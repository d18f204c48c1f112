#!/usr/bin/env bash
# The layer check on copies of the sources with one change each: a new
# platform's folder needs no edit of the script, and each include that runs
# back up, or across to another platform, is refused.
# layers_test.sh SOURCE_DIR
set -u
source "$(dirname "$(realpath "$0")")/../support/checks.sh"
source_dir=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs the check on a copy with each FILE holding its TEXT; its status.
checkWith() {  # file under src/, text, [file, text]...
  rm -rf "$scratch/tree" && mkdir -p "$scratch/tree" && cp -r "$source_dir/src" "$scratch/tree/"
  while [ $# -ge 2 ]; do
    mkdir -p "$(dirname "$scratch/tree/src/$1")"
    printf '%s\n' "$2" > "$scratch/tree/src/$1"
    shift 2
  done
  bash "$source_dir/tools/check_layers.sh" "$scratch/tree" > "$scratch/said" 2>&1
  echo $?
}

check "the sources as they are" 0 "$(checkWith textio/rules/none.h '#pragma once')"
check "a new platform, its own header and the shared ones" 0 \
  "$(checkWith textio/host/newos/files.cpp '#include "textio/host/process.h"
#include "textio/host/wait.h"
#include "textio/run/file_system.h"
#include "textio/host/newos/own.h"' textio/host/newos/own.h '#pragma once')"
check "a platform reaching another's host" 1 \
  "$(checkWith textio/host/newos/files.cpp '#include "textio/host/win32/names.h"')"
check "the run reaching a host" 1 "$(checkWith textio/run/extra.cpp '#include "textio/host/process.h"')"
check "the split reaching a host" 1 "$(checkWith split/extra.cpp '#include "textio/host/process.h"')"
check "a rule reaching the run" 1 "$(checkWith textio/rules/extra.cpp '#include "textio/run/session.h"')"
check "an OS header in the run" 1 "$(checkWith textio/run/extra.cpp '#include <unistd.h>')"
summary
