#!/usr/bin/env bash
# Runs quillmar in a real terminal (tmux, 80x25) and checks what the screen
# shows, the bell, where the cursor is left and the terminal's modes.
set -u
source "$(dirname "$(realpath "$0")")/../support/checks.sh"
needs tmux
binary=$(realpath "$1")
examples=$(dirname "$(realpath "$0")")/../../examples
socket=quillmar-$$
scratch=$(mktemp -d)
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$scratch"' EXIT
printf 'set -g status off\nset -g history-limit 0\n' > "$scratch/tmux.conf"

tm() { tmux -L "$socket" -f "$scratch/tmux.conf" "$@"; }



# Starts quillmar in a new 80x25 session whose folder is $scratch/$1,
# logging every byte it sends to the terminal; $2, if given, is shell code
# run just before the program.
start() {
  local dir=$scratch/$1
  mkdir -p "$dir"
  tm new-session -d -s "$1" -x 80 -y 25 -e LANG=C.UTF-8 \
    "exec 2>/dev/null; cd '$dir'; while [ ! -e go ]; do sleep 0.02; done; stty -g > before;
     sh -c '${2:-} echo \$\$ > pid; exec \"$binary\"'; s=\$?; stty -g > after; echo \$s > rc; sleep 600"
  tm pipe-pane -t "$1" -o "cat > '$dir/raw'"
  touch "$dir/go"
  waitFor "tm capture-pane -p -t '$1' | grep -q 'Ornavel file name:'"
}

screen() { tm capture-pane -p -t "$1"; }
pane() { tm display -p -t "$1" "$2"; }
finished() { waitFor "[ -s '$scratch/$1/rc' ]"; }



# A normal run with line editing: Backspace removes, an arrow key rings.
start edit
cp "$examples/SAMPLE.PRG" "$scratch/edit/"
# The screens every build shows: a run with line editing, scrolling, the
# wait after a failure.
source "$(dirname "$(realpath "$0")")/common_screens.sh"
check "one bell for the arrow key" 1 "$(tr -cd '\a' < "$scratch/edit/raw" | wc -c)"
check "procedure files written" "MAIN PREFACE QUILLMAR.LST REPORT SAMPLE.PRG SHOWMENU" \
  "$(cd "$scratch/edit" && ls | grep -v -e before -e after -e rc -e raw -e go -e pid | xargs)"

# SIGTERM and SIGHUP at the prompt give the terminal back as it was.
for signal in TERM HUP; do
  start "sig$signal"
  tm send-keys -t "sig$signal" abc
  waitFor "screen sig$signal | grep -q 'Ornavel file name: abc'"
  kill -"$signal" "$(cat "$scratch/sig$signal/pid")"
  finished "sig$signal"
  check "SIG$signal: modes restored" "$(cat "$scratch/sig$signal/before")" "$(cat "$scratch/sig$signal/after")"
  check "SIG$signal: cursor on the next row, shown; whole-screen scrolling" "0,8 1 0,24" \
    "$(pane "sig$signal" '#{cursor_x},#{cursor_y} #{cursor_flag} #{scroll_region_upper},#{scroll_region_lower}')"
done

