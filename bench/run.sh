#!/usr/bin/env bash
# Times quillmar against GNU csplit, an awk one-liner, cp and the floor (the
# least work any splitter must do: bench/floor.cpp) in alternating rounds on
# generated bound files: two of SIZE_MIB (many procedures; one long
# procedure), and 200,000 and 1,000,000 procedures of one line each; where
# wine and MinGW-w64 are installed, quillmar.exe under wine on the long
# procedure, and on the many procedures beside the Windows floor
# (bench/floor_windows.cpp) under wine. Checks that quillmar's files are the bytes a reference build
# gives, and prints each target as met or not met. With BEFORE=COMMIT, that
# commit's quillmar is timed beside the current one, in the same rounds. Where
# strace is installed, it counts the system calls per procedure file with
# standard output to a file, to /dev/null and to a terminal. Where script(1)
# is installed, the many procedures are split in a terminal too (a pty made
# by `script -qc`, TERM=xterm: the 80x25 screen), beside the floor run the
# same way.
# standard output to a file and to /dev/null.
# BIG.PRG, 1 GiB of 8 procedures (BIG_MIB sets its size), is timed against
# `cat > file` into the same folder, and MANY.PRG with --lf beside the
# default reading.
# INPUTS chooses among the inputs, WINE=no leaves wine out. The peak memory
# of --list and --no-clobber is measured beside the split's on T200K.PRG,
# and --list over the files the split wrote beside --list in an empty folder;
# --list's on T1M.PRG too (bench/memory.sh sets them beside an earlier commit's).
# JOBS sets the cores the builds use.
#   RUNS=9 SIZE_MIB=60 BENCH_DIR=/tmp/quillmar-bench REFERENCE=a95e651 BEFORE=HEAD~1 bash bench/run.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${BENCH_DIR:-/tmp/quillmar-bench}
runs=${RUNS:-9}
jobs=${JOBS:-$(nproc)}  # cores for the builds
reference=${REFERENCE:-a95e651}
size=$((${SIZE_MIB:-60} * 1024 * 1024))
mkdir -p "$work"
cd "$work"

cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build-release" -j "$jobs" >/dev/null
quillmar=$root/build-release/quillmar
rm -rf reference-src && mkdir reference-src
git -C "$root" archive "$reference" | tar -x -C reference-src
cmake -S reference-src -B reference-build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build reference-build -j "$jobs" >/dev/null
before=
if [ -n "${BEFORE:-}" ]; then
  rm -rf before-src && mkdir before-src
  git -C "$root" archive "$BEFORE" | tar -x -C before-src
  cmake -S before-src -B before-build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build before-build -j "$jobs" >/dev/null
  before=$work/before-build/quillmar
fi
windows=
if [ "${WINE:-yes}" != no ] && command -v wine > /dev/null &&
  command -v x86_64-w64-mingw32-g++-posix > /dev/null; then
  cmake -S "$root" -B "$root/build-windows-release" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$root/build-windows-release" -j "$jobs" >/dev/null
  windows=$root/build-windows-release/quillmar.exe
  x86_64-w64-mingw32-g++-posix -O2 -std=c++20 -static -o floor_windows.exe \
    "$root/bench/floor_windows.cpp"
  export WINEPREFIX=$work/wine WINEDEBUG=-all
  mkdir -p "$WINEPREFIX"
  wineserver -p > /dev/null 2>&1 < /dev/null  # one server for every round
  trap 'wineserver -k 2>/dev/null || true' EXIT
fi
g++ -O2 -std=c++20 -o make_bound "$root/bench/make_bound.cpp"
g++ -O2 -std=c++20 -o floor "$root/bench/floor.cpp"
./make_bound many "$size" > MANY.PRG
./make_bound one "$size" > ONE.PRG
./make_bound many $((1024 * 1024)) > SMALL.PRG
./make_bound tiny 200000 > T200K.PRG
./make_bound tiny 1000000 > T1M.PRG
# Eight long procedures, each named after its place.
for n in 1 2 3 4 5 6 7 8; do
  ./make_bound one $((${BIG_MIB:-1024} * 1024 * 1024 / 8)) | sed "s/^PROCEDURE P1\r\$/PROCEDURE P$n\r/"
