#!/usr/bin/env bash
# Runs quillmar.exe under wine: the sample splits into the same files as the
# Linux program gives, and in tmux at 80x25 the screen, the typing, the
# scrolling and the wait after a failure are as on Linux. (Wine's console
# passes no BEL on to the terminal, so the bell of the arrow key is not seen.)
set -u
source "$(dirname "$(realpath "$0")")/../support/checks.sh"
waitSeconds=60  # wine is slow to start
exe=$(realpath "$1")
linux=$(realpath "$2")
examples=$(dirname "$(realpath "$0")")/../../examples
socket=quillmar-wine-$$
scratch=$(mktemp -d)
ownPrefix=${WINEPREFIX:+no}
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$scratch/prefix}
trap 'tmux -L "$socket" kill-server 2>/dev/null; [ "$ownPrefix" = no ] || wineserver -k 2>/dev/null
  rm -rf "$scratch"' EXIT

tm() { tmux -L "$socket" -f /dev/null "$@"; }
screen() { tm capture-pane -p -t "$1"; }
pane() { tm display -p -t "$1" "$2"; }
finished() { waitFor "[ -s '$scratch/$1/rc' ]"; }

# The sample through both programs.
for program in linux exe; do
  mkdir -p "$scratch/sample-$program" && cp "$examples/SAMPLE.PRG" "$scratch/sample-$program/"
done
(cd "$scratch/sample-linux" && echo sample | "$linux" > ../out-linux)
(cd "$scratch/sample-exe" && echo sample | wine "$exe" > ../out-exe 2> /dev/null)
check "the sample split into its files" "MAIN PREFACE QUILLMAR.LST REPORT SAMPLE.PRG SHOWMENU" \
  "$(ls "$scratch/sample-exe" | xargs)"
check "the sample: the same files from both programs" "" \
  "$(diff -r "$scratch/sample-linux" "$scratch/sample-exe")"
check "the sample: the same standard output" "" "$(cmp "$scratch/out-linux" "$scratch/out-exe")"

start() {
  local dir=$scratch/$1
  mkdir -p "$dir"
  tm new-session -d -s "$1" -x 80 -y 25 -e LANG=C.UTF-8 -e WINEDEBUG=-all -e WINEPREFIX="$WINEPREFIX" \
    "cd '$dir'; stty -g > before; wine '$exe'; echo \$? > rc; stty -g > after; sleep 600"
  waitFor "screen $1 | grep -q 'Ornavel file name:'"
}

start edit
cp "$examples/SAMPLE.PRG" "$scratch/edit/"
source "$(dirname "$(realpath "$0")")/common_screens.sh"
summary
