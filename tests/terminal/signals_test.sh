#!/usr/bin/env bash
# Signals and waits: every ending signal acts within a block whatever the
# bytes, job control stops and continues the run, a vanished terminal is a
# hangup, and non-blocking standard streams are waited on.
# signals_test.sh QUILLMAR NONBLOCKING FAULTS SEND_SIGNAL
set -u
source "$(dirname "$(realpath "$0")")/../support/checks.sh"
needs tmux ps
binary=$(realpath "$1")
nonblocking=$(realpath "$2")
faults=$(realpath "$3")
sendSignal=$(realpath "$4")
examples=$(dirname "$(realpath "$0")")/../../examples
socket=quillmar-signals-$$
scratch=$(mktemp -d)
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$scratch"' EXIT
printf 'set -g status off\nset -g history-limit 0\n' > "$scratch/tmux.conf"
tm() { tmux -L "$socket" -f "$scratch/tmux.conf" "$@"; }
screen() { tm capture-pane -p -t "$1"; }
pane() { tm display -p -t "$1" "$2"; }

# Runs the program in the background in folder $1 with the typed answer $2;
# its pid goes to $1/pid once it has started reading.
startPiped() {
  local dir=$scratch/$1
  mkdir -p "$dir"
  (cd "$dir" && printf '%s\r' "$2" | sh -c 'echo $$ > pid; exec "$0" > out' "$binary"
   echo $? > rc) &
  waitFor "[ -s '$dir/pid' ]"
}

# Whether the run in $1 is still going a moment after it started (an
# absence of an end: only a time can show it).
stillRunning() { sleep 0.3; kill -0 "$(cat "$scratch/$1/pid")" 2>/dev/null && echo yes; }

# An ending signal in the middle of a run of NUL bytes, which the line
# reader drops: from a link to /dev/zero (no end at all) and from a large
# zero-filled file.
for signal in TERM HUP USR1 ALRM XCPU; do
  mkdir -p "$scratch/zero$signal"
  ln -s /dev/zero "$scratch/zero$signal/ZERO.PRG"
  startPiped "zero$signal" zero
  check "NULs from /dev/zero: running before SIG$signal" yes "$(stillRunning "zero$signal")"
  kill -"$signal" "$(cat "$scratch/zero$signal/pid")"
  waitFor "[ -s '$scratch/zero$signal/rc' ]"
  check "NULs from /dev/zero: SIG$signal ends the run by that signal" \
    $((128 + $(kill -l "$signal"))) "$(cat "$scratch/zero$signal/rc")"
  check "NULs from /dev/zero: SIG$signal leaves the preface and the list" "PREFACE QUILLMAR.LST" \
    "$(cd "$scratch/zero$signal" && ls PREFACE QUILLMAR.LST | xargs)"
done
mkdir -p "$scratch/sparse"
truncate -s 64G "$scratch/sparse/ZERO.PRG"
startPiped sparse zero
check "a zero-filled file: running before SIGTERM" yes "$(stillRunning sparse)"
kill -TERM "$(cat "$scratch/sparse/pid")"
waitFor "[ -s '$scratch/sparse/rc' ]"
check "a zero-filled file: SIGTERM ends the run" 143 "$(cat "$scratch/sparse/rc")"

# Standard input and output left non-blocking by the parent, a slow writer
# and a slow reader: the run waits on both and finishes.
mkdir -p "$scratch/nonblocking"
stars=$(printf '%060d' 0 | tr 0 '*')
for i in $(seq -w 1 4000); do printf '\r\n\r\n%s\r\n*    x\r\n%s\r\n\r\nPROCEDURE P%s\r\nbody\r\n' \
  "$stars" "$stars" "$i"; done > "$scratch/nonblocking/MANY.PRG"
(
  cd "$scratch/nonblocking" &&
    { sleep 0.5; printf 'many\r'; } | "$nonblocking" "$binary" | { sleep 1; cat > out; }  # slow on purpose
  echo "${PIPESTATUS[1]}" > rc
)
check "non-blocking streams: the run succeeds" 0 "$(cat "$scratch/nonblocking/rc")"
check "non-blocking streams: every row reaches the slow reader" "4000 1" \
  "$(grep -c '^Writing file P[0-9]' "$scratch/nonblocking/out") $(grep -c '^Program end' "$scratch/nonblocking/out")"