done > BIG.PRG
inputs=${INPUTS:-MANY.PRG ONE.PRG T200K.PRG T1M.PRG BIG.PRG}
echo "inputs: $((size / 1048576)) MiB MANY.PRG $(grep -c '^PROCEDURE ' MANY.PRG) procedures," \
  "ONE.PRG 1; T200K.PRG and T1M.PRG one line each; SMALL.PRG (1 MiB)" \
  "$(grep -c '^PROCEDURE ' SMALL.PRG) procedures"

# One timed run in an empty folder: prints "seconds peak-KiB".
timed() {
  rm -rf out && mkdir out && cd out
  /usr/bin/time -f '%e %M' -o ../time.txt "$@"
  cd .. && cat time.txt
}
split_with() { echo "../$2" > typed && timed sh -c "exec $1 < ../typed > ../quillmar.out"; }
run_quillmar() { split_with "'$quillmar'" "$1"; }
run_lf() { split_with "'$quillmar' --lf" "$1"; }
run_cat() { timed sh -c "exec cat '../$1' > copy"; }
run_before() { split_with "'$before'" "$1"; }
run_before_null() {
  echo "../$1" > typed && timed sh -c "exec '$before' < ../typed > /dev/null"
}
run_list() { timed sh -c "exec '$quillmar' --list '../$1' > /dev/null"; }
run_keep() { timed sh -c "exec '$quillmar' --no-clobber '../$1' > /dev/null"; }
# --list where the split has written every output already: each is there.
run_relist() {
  rm -rf out && mkdir out && cd out
  echo "../$1" | "$quillmar" > /dev/null
  /usr/bin/time -f '%e %M' -o ../time.txt "$quillmar" --list "../$1" > /dev/null
  cd .. && cat time.txt
}
# Standard output to the null device, where each progress row is a write.
run_null() {
  echo "../$1" > typed && timed sh -c "exec '$quillmar' < ../typed > /dev/null"
}
# Standard output a terminal: a pty that script(1) makes and copies out.
in_pty() { TERM=xterm timed sh -c 'exec script -qec "$1" /dev/null > /dev/null' sh "$1"; }
run_pty() { echo "../$1" > typed && in_pty "exec '$quillmar' < ../typed"; }
run_before_pty() { echo "../$1" > typed && in_pty "exec '$before' < ../typed"; }
run_floor_pty() { in_pty "exec ../floor '../$1'"; }
pty=
command -v script > /dev/null && pty=yes
run_csplit() { timed csplit -s -z -f part -n 6 "../$1" '/^PROCEDURE /' '{*}'; }
run_awk() {
  timed awk 'BEGIN { out = "PREFACE" }
    /^PROCEDURE / { close(out); out = substr($0, 11); sub(/\r$/, "", out); next }
    { print > out }' "../$1"
}
run_cp() { timed cp "../$1" copy; }
run_floor() { timed ../floor "../$1"; }
# Without address randomisation: with it, wine now and then ends with
# status 1 before the program starts.
run_wine() { split_with "setarch x86_64 -R wine $windows" "$1"; }
run_wine_floor() { timed setarch x86_64 -R wine ../floor_windows.exe "../$1"; }

# The same bytes as the reference build, in every file and on standard output.
for input in $inputs; do
  split_with "'$work/reference-build/quillmar'" "$input" > /dev/null
  rm -rf "expected-$input" && mv out "expected-$input" && mv quillmar.out "expected-$input.out"
  run_quillmar "$input" > /dev/null
  if diff -rq "expected-$input" out > /dev/null && cmp -s "expected-$input.out" quillmar.out; then
    echo "$input: every file the same bytes as the reference build ($reference)"
  else
    echo "$input: files differ from the reference build ($reference)"
    exit 1
  fi
  rm -rf "expected-$input" "expected-$input.out"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A seconds kib
