# The screens in tmux at 80x25 that every build of the program shows: a run
# with line editing, more procedures than rows, and the wait after a failure.
# Sourced by a test that defines start NAME (the program started in a session
# whose folder is $scratch/NAME, waiting at the prompt), tm, screen, pane and
# finished, after `start edit` with the sample copied in.
tm send-keys -t edit s a m p l x BSpace e Right Enter
finished edit
expected=$({ banner; echo 'Ornavel file name: sample'; echo; for f in PREFACE MAIN SHOWMENU REPORT; do
  echo "Writing file $f"; done; echo; echo 'Program end'; } | rows 15)
check "screen after a run" "$expected" "$(screen edit)"
check "exit status" 0 "$(cat "$scratch/edit/rc")"
check "modes restored" "$(cat "$scratch/edit/before")" "$(cat "$scratch/edit/after")"
check "cursor below the last row, shown; whole-screen scrolling" "0,15 1 0,24" \
  "$(pane edit '#{cursor_x},#{cursor_y} #{cursor_flag} #{scroll_region_upper},#{scroll_region_lower}')"

# More procedures than rows: rows 1-24 scroll, row 25 stays blank. Each
# after its separator block, as ORNAVEL binds them: nothing to say on
# standard error, which is the screen under wine's cmd.
start scroll
stars=$(printf '%060d' 0 | tr 0 '*')
for i in $(seq -w 1 40); do
  printf '\r\n\r\n%s\r\n*    P%s.PRG\r\n%s\r\n\r\nPROCEDURE P%s\r\nbody\r\n' "$stars" "$i" "$stars" "$i"
done > "$scratch/scroll/MANY.PRG"
tm send-keys -t scroll many Enter
finished scroll
expected=$({ for i in $(seq 20 40); do echo "Writing file P$i"; done; echo; echo 'Program end'; } | rows 23)
check "scrolled screen" "$expected" "$(screen scroll)"
check "cursor after scrolling" "0,23" "$(pane scroll '#{cursor_x},#{cursor_y}')"

# A failure with both streams on the console waits for a key.
start failure
tm send-keys -t failure missing Enter
waitFor "screen failure | grep -q 'Hit any key to return to system'"
sleep 0.5  # an absence: only a time can show that the run still waits
check "still waiting for the key" "" "$(cat "$scratch/failure/rc" 2>/dev/null)"
pressUntilEnded failure "$scratch/failure/rc"
check "failure exit status" 255 "$(cat "$scratch/failure/rc")"
check "failure rows" "Ornavel file name: missing

File not found in module QUILLMAR at address 1F3B:0046

Hit any key to return to system" "$(screen failure | sed -n '8,12p')"
check "modes restored after a failure" "$(cat "$scratch/failure/before")" "$(cat "$scratch/failure/after")"

