#!/usr/bin/env bash
# Runs quillmar.exe under wine: the sample splits into the same files as the
# Linux program gives, and in tmux at 80x25 the screen, the typing, the
# scrolling and the wait after a failure are as on Linux. (Wine's console
# passes no BEL on to the terminal, so the bell itself is not seen here.)
set -u
exe=$(realpath "$1")
linux=$(realpath "$2")
examples=$(dirname "$(realpath "$0")")/../../examples
socket=quillmar-wine-$$
scratch=$(mktemp -d)
ownPrefix=${WINEPREFIX:+no}
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$scratch/prefix}
trap 'tmux -L "$socket" kill-server 2>/dev/null; [ "$ownPrefix" = no ] || wineserver -k 2>/dev/null
  rm -rf "$scratch"' EXIT
passed=0
failed=0

check() {  # what, expected, actual
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | head -40
  fi
}

waitFor() {
  for _ in $(seq 1200); do eval "$1" && return 0; sleep 0.05; done
  echo "timed out waiting for: $1"
  return 1
}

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

banner() {
  printf '%24s%s\n' '' '********   QUILLMAR   ********' '' 'Splits ORNAVEL bound PRG files'
  echo
  printf '%13s%s\n' '' 'Extracts individual procedures from multi-procedure' '' \
    'file (created by ORNAVEL) to separate program files'
  printf '\n\n'
}
rows() { cat; yes '' | head -n $((25 - $1)); }

start edit
cp "$examples/SAMPLE.PRG" "$scratch/edit/"
tm send-keys -t edit s a m p l x BSpace e Right F1 Enter
finished edit
expected=$({ banner; echo 'Ornavel file name: sample'; echo; for f in PREFACE MAIN SHOWMENU REPORT; do
  echo "Writing file $f"; done; echo; echo 'Program end'; } | rows 15)
check "screen after a run" "$expected" "$(screen edit)"
check "exit status" 0 "$(cat "$scratch/edit/rc")"
check "modes restored" "$(cat "$scratch/edit/before")" "$(cat "$scratch/edit/after")"
check "cursor below the last row, shown" "0,15 1" "$(pane edit '#{cursor_x},#{cursor_y} #{cursor_flag}')"

start scroll
for i in $(seq -w 1 40); do printf 'PROCEDURE P%s\r\nbody\r\n' "$i"; done > "$scratch/scroll/MANY.PRG"
tm send-keys -t scroll many Enter
finished scroll
expected=$({ for i in $(seq 20 40); do echo "Writing file P$i"; done; echo; echo 'Program end'; } | rows 23)
check "scrolled screen" "$expected" "$(screen scroll)"

start failure
tm send-keys -t failure missing Enter
waitFor "screen failure | grep -q 'Hit any key to return to system'"
sleep 1
check "still waiting for the key" "" "$(cat "$scratch/failure/rc" 2>/dev/null)"
tm send-keys -t failure x
finished failure
check "failure exit status" 255 "$(cat "$scratch/failure/rc")"
check "failure rows" "Ornavel file name: missing

File not found in module QUILLMAR at address 1F3B:0046

Hit any key to return to system" "$(screen failure | sed -n '8,12p')"
check "modes restored after a failure" "$(cat "$scratch/failure/before")" "$(cat "$scratch/failure/after")"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