toolsFor() {
  case $1 in
    T200K.PRG) echo "quillmar floor list keep relist" ;;  # the floor is the measure; and the memory
    T1M.PRG) echo "quillmar floor list" ;;  # a million files: the floor, and the list's memory
    BIG.PRG) echo "quillmar cat" ;;
    MANY.PRG) echo "quillmar lf null csplit awk cp floor" ;;
    *) echo "quillmar null csplit awk cp floor" ;;
  esac
  if [ -n "$before" ] && [ "${1#T}" = "$1" ]; then echo before before_null; fi
  if [ "$1" = MANY.PRG ] && [ -n "$pty" ]; then echo pty floor_pty; fi
  if [ "$1" = MANY.PRG ] && [ -n "$pty" ] && [ -n "$before" ]; then echo before_pty; fi
  if [ "$1" = ONE.PRG ] && [ -n "$windows" ]; then echo wine; fi
  if [ "$1" = MANY.PRG ] && [ -n "$windows" ]; then echo wine wine_floor; fi
}
for input in $inputs; do
  tools=$(toolsFor "$input" | xargs)
  for tool in $tools; do "run_$tool" "$input" > /dev/null; done  # warm the cache
  for tool in $tools; do : > "samples-$tool"; done
  for _ in $(seq "$runs"); do
    for tool in $tools; do "run_$tool" "$input" >> "samples-$tool"; done
  done
  for tool in $tools; do
    seconds[$input,$tool]=$(cut -d' ' -f1 "samples-$tool" | median)
    kib[$input,$tool]=$(cut -d' ' -f2 "samples-$tool" | sort -n | tail -n 1)
  done
done
rm -rf out samples-*

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '\n%-9s %-10s %10s %14s\n' input command "median s" "peak RSS KiB"
for input in $inputs; do
  for tool in $(toolsFor "$input"); do
    printf '%-9s %-10s %10s %14s\n' "$input" "$tool" "${seconds[$input,$tool]}" "${kib[$input,$tool]}"
  done
done
echo
for input in $inputs; do
  q=${seconds[$input,quillmar]}
  if [ "${input#T}" != "$input" ]; then
    echo "$input: quillmar/floor $(ratio "$q" "${seconds[$input,floor]}")"
    continue
  fi
  if [ "$input" = BIG.PRG ]; then
    echo "$input: quillmar/cat $(ratio "$q" "${seconds[$input,cat]}")"
    if [ -n "$before" ]; then
      echo "$input: $BEFORE/cat $(ratio "${seconds[$input,before]}" "${seconds[$input,cat]}")"
    fi
    continue
  fi
  if [ "$input" = MANY.PRG ]; then
    echo "$input: quillmar --lf/quillmar $(ratio "${seconds[$input,lf]}" "$q")"
  fi
  echo "$input: quillmar/floor $(ratio "$q" "${seconds[$input,floor]}")," \
    "to /dev/null $(ratio "${seconds[$input,null]}" "${seconds[$input,floor]}")," \
    "quillmar/csplit $(ratio "$q" "${seconds[$input,csplit]}")," \
    "quillmar/awk $(ratio "$q" "${seconds[$input,awk]}")"
  if [ -n "$before" ]; then
    echo "$input: $BEFORE/floor $(ratio "${seconds[$input,before]}" "${seconds[$input,floor]}")," \
      "to /dev/null $(ratio "${seconds[$input,before_null]}" "${seconds[$input,floor]}")"
  fi
  if [ -n "${seconds[$input,pty]:-}" ]; then
    echo "$input in a terminal: quillmar/floor $(ratio "${seconds[$input,pty]}" "${seconds[$input,floor_pty]}")," \
      "quillmar in a terminal / to a file $(ratio "${seconds[$input,pty]}" "$q")"
    if [ -n "$before" ]; then
      echo "$input in a terminal: $BEFORE/floor $(ratio "${seconds[$input,before_pty]}" "${seconds[$input,floor_pty]}")," \
        "$BEFORE in a terminal / to a file $(ratio "${seconds[$input,before_pty]}" "${seconds[$input,before]}")"
    fi
  fi
