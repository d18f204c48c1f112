#!/usr/bin/env bash
# A picture of quillmar in xterm with a light theme (black on white) under a
# virtual X display: at the prompt the 80x25 screen is black all over, and
# after the run the rows below the program's are the terminal's own white.
set -u
source "$(dirname "$(realpath "$0")")/../support/checks.sh"
binary=$(realpath "$1")
pixels=$(realpath "$2")
examples=$(dirname "$(realpath "$0")")/../../examples
needs Xvfb xterm xdotool xwd
scratch=$(mktemp -d)
xterm=
# The server picks a free display and says which; it never resets when its
# last client leaves (xwd), which would refuse the next one (xterm) meanwhile.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3> "$scratch/display" > "$scratch/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xterm $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$scratch"' EXIT
waitFor "[ -s '$scratch/display' ]" > /dev/null || skip "no X server could start"
export DISPLAY=:$(cat "$scratch/display")
waitFor "xwd -root -silent > /dev/null 2>&1" || exit 1
cp "$examples/SAMPLE.PRG" "$scratch/"
# The keys are sent to the window itself, which xterm takes only when told
# to: typed keys go where the focus is, and with no window manager that can
# be elsewhere, so that they are lost.
xterm -fg black -bg white -fn fixed -geometry 80x25+0+0 -b 2 -xrm 'xterm*scrollBar: false' \
  -xrm 'xterm*allowSendEvents: true' \
  -e sh -c "cd '$scratch'; LANG=C.UTF-8 '$binary'; echo \$? > rc; sleep 600" &
xterm=$!
# Until xterm's window is mapped, the screen is the root window, which is
# black too: the pictures are taken of the window once it can be seen.
waitFor "xdotool search --onlyvisible --pid $xterm > /dev/null 2>&1" ||
  { echo "FAIL: no xterm window"; exit 1; }
window=$(xdotool search --onlyvisible --pid "$xterm" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"  # WIDTH, HEIGHT
cellWidth=$(((WIDTH - 4) / 80))
cellHeight=$(((HEIGHT - 4) / 25))

# The colours at the centres of the cells given as "row,column" pairs.
cellColours() {
  xwd -root -silent > "$scratch/shot.xwd"
  local points=()
  for cell in "$@"; do
    local row=${cell%,*} column=${cell#*,}
    points+=($((2 + (column - 1) * cellWidth + cellWidth / 2)) $((2 + (row - 1) * cellHeight + cellHeight / 2)))
  done
  "$pixels" "$scratch/shot.xwd" "${points[@]}" | xargs
}

blankCells="1,1 3,40 6,79 9,10 16,1 20,40 24,80 25,1 25,80"
black="000000 000000 000000 000000 000000 000000 000000 000000 000000"
waitFor "[ \"\$(cellColours $blankCells)\" = '$black' ]"  # xterm has drawn the screen
check "at the prompt, the screen is black where it holds no text" "$black" \
  "$(cellColours $blankCells)"
# xdotool asks where the focus is, and says on standard error that the
# answer (the pointer's window) looks wrong.
xdotool type --window "$window" --delay 20 sample 2> /dev/null
xdotool key --window "$window" Return 2> /dev/null
waitFor "[ -s '$scratch/rc' ]" || echo "FAIL: the run did not end"
after="000000 000000 000000 FFFFFF FFFFFF FFFFFF FFFFFF"
waitFor "[ \"\$(cellColours 3,40 14,40 15,60 16,40 17,1 20,40 25,80)\" = '$after' ]"
check "after the run: the program's rows black, the rows below in the terminal's white" "$after" \
  "$(cellColours 3,40 14,40 15,60 16,40 17,1 20,40 25,80)"
check "the run's status" 0 "$(cat "$scratch/rc")"
summary
