#!/usr/bin/env bash
# Runs quillmar in GNU screen (a terminal without background-colour erase),
# itself in an 80x25 tmux pane: the screen's cells are painted by written
# blanks, and what screen shows is what tmux shows.
set -u
source "$(dirname "$(realpath "$0")")/../support/checks.sh"
binary=$(realpath "$1")
examples=$(dirname "$(realpath "$0")")/../../examples
needs screen tmux
socket=quillmar-screen-$$
scratch=$(mktemp -d)
trap 'tmux -L "$socket" kill-server 2>/dev/null; screen -S "qs$$" -X quit > /dev/null 2>&1; rm -rf "$scratch"' EXIT



cp "$examples/SAMPLE.PRG" "$scratch/"
for i in $(seq -w 1 30); do printf 'PROCEDURE P%s\r\nbody\r\n' "$i"; done > "$scratch/MANY.PRG"
printf 'logfile flush 0\nstartup_message off\n' > "$scratch/screenrc"
tmux -L "$socket" -f /dev/null new-session -d -s s -x 80 -y 25 -e LANG=C.UTF-8 \
  "cd '$scratch'; screen -c screenrc -L -Logfile raw -S qs$$ sh -c '\"$binary\"; echo \$? > rc; sleep 600'"
waitFor "grep -q -a 'Ornavel file name:' '$scratch/raw' 2>/dev/null"
tmux -L "$socket" send-keys -t s sample Enter
waitFor "[ -s '$scratch/rc' ]"
# Copied again until screen has drawn the run's last row.
waitFor "screen -S 'qs$$' -X hardcopy '$scratch/hardcopy' && grep -q 'Program end' '$scratch/hardcopy'"

expected=$(
  printf '%24s%s\n' '' '********   QUILLMAR   ********' '' 'Splits ORNAVEL bound PRG files'
  echo
  printf '%13s%s\n' '' 'Extracts individual procedures from multi-procedure' '' \
    'file (created by ORNAVEL) to separate program files'
  printf '\n\nOrnavel file name: sample\n\n'
  for f in PREFACE MAIN SHOWMENU REPORT; do echo "Writing file $f"; done
  printf '\nProgram end\n'
)
check "status" 0 "$(cat "$scratch/rc")"
check "screen's hardcopy is the screen" "$expected" "$(sed 's/ *$//' "$scratch/hardcopy" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')"
check "the same text as tmux shows" "$(tmux -L "$socket" capture-pane -p -t s | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')" \
  "$(sed 's/ *$//' "$scratch/hardcopy" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')"
blanks=$(printf '%80s' '')
check "every row of the clear painted with written blanks" 25 \
  "$(for row in $(seq 25); do grep -c -a -F $'\e'"[$row;1H$blanks" "$scratch/raw"; done | grep -c -x 1)"
check "painted grey on black" 1 "$(grep -c -a -F $'\e[0;37;40m\e[1;1H' "$scratch/raw")"
summary