done

# System calls per procedure file: every call of a split of MANY.PRG, less
# those of a split of a bound file with no procedure, over the procedures.
if command -v strace > /dev/null; then
  : > EMPTY.PRG
  calls() {  # program, bound file, standard output (pty: a terminal of script(1))
    rm -rf out && mkdir out && cd out
    echo "../$2" > ../typed
    if [ "$3" = pty ]; then
      TERM=xterm script -qec "strace -f -c -o ../strace.txt '$1' < ../typed" /dev/null > /dev/null
    else
      strace -f -c -o ../strace.txt "$1" < ../typed > "$3"
    fi
    cd .. && awk '$NF == "total" { print $4 }' strace.txt
  }
  procedures=$(grep -c '^PROCEDURE ' MANY.PRG)
  outs="file /dev/null"
  [ -n "$pty" ] && outs="$outs pty"
  declare -A perFile
  for program in quillmar ${before:+before}; do
    binary=$quillmar
    [ "$program" = before ] && binary=$before
    for out in $outs; do
      target=$out
      [ "$out" = file ] && target=../quillmar.out
      perFile[$program,$out]=$(awk -v m="$(calls "$binary" MANY.PRG "$target")" \
        -v e="$(calls "$binary" EMPTY.PRG "$target")" -v p="$procedures" \
        'BEGIN { printf "%.2f", (m - e) / p }')
      name=quillmar
      [ "$program" = before ] && name=$BEFORE
      echo "MANY.PRG system calls per procedure file, $name, standard output to $out:" \
        "${perFile[$program,$out]}"
    done
  done
  rm -rf out strace.txt
fi

if [ -n "${kib[T200K.PRG,list]:-}" ]; then
  echo "T200K.PRG peak RSS: --list $(ratio "${kib[T200K.PRG,list]}" "${kib[T200K.PRG,quillmar]}") x" \
    "the split's, --no-clobber $(ratio "${kib[T200K.PRG,keep]}" "${kib[T200K.PRG,quillmar]}") x"
  echo "T200K.PRG --list over the split's own files:" \
    "$(ratio "${seconds[T200K.PRG,relist]}" "${seconds[T200K.PRG,list]}") x the time of --list" \
    "in an empty folder, peak RSS $(ratio "${kib[T200K.PRG,relist]}" "${kib[T200K.PRG,quillmar]}") x the split's"
fi
if [ -n "${kib[T1M.PRG,list]:-}" ]; then
  echo "T1M.PRG peak RSS: --list $(ratio "${kib[T1M.PRG,list]}" "${kib[T1M.PRG,quillmar]}") x the split's"
fi
if [ -n "${INPUTS:-}" ]; then
  echo "the targets need every input: not judged"
  exit 0
fi
small=$(run_quillmar SMALL.PRG | cut -d' ' -f2)
rm -rf out
verdict() { if [ "$1" = 1 ]; then echo met; else echo "not met"; fi; }
at_most() { verdict "$(awk -v q="$1" -v f="$2" -v t="$3" 'BEGIN { print (q <= f * t) }')"; }
below() { verdict "$(awk -v q="$1" -v f="$2" -v t="$3" 'BEGIN { print (q < f * t) }')"; }
m=${seconds[MANY.PRG,quillmar]}
o=${seconds[ONE.PRG,quillmar]}
t=${seconds[T1M.PRG,quillmar]}
echo
echo "MANY.PRG quillmar <= 1.10 x floor: $(at_most "$m" "${seconds[MANY.PRG,floor]}" 1.10)"
echo "MANY.PRG quillmar to /dev/null <= 1.10 x floor:" \
  "$(at_most "${seconds[MANY.PRG,null]}" "${seconds[MANY.PRG,floor]}" 1.10)"
