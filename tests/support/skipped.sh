#!/usr/bin/env bash
# Lists the tests of the last ctest run in BUILD that were skipped, each with
# its reason, and prints their count last: skipped.sh BUILD LABEL
# A shell test gives its reason as "skipped: ..."; GoogleTest as the line
# after "...: Skipped".
log=$1/Testing/Temporary/LastTest.log
label=$2
awk -v label="$label" '
  /^[0-9]+\/[0-9]+ Testing: / { name = $3; reason = ""; skipped = 0; after = 0 }
  after { reason = $0; after = 0 }
  /: Skipped$/ { after = 1 }
  /^skipped: / { reason = substr($0, 10); skipped = 1 }
  /^\[  SKIPPED \] / && name != "" { skipped = 1 }
  /^"[^"]*" end time:/ {
    if (skipped) { count++; printf "skipped (%s) %s: %s\n", label, name, reason }
    name = ""
  }
  END { print count + 0 }
' "$log"