check "non-blocking streams: the last procedure's file" "body" \
  "$(tr -d '\r' < "$scratch/nonblocking/P4000")"

# Starts the program in tmux at 80x25 in folder $1; $2, if given, is shell
# code run just before it.
start() {
  local dir=$scratch/$1
  mkdir -p "$dir"
  tm new-session -d -s "$1" -x 80 -y 25 -e LANG=C.UTF-8 \
    "exec 2>/dev/null; cd '$dir'; stty -g > before;
     sh -c '${2:-} echo \$\$ > pid; exec \"$binary\"'; s=\$?; stty -g > after; echo \$s > rc; sleep 600"
  waitFor "screen '$1' | grep -q 'Ornavel file name:'"
}

# Signals that end a run by default end it with the terminal given back:
# keyboard modes, cursor shown, whole-screen scrolling. A crash signal sent
# from outside too.
for signal in USR1 ALRM SEGV; do
  start "tty$signal"
  tm send-keys -t "tty$signal" abc
  waitFor "screen tty$signal | grep -q 'Ornavel file name: abc'"
  kill -"$signal" "$(cat "$scratch/tty$signal/pid")"
  waitFor "[ -s '$scratch/tty$signal/rc' ]"
  check "SIG$signal at the prompt: the status" $((128 + $(kill -l "$signal"))) \
    "$(cat "$scratch/tty$signal/rc")"
  check "SIG$signal at the prompt: modes restored" "$(cat "$scratch/tty$signal/before")" \
    "$(cat "$scratch/tty$signal/after")"
  check "SIG$signal at the prompt: cursor shown; whole-screen scrolling" "1 0,24" \
    "$(pane "tty$signal" '#{cursor_flag} #{scroll_region_upper},#{scroll_region_lower}')"
done

# A real fault at the prompt (the process raises SIGSEGV itself, in the read
# of the first key): the terminal is given back, and the crash takes its
# course. (A sanitizer's allocator cannot be preloaded over.)
if [ "${QUILLMAR_SANITIZED:-0}" != 1 ]; then
  start crash "export LD_PRELOAD='$faults' FAULT_CALL=read FAULT_FD=0 FAULT_RAISE=$(kill -l SEGV);"
  tm send-keys -t crash a
  waitFor "[ -s '$scratch/crash/rc' ]"
  check "a real fault at the prompt: the status" $((128 + $(kill -l SEGV))) "$(cat "$scratch/crash/rc")"
  check "a real fault at the prompt: modes restored" "$(cat "$scratch/crash/before")" \
    "$(cat "$scratch/crash/after")"
  check "a real fault at the prompt: cursor shown; whole-screen scrolling" "1 0,24" \
    "$(pane crash '#{cursor_flag} #{scroll_region_upper},#{scroll_region_lower}')"
  check "a real fault at the prompt: no file written" "after before pid rc" \
    "$(ls "$scratch/crash" | xargs)"
fi

