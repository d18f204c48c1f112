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
# Every launch without address randomisation: with it, wine's own heap now
# and then covers the address where it maps its shared data, and wine ends
# with status 1 before the program starts.
wine="setarch x86_64 -R wine"
screen() { tm capture-pane -p -t "$1"; }
# Every row whole, its blanks kept: rows a long line wrapped across join
# back into that line, a blank at a row's end included.
wholeRows() { tm capture-pane -p -N -t "$1"; }
pane() { tm display -p -t "$1" "$2"; }
finished() { waitFor "[ -s '$scratch/$1/rc' ]"; }
# The row where a given answer ends. It follows the prompt's 19 characters
# where it fits the row, else starts a fresh row; 80 characters to a row.
answerEnd() {  # session, answer
  local prompt
  prompt=$(screen "$1" | grep -n -m 1 'Ornavel file name:' | cut -d: -f1)
  if ((19 + ${#2} <= 80)); then echo "$prompt"; else echo $((prompt + 1 + (${#2} - 1) / 80)); fi
}

# The sample through both programs.
for program in linux exe; do
  mkdir -p "$scratch/sample-$program" && cp "$examples/SAMPLE.PRG" "$scratch/sample-$program/"
done
(cd "$scratch/sample-linux" && echo sample | "$linux" > ../out-linux)
(cd "$scratch/sample-exe" && echo sample | $wine "$exe" > ../out-exe 2> /dev/null)
check "the sample split into its files" "MAIN PREFACE QUILLMAR.LST REPORT SAMPLE.PRG SHOWMENU" \
  "$(ls "$scratch/sample-exe" | xargs)"
check "the sample: the same files from both programs" "" \
  "$(diff -r "$scratch/sample-linux" "$scratch/sample-exe")"
check "the sample: the same standard output" "" "$(cmp "$scratch/out-linux" "$scratch/out-exe")"

# Run from a console, as from cmd: the console is not the program's alone.
start() {
  local dir=$scratch/$1
  mkdir -p "$dir"
  tm new-session -d -s "$1" -x 80 -y 25 -e LANG=C.UTF-8 -e WINEDEBUG=-all -e WINEPREFIX="$WINEPREFIX" \
    "cd '$dir'; stty -g > before; $wine cmd /c '$exe'; s=\$?; stty -g > after; echo \$s > rc; sleep 600"
  waitFor "screen $1 | grep -q 'Ornavel file name:'"
}

start edit
cp "$examples/SAMPLE.PRG" "$scratch/edit/"
source "$(dirname "$(realpath "$0")")/common_screens.sh"

# A console narrower than 80 columns gets plain lines, which wrap as a
# terminal does: no typed character is lost.
mkdir -p "$scratch/narrow"
tm new-session -d -s narrow -x 60 -y 20 -e LANG=C.UTF-8 -e WINEDEBUG=-all -e WINEPREFIX="$WINEPREFIX" \
  "cd '$scratch/narrow'; $wine cmd /c '$exe'; echo \$? > rc; sleep 600"
waitFor "screen narrow | grep -q 'Ornavel file name:'"
tm send-keys -t narrow "$(printf '%070d' 0 | tr 0 x)"
waitFor "[ \$(screen narrow | grep -A1 'Ornavel file name:' | tr -cd x | wc -c) -ge 70 ]"
check "narrow console: every typed character shown, wrapped" \
  "Ornavel file name: $(printf '%041d' 0 | tr 0 x)
$(printf '%029d' 0 | tr 0 x)" "$(screen narrow | grep -A1 'Ornavel file name:' | sed 's/ *$//')"
# Backspace across the wrap: the row above loses its last characters too.
tm send-keys -t narrow $(printf "BSpace %.0s" $(seq 30))
# (The banner's "Extracts" holds an x too: the rows of the typing are counted.)
waitFor "[ \$(screen narrow | grep -A1 'Ornavel file name:' | tr -cd x | wc -c) -le 40 ]"
check "narrow console: Backspace steps back up across the wrap" \
  "Ornavel file name: $(printf '%040d' 0 | tr 0 x)" "$(screen narrow | grep -A1 'Ornavel file name:' | sed 's/ *$//')"
tm send-keys -t narrow Enter  # no such file: the failure waits for a key
waitFor "screen narrow | grep -q 'Hit any key'"
pressUntilEnded narrow "$scratch/narrow/rc"

# Alone in its console (a double-click, a shortcut, a drop: `wine quillmar.exe`
# in tmux is alone, `$wine cmd /c` is not), every end waits for a key so that
# the rows can be read.
own() {  # name, arguments: the program alone in a console of its own
  local dir=$scratch/$1
  mkdir -p "$dir"
  tm new-session -d -s "$1" -x 80 -y 25 -e LANG=C.UTF-8 -e WINEDEBUG=-all -e WINEPREFIX="$WINEPREFIX" \
    "cd '$dir'; $wine '$exe' ${2:-}; echo \$? > rc; sleep 600"
}
own alone
cp "$examples/SAMPLE.PRG" "$scratch/alone/"
waitFor "screen alone | grep -q 'Ornavel file name:'"
tm send-keys -t alone sample Enter
waitFor "screen alone | grep -q 'Hit any key to return to system'"
sleep 0.5  # an absence: only a time can show that the run still waits
check "alone: a normal end waits for a key" "" "$(cat "$scratch/alone/rc" 2>/dev/null)"
alonePath=$(WINEDEBUG=-all winepath -w "$scratch/alone/SAMPLE" 2>/dev/null)
# A text too long for the rest of its row starts a fresh one, and a row
# holds 80 characters: a long scratch path takes more rows.
if (( 17 + ${#alonePath} > 80 )); then
  where="Files written to
$(printf '%s\n' "$alonePath" | fold -w 80)"
else
  where="Files written to $alonePath"
fi
check "alone: the rows stay to be read, with where the files went" "Program end
$where

Hit any key to return to system" "$(screen alone | sed -n '15,/Hit any key/p')"
pressUntilEnded alone "$scratch/alone/rc"
check "alone: the key ends the run" 0 "$(cat "$scratch/alone/rc")"
check "alone: a typed name is split beside its file, as a drop" \
  "MAIN PREFACE QUILLMAR.LST REPORT SHOWMENU" "$(ls "$scratch/alone/SAMPLE" 2>/dev/null | xargs)"

# A bound file dropped on the program: split into a folder beside it, named
# after it without its extension.
mkdir -p "$scratch/dropped/home" "$scratch/dropped/files"
cp "$examples/SAMPLE.PRG" "$scratch/dropped/files/SALES.PRG"
winpath=$(WINEDEBUG=-all winepath -w "$scratch/dropped/files/SALES.PRG" 2>/dev/null)
own dropped/home "'$winpath'"
waitFor "screen dropped/home | grep -q 'Hit any key to return to system'"
check "dropped: the rows" "Writing file PREFACE" \
  "$(screen dropped/home | sed -n "$(($(answerEnd dropped/home "$winpath") + 2))p")"
pressUntilEnded dropped/home "$scratch/dropped/home/rc"
check "dropped: split into the folder beside it" "MAIN PREFACE QUILLMAR.LST REPORT SHOWMENU" \
  "$(ls "$scratch/dropped/files/SALES" 2>/dev/null | xargs)"
check "dropped: nothing in the folder it started in" "rc" "$(ls "$scratch/dropped/home" | xargs)"
check "dropped: the bound file beside the folder untouched" "" \
  "$(cmp "$examples/SAMPLE.PRG" "$scratch/dropped/files/SALES.PRG")"

# Dropped again: the folder from the first drop holds files, one of them
# edited since, so the split goes into "SALES (2)", as Explorer names a copy,
# and the end says so.
printf 'edited\r\n' > "$scratch/dropped/files/SALES/MAIN"
own dropped/again "'$winpath'"
waitFor "screen dropped/again | grep -q 'Hit any key to return to system'"
check "dropped again: the run ends" "Program end" \
  "$(screen dropped/again | sed -n "$(($(answerEnd dropped/again "$winpath") + 7))p")"
check "dropped again: the end names the copy's folder" yes \
  "$(screen dropped/again | tr -d '\n' | grep -q -F "${winpath%.PRG} (2)" && echo yes)"
pressUntilEnded dropped/again "$scratch/dropped/again/rc"
check "dropped again: the status" 0 "$(cat "$scratch/dropped/again/rc")"
check "dropped again: the files in SALES (2)" "MAIN PREFACE QUILLMAR.LST REPORT SHOWMENU" \
  "$(ls "$scratch/dropped/files/SALES (2)" 2>/dev/null | xargs)"
check "dropped again: the edited file kept" "edited" \
  "$(tr -d '\r' < "$scratch/dropped/files/SALES/MAIN")"

# Three files dropped at once, the second missing: each split in turn, one
# key wait at the end, and the last screen names what became of each; a
# missing one is named by its explanation on the screen.
mkdir -p "$scratch/three/home" "$scratch/three/files"
cp "$examples/SAMPLE.PRG" "$scratch/three/files/ONE.PRG"
cp "$examples/SAMPLE.PRG" "$scratch/three/files/TWO.PRG"
one=$(WINEDEBUG=-all winepath -w "$scratch/three/files/ONE.PRG" 2>/dev/null)
two=$(WINEDEBUG=-all winepath -w "$scratch/three/files/TWO.PRG" 2>/dev/null)
gone=${one%ONE.PRG}GONE.PRG
own three/home "'$one' '$gone' '$two'"
waitFor "screen three/home | grep -q 'Hit any key to return to system'"
# Compared without blanks: a long path wraps where the screen's row ends.
joined=$(screen three/home | tr -d ' \n')
has() { printf '%s' "$joined" | grep -q -F "$(printf '%s' "$1" | tr -d ' \n')"; }
check "three dropped: one key wait" 1 "$(screen three/home | grep -c 'Hit any key')"
check "three dropped: the last screen names each outcome, in order" yes "$(has "$one: Program end
$gone: error 53, File not found
$two: Program end" && echo yes)"
pressUntilEnded three/home "$scratch/three/home/rc"
check "three dropped: the status is the failure's" 255 "$(cat "$scratch/three/home/rc")"
own three/gone "'$gone'"
waitFor "screen three/gone | grep -q 'Hit any key to return to system'"
joined=$(screen three/gone | tr -d ' \n')
check "a missing file dropped: its explanation names it before the key wait" yes \
  "$(has "quillmar: $gone: error 53, File not found" && echo yes)"
pressUntilEnded three/gone "$scratch/three/gone/rc"
check "three dropped: the first and the last split" "MAIN PREFACE QUILLMAR.LST REPORT SHOWMENU MAIN PREFACE QUILLMAR.LST REPORT SHOWMENU" \
  "$(ls "$scratch/three/files/ONE" "$scratch/three/files/TWO" 2>/dev/null | grep -v : | xargs)"

# The file given is the file split, whatever its name, and its folder is
# named after the file that is opened: a name without an extension (on a
# path with a dot), and a relative name that gets .PRG, spelled as on disk.
# No dot on the way to NAME: the scratch folder's own name has one.
plain=$(mktemp -d /tmp/quillmarXXXXXX)
mkdir -p "$scratch/named/files.v2" "$scratch/named/typed" "$plain/files"
for file in NAME NAME.PRG; do
  printf 'from %s\r\n' $file > "$scratch/named/files.v2/$file"
  printf 'from %s\r\n' $file > "$plain/files/$file"
done
printf 'from SALES.PRG\r\n' > "$scratch/named/typed/SALES.PRG"
winpath=$(WINEDEBUG=-all winepath -w "$scratch/named/files.v2/NAME" 2>/dev/null)
own named/home "'$winpath'"
own named/plain "'$(WINEDEBUG=-all winepath -w "$plain/files/NAME" 2>/dev/null)'"
own named/typed sales
for at in home plain typed; do
  waitFor "screen named/$at | grep -q 'Hit any key to return to system'"
  pressUntilEnded "named/$at" "$scratch/named/$at/rc"
  check "named from $at: the status" 0 "$(cat "$scratch/named/$at/rc")"
done
check "named: NAME split, not NAME.PRG" "from NAME" \
  "$(tr -d '\r' < "$scratch/named/files.v2/NAME.OUT/PREFACE" 2>/dev/null)"
check "named: the folder beside NAME" "NAME NAME.OUT NAME.PRG" "$(ls "$scratch/named/files.v2" | xargs)"
check "named, no dot on the way: NAME split" "from NAME" \
  "$(tr -d '\r' < "$plain/files/NAME.OUT/PREFACE" 2>/dev/null)"
rm -rf "$plain"
check "named: sales found as SALES.PRG, split into SALES, spelled as the file is" \
  "from SALES.PRG" "$(tr -d '\r' < "$scratch/named/typed/SALES/PREFACE" 2>/dev/null)"
check "named: nothing else made" "SALES SALES.PRG rc" "$(ls "$scratch/named/typed" | xargs)"

# A name beyond code page 437 (CJK, and é, which it has): the folder is made
# from the wide name as Windows gave it, not from its '?'s.
mkdir -p "$scratch/wide/files"
cp "$examples/SAMPLE.PRG" "$scratch/wide/files/日本 é.PRG"
own wide/home "'$(WINEDEBUG=-all winepath -w "$scratch/wide/files/日本 é.PRG" 2>/dev/null)'"
waitFor "screen wide/home | grep -q 'Hit any key to return to system'"
pressUntilEnded wide/home "$scratch/wide/home/rc"
check "wide name dropped: the status" 0 "$(cat "$scratch/wide/home/rc")"
check "wide name dropped: split into the folder named after it" \
  "MAIN PREFACE QUILLMAR.LST REPORT SHOWMENU" "$(ls "$scratch/wide/files/日本 é" 2>/dev/null | xargs)"
check "wide name dropped: nothing else made" "日本 é 日本 é.PRG" "$(ls "$scratch/wide/files" | xargs)"

# Names beyond code page 437 given together: two that both read "??.PRG"
# there are two files, each split into its own folder; inside a directory of
# such a name as well. The screen, the list file and standard error show '?'
# for each character. One whose nearest letter would name another file
# (Ā, A) keeps its own name.
mkdir -p "$scratch/alike" "$scratch/twin"
printf 'from one\r\n' > "$scratch/alike/日本.PRG"
printf 'from two\r\n' > "$scratch/alike/中国.PRG"
(cd "$scratch/alike" && $wine "$exe" 日本.PRG 中国.PRG > out 2> err; echo $? > rc)
check "two names alike in code page 437: the status" 0 "$(cat "$scratch/alike/rc")"
check "two names alike in code page 437: each split from its own file" "from one = from two" \
  "$(tr -d '\r' < "$scratch/alike/日本/PREFACE" 2>/dev/null) = $(tr -d '\r' < "$scratch/alike/中国/PREFACE" 2>/dev/null)"
check "two names alike in code page 437: the screen shows them as ??" 2 \
  "$(tr -d '\r' < "$scratch/alike/out" | grep -c '^Ornavel file name: ??.PRG$')"
check "two names alike in code page 437: no NUL on the screen" 0 "$(tr -cd '\000' < "$scratch/alike/out" | wc -c)"
check "two names alike in code page 437: the list file" "Unbinding Ornavel file: ??.PRG" \
  "$(tr -d '\r' < "$scratch/alike/中国/QUILLMAR.LST" 2>/dev/null | grep '^Unbinding' | sed 's/: .*\\/: /')"
(cd "$scratch/alike" && $wine "$exe" --directory=日本 中国.PRG 日本.PRG > out 2> err; echo $? > rc)
check "inside a directory of such a name: the status" 0 "$(cat "$scratch/alike/rc")"
check "inside a directory of such a name: each in its folder" "from two = from one" \
  "$(tr -d '\r' < "$scratch/alike/日本/中国/PREFACE" 2>/dev/null) = $(tr -d '\r' < "$scratch/alike/日本/日本/PREFACE" 2>/dev/null)"
printf 'from three\r\n' > "$scratch/alike/日本.TXT"
(cd "$scratch/alike" && $wine "$exe" 日本.PRG 日本.TXT > out 2> err; echo $? > rc)
check "two such names that share a folder: refused" 2 "$(cat "$scratch/alike/rc")"
printf 'upper\r\n' > "$scratch/alike/Склад.PRG"
printf 'lower\r\n' > "$scratch/alike/склад.TXT"
(cd "$scratch/alike" && $wine "$exe" Склад.PRG склад.TXT > screen 2> err2; echo $? > rc2)
check "two names of one folder but for the case of letters code page 437 lacks: refused" \
  "2 no folder" "$(cat "$scratch/alike/rc2") $(ls -d "$scratch/alike"/[Сс]клад 2>/dev/null || echo no folder)"
check "two such names that share a folder: said with '?'" 1 \
  "$(tr -d '\r' < "$scratch/alike/err" | grep -c '^quillmar: .*??.PRG and .*??.TXT would both be split into .*??')"
# Names with a \\?\ prefix, which Windows takes as they are: a bound file
# and a directory so named are no patterns, the list and the split agree on
# them, and a prefixed name and a plain one of one folder are one folder.
mkdir -p "$scratch/long"
cp "$examples/SAMPLE.PRG" "$scratch/long/S.PRG"
cp "$examples/SAMPLE.PRG" "$scratch/long/S.TXT"
long=$(WINEDEBUG=-all winepath -w "$scratch/long" 2>/dev/null)
(cd "$scratch/long" && $wine "$exe" -l -d "\\\\?\\$long\\out" "\\\\?\\$long\\S.PRG" > list 2> err; echo $? > rc)
check "a prefixed directory: the list's status" 0 "$(cat "$scratch/long/rc")"
check "a prefixed directory: the list's folder" "Folder: \\\\?\\$long\\out\\" \
  "$(tr -d '\r' < "$scratch/long/list" | grep '^Folder:')"
(cd "$scratch/long" && $wine "$exe" -d "\\\\?\\$long\\out" "\\\\?\\$long\\S.PRG" > screen 2> err; echo $? > rc)
check "a prefixed directory: split into it" "0 MAIN PREFACE QUILLMAR.LST REPORT SHOWMENU" \
  "$(cat "$scratch/long/rc") $(ls "$scratch/long/out" 2>/dev/null | xargs)"
check "a prefixed directory: the list's rows are the split's files" \
  "$(ls "$scratch/long/out" | LC_ALL=C sort | xargs)" \
  "$(tr -d '\r' < "$scratch/long/list" | awk '$1 == "new" { print $4 }' | LC_ALL=C sort | xargs)"
(cd "$scratch/long" && $wine "$exe" "\\\\?\\$long\\S.PRG" S.TXT > screen 2> err; echo $? > rc)
check "a prefixed name and a plain one: one folder, refused, nothing made" \
  "2 S.PRG S.TXT" "$(cat "$scratch/long/rc") $(cd "$scratch/long" && ls -d S* | xargs)"

printf 'from A macron\r\n' > "$scratch/twin/Ā.PRG"
printf 'from A\r\n' > "$scratch/twin/A.PRG"
(cd "$scratch/twin" && $wine "$exe" Ā.PRG A.PRG > out 2> err; echo $? > rc)
check "a best-fit twin: the status" 0 "$(cat "$scratch/twin/rc")"
check "a best-fit twin: each split from its own file" "from A macron = from A" \
  "$(tr -d '\r' < "$scratch/twin/Ā/PREFACE" 2>/dev/null) = $(tr -d '\r' < "$scratch/twin/A/PREFACE" 2>/dev/null)"

# Two files dropped together: each split into its folder beside it, one
# after the other, each run waiting for its key.
mkdir -p "$scratch/two/files"
cp "$examples/SAMPLE.PRG" "$scratch/two/files/FIRST.PRG"
cp "$examples/SAMPLE.PRG" "$scratch/two/files/SECOND"
first=$(WINEDEBUG=-all winepath -w "$scratch/two/files/FIRST.PRG" 2>/dev/null)
second=$(WINEDEBUG=-all winepath -w "$scratch/two/files/SECOND" 2>/dev/null)
own two/home "'$first' '$second'"
waitFor "screen two/home | grep -q 'Hit any key to return to system'"
pressUntilEnded two/home "$scratch/two/home/rc"
check "two dropped: the status" 0 "$(cat "$scratch/two/home/rc")"
check "two dropped: a folder for each" "FIRST FIRST.PRG SECOND SECOND.OUT" \
  "$(ls "$scratch/two/files" | xargs)"
check "two dropped: both split" "MAIN PREFACE QUILLMAR.LST REPORT SHOWMENU = MAIN PREFACE QUILLMAR.LST REPORT SHOWMENU" \
  "$(ls "$scratch/two/files/FIRST" | xargs) = $(ls "$scratch/two/files/SECOND.OUT" | xargs)"

# A file in the way of that folder: error 75 before anything is opened.
mkdir -p "$scratch/blocked/home" "$scratch/blocked/files"
cp "$examples/SAMPLE.PRG" "$scratch/blocked/files/SALES.PRG"
echo keep > "$scratch/blocked/files/SALES"
winpath=$(WINEDEBUG=-all winepath -w "$scratch/blocked/files/SALES.PRG" 2>/dev/null)
own blocked/home "'$winpath'"
waitFor "screen blocked/home | grep -q 'Hit any key to return to system'"
check "blocked: error 75" "Path/File access error in module QUILLMAR at address 1F3B:0071" \
  "$(screen blocked/home | grep 'in module')"
# Alone in its console, the explanation is shown before the key wait.
check "blocked: explained before the key wait" \
  "quillmar: $winpath: output folder \"${winpath%.PRG}\": error 75, Path/File access error" \
  "$(wholeRows blocked/home | sed -n '/in module/,/Hit any key/p' | sed '1d;$d;/^ *$/d' | tr -d '\n' |
    sed 's/ *$//')"
pressUntilEnded blocked/home "$scratch/blocked/home/rc"
check "blocked: the status" 255 "$(cat "$scratch/blocked/home/rc")"
check "blocked: nothing made" "SALES SALES.PRG keep" \
  "$(ls "$scratch/blocked/files" | xargs) $(cat "$scratch/blocked/files/SALES")"

# A folder dropped: error 75 before anything is made.
mkdir -p "$scratch/folder/home" "$scratch/folder/files/FOLDER.X"
winpath=$(WINEDEBUG=-all winepath -w "$scratch/folder/files/FOLDER.X" 2>/dev/null)
own folder/home "'$winpath'"
waitFor "screen folder/home | grep -q 'Hit any key to return to system'"
check "a folder dropped: error 75" "Path/File access error in module QUILLMAR at address 1F3B:0071" \
  "$(screen folder/home | grep 'in module')"
pressUntilEnded folder/home "$scratch/folder/home/rc"
check "a folder dropped: nothing made" "FOLDER.X" "$(ls "$scratch/folder/files" | xargs)"

# Alone in its console, the answers to the questions wait for a key too.
for question in '/?' --help --version; do
  name=question${question//[^a-z]/}
  own "$name" "'$question'"
  waitFor "screen $name | grep -q 'Hit any key to return to system'"
  check "alone: $question waits for a key" "" "$(cat "$scratch/$name/rc" 2>/dev/null)"
  pressUntilEnded "$name" "$scratch/$name/rc"
  check "alone: $question's status" 0 "$(cat "$scratch/$name/rc")"
done

# /? is --help on Windows; a mistake in the arguments waits too when alone.
(cd "$scratch" && $wine "$exe" '/?' 2> /dev/null | head -n 1 | tr -d '\r' > help)
check "/? shows the usage" "Usage: quillmar [OPTION]... [FILE]..." "$(cat "$scratch/help")"
own mistake /x
waitFor "screen mistake | grep -q 'Hit any key to return to system'"
sleep 0.5  # an absence: only a time can show that the run still waits
check "alone: a mistake in the arguments waits" "" "$(cat "$scratch/mistake/rc" 2>/dev/null)"
pressUntilEnded mistake "$scratch/mistake/rc"
check "alone: a mistake's status" 2 "$(cat "$scratch/mistake/rc")"

# An output another program holds open without write sharing: the list
# meets the sharing conflict the split meets (70), and the file is kept.
held=$scratch/held
mkdir -p "$held"
cp "$examples/SAMPLE.PRG" "$held/"
printf 'old\r\n' > "$held/REPORT"
x86_64-w64-mingw32-gcc -Wall -Wextra -Werror -static -o "$scratch/hold_open.exe" \
  "$(dirname "$(realpath "$0")")/hold_open.c"
mkfifo "$held/release"
(cd "$held" && $wine "$scratch/hold_open.exe" REPORT < release > holding 2> /dev/null &)
exec 7> "$held/release"
waitFor "grep -q held '$held/holding'"
(cd "$held" && $wine "$exe" -l SAMPLE.PRG < /dev/null > list 2> /dev/null)
check "a file held open: listed refused" \
  "refused          -            -  REPORT  (error 70: Permission denied)" \
  "$(tr -d '\r' < "$held/list" | grep REPORT)"
(cd "$held" && $wine "$exe" SAMPLE.PRG < /dev/null > split 2> /dev/null)
check "a file held open: the split refuses it" 255 "$?"
check "a file held open: the list's outcome is the split's" \
  "$(tr -d '\r' < "$held/list" | sed '/^Total: /,$d' | tail -n 1)" \
  "$(tr -d '\r' < "$held/split" | tail -n 1)"
exec 7>&-
check "a file held open: left as it was" "old" "$(tr -d '\r' < "$held/REPORT")"

# A read-only output, and a new one in a read-only folder, for a user who
# may not write them: --list refuses each as the split does, and the split
# leaves them as they were. (Wine run by root opens any file for writing, so
# the run is a plain user's, with a prefix of its own.)
if [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null; then
  user=$scratch/user
  mkdir -p "$user/files" "$user/tmp"  # wine's own files: TMPDIR may be closed to the user
  cp "$examples/SAMPLE.PRG" "$user/files/"
  printf 'old\r\n' > "$user/files/MAIN"
  chmod a-w "$user/files/MAIN"
  mkdir -p "$user/files/ROD"
  printf 'p\r\nPROCEDURE ROD\\NEW\r\nnew\r\n' > "$user/files/ROD.PRG"
  # An output the user may not write whose mode has write bits (root's, 0644):
  # no read-only attribute, only the file's rights.
  mkdir -p "$user/owned"
  cp "$examples/SAMPLE.PRG" "$user/owned/"
  printf 'old\r\n' > "$user/owned/REPORT"
  chmod 0644 "$user/owned/REPORT"
  chown -R nobody "$user"
  chown root "$user/owned/REPORT"
  chmod a-w "$user/files/ROD"
  chmod o+x "$scratch"  # the way to it
fi
if [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null &&
  setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups test -w "$user/files"; then
  # The program as nobody, in a folder of the user's.
  asNobodyIn() {  # folder, arguments
    local folder=$1
    shift
    (cd "$folder" && setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
      env HOME="$user" TMPDIR="$user/tmp" WINEPREFIX="$user/prefix" WINEDEBUG=-all $wine "$exe" "$@" \
      < /dev/null)
  }
  asUser() { asNobodyIn "$user/files" "$@"; }
  asUser -l SAMPLE.PRG > "$scratch/user-list" 2> /dev/null
  check "a read-only output: listed refused" \
    "refused          -            -  MAIN  (error 75: Path/File access error)" \
    "$(tr -d '\r' < "$scratch/user-list" | grep MAIN)"
  asUser SAMPLE.PRG > "$scratch/user-split" 2> /dev/null
  check "a read-only output: the split refuses it" 255 "$?"
  check "a read-only output: left as it was" "old" "$(tr -d '\r' < "$user/files/MAIN")"
  check "a read-only output: the list's outcome is the split's" \
    "$(tr -d '\r' < "$scratch/user-list" | sed '/^Total: /,$d' | tail -n 1)" \
    "$(tr -d '\r' < "$scratch/user-split" | tail -n 1)"
  asUser -l ROD.PRG > "$scratch/user-list" 2> /dev/null
  check "a new file in a read-only folder: listed refused" \
    "refused          -            -  ROD\\NEW  (error 75: Path/File access error)" \
    "$(tr -d '\r' < "$scratch/user-list" | grep NEW)"
  asUser ROD.PRG > "$scratch/user-split" 2> /dev/null
  check "a new file in a read-only folder: the split's status, and nothing made there" "255 " \
    "$? $(ls "$user/files/ROD" | xargs)"
  asOwned() { asNobodyIn "$user/owned" "$@"; }
  asOwned -l SAMPLE.PRG > "$scratch/owned-list" 2> /dev/null
  check "a file the user has no right to write: listed refused" \
    "refused          -            -  REPORT  (error 75: Path/File access error)" \
    "$(tr -d '\r' < "$scratch/owned-list" | grep REPORT)"
  asOwned SAMPLE.PRG > "$scratch/owned-split" 2> /dev/null
  check "a file the user has no right to write: the split refuses it" 255 "$?"
  check "a file the user has no right to write: the list's outcome is the split's" \
    "$(tr -d '\r' < "$scratch/owned-list" | sed '/^Total: /,$d' | tail -n 1)" \
    "$(tr -d '\r' < "$scratch/owned-split" | tail -n 1)"
  check "a file the user has no right to write: left as it was" "old" \
    "$(tr -d '\r' < "$user/owned/REPORT")"
  setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups env TMPDIR="$user/tmp" \
    WINEPREFIX="$user/prefix" wineserver -k 2> /dev/null
elif [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null; then
  echo "left out: the read-only outputs, since nobody cannot reach $user (a folder above it is closed to other users)"
fi

summary