# Control bytes in procedure names show as glyphs; none reaches the terminal.
start hostile
printf 'PROCEDURE \033]2;HACKED\033\\\r\nPROCEDURE \033[31mRED\r\nPROCEDURE a\001\233\r\n' > "$scratch/hostile/BAD.PRG"
tm send-keys -t hostile bad Enter
finished hostile
check "names shown as glyphs" "Writing file ←]2;HACKED←\\
Writing file ←[31mRED
Writing file a☺¢" "$(screen hostile | sed -n '11,13p')"
check "no escape sequence from the file sent" 0 \
  "$(grep -c -a -e $'\e]' -e $'\e\\[31m' "$scratch/hostile/raw")"
check "no colour but grey on black" "" "$(tm capture-pane -e -p -t hostile | grep -a -o $'\e\\[[0-9;]*m' | grep -v -x -e $'\e\\[37m' -e $'\e\\[40m' -e $'\e\\[37;40m' -e $'\e\\[39m' -e $'\e\\[49m' -e $'\e\\[39;49m' -e $'\e\\[0m' | sort -u)"
check "title untouched" 0 "$(pane hostile '#{pane_title}' | grep -c HACKED)"
check "modes unchanged by the names" "$(cat "$scratch/hostile/before")" "$(cat "$scratch/hostile/after")"

# SIGTERM in the middle of a split: every file written out, the terminal back.
start midsplit
mkfifo "$scratch/midsplit/SLOW.PRG"
(
  exec > "$scratch/midsplit/SLOW.PRG"
  printf 'pre\r\n'
  for p in 1 2 3; do
    # Each procedure in one write, so that all of it has come once its row
    # shows (the substitution drops the last LF, which is put back).
    printf '%s\n' "$(printf 'PROCEDURE P%s\r\n' "$p"; printf "p$p line %s\r\n" $(seq 40))"
  done
  sleep 60  # the writer stays: the run waits for more, mid-split
) &
feeder=$!
tm send-keys -t midsplit slow Enter
# P3 is all read once its row shows and the run waits in poll for more.
waitFor "screen midsplit | grep -q 'Writing file P3' && inPoll '$scratch/midsplit/pid'"
kill -TERM "$(cat "$scratch/midsplit/pid")"
finished midsplit
kill "$feeder" 2>/dev/null
check "SIGTERM mid-split: status" 143 "$(cat "$scratch/midsplit/rc")"
check "SIGTERM mid-split: earlier procedures complete" "40 40" \
  "$(grep -c line "$scratch/midsplit/P1") $(grep -c line "$scratch/midsplit/P2")"
check "SIGTERM mid-split: the current file has every line that left the window" \
  "$(for i in $(seq 33); do printf 'p3 line %s\r\n' "$i"; done)" "$(cat "$scratch/midsplit/P3")"
check "SIGTERM mid-split: the list names every procedure started" \
  "Procedure file: P1 Procedure file: P2 Procedure file: P3" \
  "$(tail -n 3 "$scratch/midsplit/QUILLMAR.LST" | tr -d '\r' | xargs)"
check "SIGTERM mid-split: modes restored" "$(cat "$scratch/midsplit/before")" "$(cat "$scratch/midsplit/after")"
check "SIGTERM mid-split: cursor shown; whole-screen scrolling" "1 0,24" \
  "$(pane midsplit '#{cursor_flag} #{scroll_region_upper},#{scroll_region_lower}')"

# Starts the program from an interactive shell (job control) in session and
# folder $1, with the sample beside it and "sam" typed at the prompt.
startInShell() {
  mkdir -p "$scratch/$1"
  cp "$examples/SAMPLE.PRG" "$scratch/$1/"
  tm new-session -d -s "$1" -x 80 -y 25 -e LANG=C.UTF-8 -e PS1='$ ' -c "$scratch/$1" \
    "bash --norc --noprofile -i"
  waitFor "screen $1 | grep -q ."
  tm send-keys -t "$1" "stty -g > before; sh -c 'echo \$\$ > pid; exec $binary'" Enter
  waitFor "screen $1 | grep -q 'Ornavel file name:'"
  tm send-keys -t "$1" s a m
  waitFor "screen $1 | grep -q 'Ornavel file name: sam'"
}

# Stopped at the prompt and brought back by an interactive shell's fg: the
# terminal is the shell's while stopped, then the screen comes back.
startInShell stop
kill -TSTP "$(cat "$scratch/stop/pid")"
waitFor "screen stop | grep -q Stopped"
tm send-keys -t stop "stty -g > stopped" Enter
waitFor "[ -s '$scratch/stop/stopped' ]"
check "stopped: the shell's modes" "$(cat "$scratch/stop/before")" "$(cat "$scratch/stop/stopped")"
check "stopped: cursor shown; whole-screen scrolling" "1 0,24" \
  "$(pane stop '#{cursor_flag} #{scroll_region_upper},#{scroll_region_lower}')"
tm send-keys -t stop fg Enter
waitFor "[ \"\$(pane stop '#{cursor_x},#{cursor_y} #{cursor_flag}')\" = '22,7 1' ]"
check "continued: the screen is back" "$({ banner; echo 'Ornavel file name: sam'; } | rows 8)" \
  "$(screen stop)"
check "continued: cursor after the typing, shown" "22,7 1" "$(pane stop '#{cursor_x},#{cursor_y} #{cursor_flag}')"
tm send-keys -t stop p l e Enter
waitFor "screen stop | grep -q 'Program end'"
tm send-keys -t stop "s=\$?; stty -g > after; echo \$s > rc" Enter
finished stop
check "continued: the run finishes" 0 "$(cat "$scratch/stop/rc")"
check "continued: modes restored" "$(cat "$scratch/stop/before")" "$(cat "$scratch/stop/after")"
check "continued: the files" "MAIN PREFACE QUILLMAR.LST REPORT SHOWMENU" \
  "$(cd "$scratch/stop" && ls | grep -v -e before -e after -e rc -e pid -e stopped -e SAMPLE | xargs)"

# Stopped from outside (SIGSTOP, which the program never sees) at the
# prompt: the shell puts its own modes back, and at fg the program takes
# the keyboard again, so Enter still ends the name and no key is echoed.
startInShell sigstop
kill -STOP "$(cat "$scratch/sigstop/pid")"
waitFor "screen sigstop | grep -q Stopped"
tm send-keys -t sigstop fg Enter
waitFor "screen sigstop | grep -q '^Ornavel file name: sam'"
tm send-keys -t sigstop p l e Enter
waitFor "screen sigstop | grep -q 'Program end'"
tm send-keys -t sigstop "s=\$?; stty -g > after; echo \$s > rc" Enter
finished sigstop
check "SIGSTOP and fg: the run finishes" 0 "$(cat "$scratch/sigstop/rc")"
check "SIGSTOP and fg: the name typed after it" "Ornavel file name: sample" "$(screen sigstop | sed -n 8p)"
check "SIGSTOP and fg: modes restored" "$(cat "$scratch/sigstop/before")" "$(cat "$scratch/sigstop/after")"

# A resize at the prompt draws the screen again from the program's picture.
start resize
tm send-keys -t resize a b
waitFor "screen resize | grep -q 'Ornavel file name: ab'"
tm resize-window -t resize -x 90 -y 30
tm send-keys -t resize c
waitFor "screen resize | grep -q 'Ornavel file name: abc'"
check "resized: the screen drawn again" "$({ banner; echo 'Ornavel file name: abc'; } | rows 8)" \
  "$(screen resize | head -n 25 | sed 's/ *$//')"
check "resized: the cursor after the typing" "22,7 1" "$(pane resize '#{cursor_x},#{cursor_y} #{cursor_flag}')"
check "resized: the drawing repaints every row" 2 \
  "$(grep -a -o -F $'\e[0;37;40m\e[1;1H' "$scratch/resize/raw" | wc -l)"

# Ctrl-S and Ctrl-Q are ignored keys: nothing freezes.
start xon
cp "$examples/SAMPLE.PRG" "$scratch/xon/"
tm send-keys -t xon C-s s a m p l e C-q Enter
finished xon
check "Ctrl-S at the prompt changes nothing" "Ornavel file name: sample" "$(screen xon | sed -n 8p)"
check "Ctrl-S: the run finishes" 0 "$(cat "$scratch/xon/rc")"

# A hangup that the parent left ignored stays ignored.
start nohup "trap \"\" HUP;"
cp "$examples/SAMPLE.PRG" "$scratch/nohup/"
# A handled hangup would be taken before any key typed after it is read.
kill -HUP "$(cat "$scratch/nohup/pid")"
tm send-keys -t nohup sample Enter
finished nohup
check "under nohup a hangup is ignored" 0 "$(cat "$scratch/nohup/rc")"

# An 80x24 terminal: a failure after the rows scrolled, then SIGTERM at the
# key wait; the failure's explanation, the hint for PROCEDURE lines with no
# block (P02 to P30 and the last; P01 starts the file), and the shell's next
# output come below every row the program wrote, wrapped by the terminal.
mkdir -p "$scratch/short"
for i in $(seq -w 1 30); do printf 'PROCEDURE P%s\r\nbody\r\n' "$i"; done > "$scratch/short/MANY.PRG"
printf 'PROCEDURE \r\n' >> "$scratch/short/MANY.PRG"
tm new-session -d -s short -x 80 -y 24 -e LANG=C.UTF-8 \
  "cd '$scratch/short'; sh -c 'echo \$\$ > pid; exec \"$binary\"'; echo \$? > rc; echo NEXT; sleep 600"
waitFor "screen short | grep -q 'Ornavel file name:'"
tm send-keys -t short many Enter
waitFor "screen short | grep -q 'Hit any key to return to system'"
kill -TERM "$(cat "$scratch/short/pid")"
finished short
waitFor "screen short | grep -q NEXT"
check "80x24: SIGTERM at the key wait" 143 "$(cat "$scratch/short/rc")"
check "80x24: the shell's output below the program's rows" "Writing file P30

Bad file name or number in module QUILLMAR at address 1F3B:0010

Hit any key to return to system
quillmar: MANY.PRG:61: procedure file \"\": error 52, Bad file name or number
quillmar: MANY.PRG: 30 PROCEDURE lines have no separator block ahead, the first
on line 3; --whole-sources keeps them in their sources
Terminated
NEXT" "$(screen short | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' | tail -n 10)"

# Terminals that cannot hold the screen get plain lines, typing echoed, and
# no escape sequence at all: TERM=dumb, and a 60x20 terminal.
plainLines() {
  banner | sed 's/$/\r/'
  printf 'Ornavel file name: sample\r\n\r\nWriting file PREFACE\r\n'
  for f in MAIN SHOWMENU REPORT; do printf 'Writing file %s\r\n' "$f"; done
  printf '\r\nProgram end\r\n'
}
for kind in dumb small; do
  size="-x 80 -y 25" term=dumb
  [ "$kind" = small ] && size="-x 60 -y 20" term=screen
  mkdir -p "$scratch/$kind"
  cp "$examples/SAMPLE.PRG" "$scratch/$kind/"
  tm new-session -d -s "$kind" $size -e LANG=C.UTF-8 \
    "cd '$scratch/$kind'; while [ ! -e go ]; do sleep 0.02; done; TERM=$term '$binary'; echo \$? > rc; sleep 600"
  tm pipe-pane -t "$kind" -o "cat > '$scratch/$kind/raw'"
  touch "$scratch/$kind/go"
  waitFor "screen $kind | grep -q 'Ornavel file name:'"
  tm send-keys -t "$kind" sample Enter
  finished "$kind"
  waitFor "grep -q 'Program end' '$scratch/$kind/raw'"
  check "$kind: plain lines" "$(plainLines | tr -d '\r')" "$(tr -d '\r' < "$scratch/$kind/raw")"
  check "$kind: no escape sequence" 0 "$(grep -c -a $'\e' "$scratch/$kind/raw")"
done

# NO_COLOR: the terminal's own colours, and nothing else changes.
mkdir -p "$scratch/nocolour"
cp "$examples/SAMPLE.PRG" "$scratch/nocolour/"
tm new-session -d -s nocolour -x 80 -y 25 -e LANG=C.UTF-8 -e NO_COLOR=1 \
  "cd '$scratch/nocolour'; while [ ! -e go ]; do sleep 0.02; done; '$binary'; echo \$? > rc; sleep 600"
tm pipe-pane -t nocolour -o "cat > '$scratch/nocolour/raw'"
touch "$scratch/nocolour/go"
waitFor "screen nocolour | grep -q 'Ornavel file name:'"
tm send-keys -t nocolour sample Enter
finished nocolour
check "NO_COLOR: no colour sequence" "" "$(grep -a -o $'\e\\[[0-9;]*m' "$scratch/nocolour/raw" | sort -u | grep -v -x $'\e\\[0m')"
check "NO_COLOR: the same screen" "$(screen edit)" "$(screen nocolour)"

# --help in a terminal: text only, the terminal's modes untouched.
mkdir -p "$scratch/help"
tm new-session -d -s help -x 80 -y 25 \
  "cd '$scratch/help'; stty -g > before; '$binary' --help; s=\$?; stty -g > after; echo \$s > rc; sleep 600"
finished help
check "--help: status" 0 "$(cat "$scratch/help/rc")"
check "--help: modes unchanged" "$(cat "$scratch/help/before")" "$(cat "$scratch/help/after")"
check "--help: no file created" "after before rc" "$(ls "$scratch/help" | xargs)"

# --list in a terminal: the table as plain lines, a name's escape sequence
# shown as text and never sent, the modes and the folder untouched.
mkdir -p "$scratch/list"
printf 'p\r\nPROCEDURE \033]2;HACKED\007\r\nx\r\n' > "$scratch/list/EVIL.PRG"
tm new-session -d -s list -x 80 -y 25 -e LANG=C.UTF-8 \
  "exec 2>/dev/null; cd '$scratch/list'; while [ ! -e go ]; do sleep 0.02; done; stty -g > before;
   '$binary' -l EVIL.PRG; s=\$?; stty -g > after; echo \$s > rc; sleep 600"
tm pipe-pane -t list -o "cat > '$scratch/list/raw'"
touch "$scratch/list/go"
finished list
check "--list: status" 0 "$(cat "$scratch/list/rc")"
# The list file: a heading of 99 bytes for an eight-letter name, and the
# procedure's line of 16 + 11 + 2.
# A long folder wraps on the terminal's rows: the rows are joined back.
check "--list: the table" "What         Lines        Bytes  Name
Folder: $scratch/list/
new              1            3  PREFACE
new              5          128  QUILLMAR.LST
new              1            3  \\x1B]2;HACKED\\x07
Program end" "$(tm capture-pane -p -J -t list | sed -n '1,6p')"
check "--list: no escape sequence sent" 0 "$(grep -c -a $'\e]' "$scratch/list/raw")"
check "--list: title untouched" 0 "$(pane list '#{pane_title}' | grep -c HACKED)"
check "--list: modes unchanged" "$(cat "$scratch/list/before")" "$(cat "$scratch/list/after")"
check "--list: no file created" "EVIL.PRG after before go raw rc" "$(ls "$scratch/list" | xargs)"

summary