# A crash signal that another process sends, by kill, tgkill or sigqueue,
# ends the run as SIGTERM does: every file written out and closed, then the
# end by that signal. So do the real-time signals and the platform's own.
# The feeder's lines are all read once the file A is there and the run
# waits in poll for more.
sent="kill:ABRT kill:SEGV kill:BUS kill:FPE kill:ILL tgkill:SEGV sigqueue:SEGV tgkill:ABRT"
sent+=" kill:RTMIN kill:RTMAX"
[ "${QUILLMAR_PLATFORM:-linux}" = linux ] && sent+=" kill:PWR kill:STKFLT"
for how in $sent; do
  signal=${how#*:}
  dir=$scratch/sent-${how%:*}-$signal
  mkdir -p "$dir"
  mkfifo "$dir/SLOW.PRG"
  (
    exec 3> "$dir/SLOW.PRG"
    { printf 'pre\r\nPROCEDURE A\r\n'; printf 'a %s\r\n' $(seq 20); } >&3
    waitFor "[ -s '$dir/rc' ]" > /dev/null
  ) &
  (cd "$dir" && printf 'slow\r' | sh -c 'echo $$ > pid; exec "$0" > out' "$binary"; echo $? > rc) &
  waitFor "[ -e '$dir/A' ] && inPoll '$dir/pid'"
  if [ "${how%:*}" = kill ]; then
    kill -"$signal" "$(cat "$dir/pid")"
  else
    "$sendSignal" "${how%:*}" "$(cat "$dir/pid")" "$(kill -l "$signal")"
  fi
  waitFor "[ -s '$dir/rc' ]"
  wait
  what="SIG$signal sent by ${how%:*}"
  check "$what: ends the run by that signal" $((128 + $(kill -l "$signal"))) "$(cat "$dir/rc")"
  check "$what: every line that left the window is written" \
    "$(printf 'a %s\r\n' $(seq 13))" "$(cat "$dir/A")"
  check "$what: the list file written out" "Procedure file: A" \
    "$(tail -n 1 "$dir/QUILLMAR.LST" | tr -d '\r')"
done

# stty tostop: a run started in the background stops as a job at its first
# output instead of spinning, and goes on at fg.
mkdir -p "$scratch/tostop"
cp "$examples/SAMPLE.PRG" "$scratch/tostop/"
tm new-session -d -s tostop -x 80 -y 25 -e LANG=C.UTF-8 -e PS1='$ ' -c "$scratch/tostop" \
  "bash --norc --noprofile -i"
waitFor "screen tostop | grep -q ."
tm send-keys -t tostop "stty tostop; printf 'sample\\r' | $binary & echo \$! > pid" Enter
waitFor "[ -s '$scratch/tostop/pid' ]"
waitFor "[ \"\$(ps -o stat= -p \$(cat '$scratch/tostop/pid') | cut -c1)\" = T ]"
check "tostop: the run is stopped, not spinning" "T 0" \
  "$(ps -o stat=,time= -p "$(cat "$scratch/tostop/pid")" | awk '{print substr($1,1,1), ($2 == "00:00:00" ? 0 : $2)}')"
tm send-keys -t tostop "fg" Enter
waitFor "screen tostop | grep -q 'Program end'"
tm send-keys -t tostop "echo \$? > rc; stty -tostop" Enter
waitFor "[ -s '$scratch/tostop/rc' ]"
check "tostop: after fg the run finishes" 0 "$(cat "$scratch/tostop/rc")"
check "tostop: the files" "MAIN PREFACE QUILLMAR.LST REPORT SHOWMENU" \
  "$(cd "$scratch/tostop" && ls | grep -v -e rc -e pid -e SAMPLE | xargs)"

# The terminal goes away at the prompt: a hangup (129), unless the parent
# left SIGHUP ignored, when it stays a failure with the files written out.
for kind in hangup ignored; do
  dir=$scratch/gone$kind
  mkdir -p "$dir"
  cp "$examples/SAMPLE.PRG" "$dir/"
  # The shell outlives the hangup to write the status: a trap of its own is
  # not inherited, an ignored signal is.
  keep='trap ":" HUP;'
  [ "$kind" = ignored ] && keep='trap "" HUP;'
  tm new-session -d -s "gone$kind" -x 80 -y 25 -e LANG=C.UTF-8 \
    "cd '$dir'; bash -c '$keep \"$binary\"; echo \$? > rc'"
  waitFor "screen gone$kind | grep -q 'Ornavel file name:'"
  tm kill-session -t "gone$kind"
  waitFor "[ -s '$dir/rc' ]"
  expected=129
  [ "$kind" = ignored ] && expected=255
  check "terminal gone ($kind): the status" "$expected" "$(cat "$dir/rc")"
done

# On a terminal, from a memory limit where the program cannot even be loaded
# up to one where it runs: every run ends with a status, never by a signal.
# (A sanitizer's runtime needs far more address space than these limits.)
if command -v prlimit > /dev/null && [ "${QUILLMAR_SANITIZED:-0}" != 1 ]; then
  mkdir -p "$scratch/memory"
  cat > "$scratch/memory/sweep.sh" <<SWEEP
for kib in \$(seq 4000 24 7000); do
  prlimit --as=\$((kib * 1024)) -- '$binary' missing < /dev/null 2> /dev/null
  echo "\$kib \$?" >> statuses
done
echo done > finished
SWEEP
  tm new-session -d -s memory -x 80 -y 25 -e LANG=C.UTF-8 "cd '$scratch/memory'; bash sweep.sh; sleep 600"
  waitSeconds=120 waitFor "[ -s '$scratch/memory/finished' ]"
  check "memory limits on a terminal: no run ends by a signal" "" \
    "$(awk '$2 != 0 && $2 != 127 && $2 != 255' "$scratch/memory/statuses")"
  check "memory limits on a terminal: some runs start and fail with a report" yes \
    "$(awk '$2 == 255 { found = 1 } END { if (found) print "yes" }' "$scratch/memory/statuses")"
fi

# Rows reach a pipe as the run goes: the feeder sends the second procedure
# only once the reader has seen the first one's row.
mkdir -p "$scratch/rows"
mkfifo "$scratch/rows/SLOW.PRG"
(
  exec 3> "$scratch/rows/SLOW.PRG"
  printf 'PROCEDURE ONE\r\n' >&3
  waitSeconds=10 waitFor "grep -q 'Writing file ONE' '$scratch/rows/seen' 2>/dev/null" > /dev/null &&
    printf 'PROCEDURE TWO\r\n' >&3
) &
(cd "$scratch/rows" && printf 'slow\r' | "$binary" | cat > seen; echo "${PIPESTATUS[1]}" > rc)
check "rows reach a pipe as the run goes" "0 1" \
  "$(cat "$scratch/rows/rc") $(grep -c 'Writing file TWO' "$scratch/rows/seen")"

# A reader that quits (head -3) takes the progress away, not the split: the
# bound file comes through a FIFO, and its procedures follow only once the
# reader is gone, so that rows are written after it for certain. Every file
# is written, standard error says so once, and the status is the split's.
mkdir -p "$scratch/quits"
mkfifo "$scratch/quits/MANY.PRG"
(cd "$scratch/quits" && { "$binary" MANY.PRG 2> err; echo $? > rc; } |
  { head -3 > seen; exec 0<&-; touch closed; })  &
exec 3> "$scratch/quits/MANY.PRG"
waitFor "[ -e '$scratch/quits/closed' ]"
# In a subshell of its own: a run that ended would end it by SIGPIPE.
(for i in $(seq 2000); do printf 'PROCEDURE P%s\r\nx\r\n' "$i"; done >&3)
exec 3>&-
waitFor "[ -s '$scratch/quits/rc' ]"
check "a reader that quits: the split's own status" 0 "$(cat "$scratch/quits/rc")"
check "a reader that quits: every procedure file" "2000 x" \
  "$(cd "$scratch/quits" && ls P[0-9]* | wc -l) $(tr -d '\r' < "$scratch/quits/P2000")"
check "a reader that quits: the list file whole" 2000 \
  "$(grep -c '^Procedure file: ' "$scratch/quits/QUILLMAR.LST")"
check "a reader that quits: said once, beside the hint" \
  "quillmar: standard output: error 57, Device I/O error: the split went on without showing its progress" \
  "$(grep -v 'have no separator block' "$scratch/quits/err")"

# A list into a reader that quits ends at once, as `ls | head` does: the
# reader's three lines, no word, and the status of SIGPIPE. The list is more
# than a pipe holds, so it meets the reader gone.
mkdir -p "$scratch/listquits"
for i in $(seq 20000); do printf 'PROCEDURE P%s\r\nx\r\n' "$i"; done > "$scratch/listquits/MANY.PRG"
for list in -l --list=tsv; do
  (cd "$scratch/listquits" && "$binary" "$list" MANY.PRG 2> err | head -3 > seen
   echo "${PIPESTATUS[0]}" > rc)
  check "$list into a reader that quits: ended by SIGPIPE, no word, nothing written" "141 3 0 MANY.PRG" \
    "$(cat "$scratch/listquits/rc") $(wc -l < "$scratch/listquits/seen") $(wc -c < "$scratch/listquits/err") $(ls "$scratch/listquits" | grep -v -e err -e seen -e rc | xargs)"
done

# A FIFO in the way of a procedure file, with a reader slower than the run:
# it gets every byte.
mkdir -p "$scratch/slowfifo"
mkfifo "$scratch/slowfifo/BIG"
{ printf 'pre\r\nPROCEDURE BIG\r\n'; for i in $(seq 20000); do printf 'line %05d of the big one\r\n' "$i"; done; } \
  > "$scratch/slowfifo/TEST.PRG"
(sleep 1; cat) < "$scratch/slowfifo/BIG" > "$scratch/slowfifo.got" &  # slow on purpose
reader=$!
# The reader waits in its open, for a writer: the run's open finds it there.
waitFor "grep -q -e wait_for_partner -e fifo_open /proc/$reader/wchan"
(cd "$scratch/slowfifo" && printf 'test\r' | "$binary" > out; echo $? > rc)
wait "$reader"
check "a slow FIFO reader: the run succeeds" 0 "$(cat "$scratch/slowfifo/rc")"
check "a slow FIFO reader gets every byte" \
  "$(tail -n +3 "$scratch/slowfifo/TEST.PRG" | md5sum)" "$(md5sum < "$scratch/slowfifo.got")"

# A FIFO whose reader never reads holds the run in its write; SIGTERM ends
# it at once all the same: that file is given up, the others written out.
mkdir -p "$scratch/stalled"
mkfifo "$scratch/stalled/STALL"
{ printf 'pre\r\nPROCEDURE STALL\r\n'; printf 'line %06d of a long procedure\r\n' $(seq 8000); } \
  > "$scratch/stalled/TEST.PRG"
exec 7<> "$scratch/stalled/STALL"  # a reader that stays, and never reads
startPiped stalled test
waitFor "inPoll '$scratch/stalled/pid'"
kill -TERM "$(cat "$scratch/stalled/pid")"
waitSeconds=2 waitFor "[ -s '$scratch/stalled/rc' ]"
exec 7<&-
kill -KILL "$(cat "$scratch/stalled/pid")" 2>/dev/null  # a run that failed to end
check "a stalled FIFO: SIGTERM ends the run at once" 143 "$(cat "$scratch/stalled/rc")"
check "a stalled FIFO: the other files written out" "pre
Procedure file: STALL" "$(tr -d '\r' < "$scratch/stalled/PREFACE"; tail -n 1 "$scratch/stalled/QUILLMAR.LST" | tr -d '\r')"

# SIGTSTP, fg, a resize and SIGHUP in the middle of a long split of a
# regular file (64 GiB of NULs, read block by block), under an interactive
# shell: a stop needs a shell's job control (in an orphaned process group the
# system ignores it).
mkdir -p "$scratch/longsplit"
truncate -s 64G "$scratch/longsplit/ZERO.PRG"
tm new-session -d -s longsplit -x 80 -y 25 -e LANG=C.UTF-8 -c "$scratch/longsplit" \
  "bash --norc --noprofile -i"
waitFor "screen longsplit | grep -q ."
tm pipe-pane -t longsplit -o "cat > '$scratch/longsplit/raw'"
tm send-keys -t longsplit "stty -g > before; sh -c 'echo \$\$ > pid; exec $binary'" Enter
waitFor "screen longsplit | grep -q 'Ornavel file name:'"
tm send-keys -t longsplit zero Enter
waitFor "screen longsplit | grep -q 'Writing file PREFACE'"
pid=$(cat "$scratch/longsplit/pid")
redraws() { grep -a -o -F $'\e[0;37;40m\e[1;1H' "$scratch/longsplit/raw" | wc -l; }
kill -TSTP "$pid"
waitFor "[ \"\$(ps -o stat= -p $pid | cut -c1)\" = T ]"
check "long split: SIGTSTP stops it" T "$(ps -o stat= -p "$pid" | cut -c1)"
tm send-keys -t longsplit "stty -g > stopped" Enter
waitFor "[ -s '$scratch/longsplit/stopped' ]"
check "long split: stopped, the shell has its modes back" "$(cat "$scratch/longsplit/before")" \
  "$(cat "$scratch/longsplit/stopped")"
check "long split: stopped, whole-screen scrolling and the cursor shown" "1 0,24" \
  "$(pane longsplit '#{cursor_flag} #{scroll_region_upper},#{scroll_region_lower}')"
tm send-keys -t longsplit "fg" Enter
waitFor "[ \$(redraws) -ge 2 ]"
check "long split: continued, the screen is drawn again" "Writing file PREFACE" \
  "$(screen longsplit | sed -n 10p)"
# A second stop gives the terminal back as the first did.
kill -TSTP "$pid"
waitFor "[ \"\$(ps -o stat= -p $pid | cut -c1)\" = T ]"
tm send-keys -t longsplit "stty -g > stopped2" Enter
waitFor "[ -s '$scratch/longsplit/stopped2' ]"
check "long split: stopped again, the shell has its modes back" \
  "$(cat "$scratch/longsplit/before")" "$(cat "$scratch/longsplit/stopped2")"
check "long split: stopped again, whole-screen scrolling and the cursor shown" "1 0,24" \
  "$(pane longsplit '#{cursor_flag} #{scroll_region_upper},#{scroll_region_lower}')"
tm send-keys -t longsplit "fg; s=\$?; stty -g > after; echo \$s > rc" Enter
waitFor "[ \$(redraws) -ge 3 ]"
tm resize-window -t longsplit -x 90 -y 30
waitFor "[ \$(redraws) -ge 4 ]"
check "long split: a resize draws it again" 4 "$(redraws)"
kill -HUP "$pid"
waitFor "[ -s '$scratch/longsplit/rc' ]"
check "long split: SIGHUP ends it" 129 "$(cat "$scratch/longsplit/rc")"
waitFor "[ -s '$scratch/longsplit/after' ]"
check "long split: modes restored" "$(cat "$scratch/longsplit/before")" "$(cat "$scratch/longsplit/after")"

# Control keys at the prompt, under an interactive shell with job control:
# Ctrl-Z, Ctrl-\ and Ctrl-C neither suspend nor stop the run.
mkdir -p "$scratch/keys"
cp "$examples/SAMPLE.PRG" "$scratch/keys/"
tm new-session -d -s keys -x 80 -y 25 -e LANG=C.UTF-8 -c "$scratch/keys" "bash --norc --noprofile -i"
waitFor "screen keys | grep -q ."
tm send-keys -t keys "$binary; echo \$? > rc" Enter
waitFor "screen keys | grep -q 'Ornavel file name:'"
tm send-keys -t keys s C-z a C-'\' m C-c p l e
waitFor "screen keys | grep -q 'Ornavel file name: sample'"
tm send-keys -t keys Enter
waitFor "[ -s '$scratch/keys/rc' ]"
check "control keys at the prompt: the run finishes" 0 "$(cat "$scratch/keys/rc")"
check "control keys at the prompt: nothing typed by them" "Ornavel file name: sample" \
  "$(screen keys | grep 'Ornavel file name:')"

# The key wait comes only when both streams are the terminal: a typed answer
# with standard output redirected ends at once.
mkdir -p "$scratch/nowait"
tm new-session -d -s nowait -x 80 -y 25 -e LANG=C.UTF-8 \
  "cd '$scratch/nowait'; sh -c 'echo \$\$ > pid; exec \"$binary\"' > out; echo \$? > rc; sleep 600"
# The keys come once the run reads the keyboard (raw, in its poll).
waitFor "[ -s '$scratch/nowait/pid' ] && inPoll '$scratch/nowait/pid'"
tm send-keys -t nowait missing Enter
waitSeconds=5 waitFor "[ -s '$scratch/nowait/rc' ]"
check "typed, output redirected: a failure ends without a key" 255 "$(cat "$scratch/nowait/rc")"
check "typed, output redirected: no key wait written" 0 "$(grep -c 'Hit any key' "$scratch/nowait/out")"

# An empty NO_COLOR counts as unset: the screen keeps its grey on black.
mkdir -p "$scratch/emptycolour"
cp "$examples/SAMPLE.PRG" "$scratch/emptycolour/"
tm new-session -d -s emptycolour -x 80 -y 25 -e LANG=C.UTF-8 -e NO_COLOR= \
  "cd '$scratch/emptycolour'; while [ ! -e go ]; do sleep 0.02; done; '$binary'; echo \$? > rc; sleep 600"
tm pipe-pane -t emptycolour -o "cat > '$scratch/emptycolour/raw'"
touch "$scratch/emptycolour/go"
waitFor "screen emptycolour | grep -q 'Ornavel file name:'"
tm send-keys -t emptycolour sample Enter
waitFor "[ -s '$scratch/emptycolour/rc' ]"
check "an empty NO_COLOR: grey on black" yes \
  "$(grep -q -a -F $'\e[0;37;40m' "$scratch/emptycolour/raw" && echo yes)"

summary