echo "MANY.PRG quillmar < 0.85 x csplit: $(below "$m" "${seconds[MANY.PRG,csplit]}" 0.85)"
echo "MANY.PRG quillmar < 0.95 x awk: $(below "$m" "${seconds[MANY.PRG,awk]}" 0.95)"
echo "ONE.PRG quillmar <= 1.3 x floor: $(at_most "$o" "${seconds[ONE.PRG,floor]}" 1.3)"
echo "ONE.PRG quillmar <= 0.5 x awk: $(at_most "$o" "${seconds[ONE.PRG,awk]}" 0.5)"
echo "ONE.PRG quillmar <= 0.5 x csplit: $(at_most "$o" "${seconds[ONE.PRG,csplit]}" 0.5)"
echo "T1M.PRG quillmar <= 1.1 x floor: $(at_most "$t" "${seconds[T1M.PRG,floor]}" 1.1)"
if [ -n "${seconds[MANY.PRG,pty]:-}" ]; then
  echo "MANY.PRG quillmar in a terminal <= 1.10 x to a file: $(at_most "${seconds[MANY.PRG,pty]}" "$m" 1.10)"
fi
if [ -n "${perFile[quillmar,pty]:-}" ]; then
  echo "MANY.PRG in a terminal <= 4.1 system calls per procedure file:" \
    "$(verdict "$(awk -v c="${perFile[quillmar,pty]}" 'BEGIN { print (c <= 4.1) }')")"
fi
echo "MANY.PRG quillmar --lf <= 1.05 x quillmar: $(at_most "${seconds[MANY.PRG,lf]}" "$m" 1.05)"
echo "BIG.PRG quillmar <= 1.15 x cat > file: $(at_most "${seconds[BIG.PRG,quillmar]}" \
  "${seconds[BIG.PRG,cat]}" 1.15)"
if [ -n "$windows" ]; then
  echo "ONE.PRG quillmar.exe under wine <= 10 x quillmar: $(at_most "${seconds[ONE.PRG,wine]}" "$o" 10)" \
    "($(ratio "${seconds[ONE.PRG,wine]}" "$o") x)"
  echo "MANY.PRG quillmar.exe under wine <= 1.5 x the Windows floor under wine:" \
    "$(at_most "${seconds[MANY.PRG,wine]}" "${seconds[MANY.PRG,wine_floor]}" 1.5)" \
    "($(ratio "${seconds[MANY.PRG,wine]}" "${seconds[MANY.PRG,wine_floor]}") x)"
fi
peaks="$small ${kib[MANY.PRG,quillmar]} ${kib[ONE.PRG,quillmar]} ${kib[T200K.PRG,quillmar]}"
echo "peak RSS <= 4 MiB up to 200,000 procedures (KiB: SMALL $small, MANY" \
  "${kib[MANY.PRG,quillmar]}, ONE ${kib[ONE.PRG,quillmar]}, T200K ${kib[T200K.PRG,quillmar]}):" \
  "$(verdict "$(echo "$peaks" | awk '{ ok = 1; for (i = 1; i <= NF; ++i) if ($i > 4096) ok = 0; print ok }')")"
echo "peak RSS at 1,000,000 procedures: ${kib[T1M.PRG,quillmar]} KiB"
echo "T200K.PRG --list <= 2 x the split's peak RSS:" \
  "$(at_most "${kib[T200K.PRG,list]}" "${kib[T200K.PRG,quillmar]}" 2)"
echo "T1M.PRG --list <= 3 x the split's peak RSS:" \
  "$(at_most "${kib[T1M.PRG,list]}" "${kib[T1M.PRG,quillmar]}" 3)"
