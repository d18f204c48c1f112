#!/usr/bin/env bash
# Times quillmar against GNU csplit, an awk one-liner and cp on two generated
# bound files of 200 MiB (many procedures; one long procedure), and checks
# that quillmar's peak memory does not grow with the input.
#   RUNS=5 BENCH_DIR=/tmp/quillmar-bench bash bench/run.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${BENCH_DIR:-/tmp/quillmar-bench}
runs=${RUNS:-5}
size=$((200 * 1024 * 1024))
mkdir -p "$work"
cd "$work"

cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build-release" -j "$(nproc)" >/dev/null
quillmar=$root/build-release/quillmar
g++ -O2 -std=c++20 -o make_bound "$root/bench/make_bound.cpp"
./make_bound many "$size" > MANY.PRG
./make_bound one "$size" > ONE.PRG
./make_bound many $((1024 * 1024)) > SMALL.PRG
echo "inputs: MANY.PRG $(grep -c '^PROCEDURE ' MANY.PRG) procedures, ONE.PRG 1, SMALL.PRG (1 MiB)" \
  "$(grep -c '^PROCEDURE ' SMALL.PRG) procedures"

# One timed run in an empty folder: prints "seconds peak-KiB".
timed() {
  rm -rf out && mkdir out && cd out
  /usr/bin/time -f '%e %M' -o ../time.txt "$@"
  cd .. && cat time.txt
}
run_quillmar() { echo "../$1" > typed && timed sh -c "exec '$quillmar' < ../typed > ../quillmar.out"; }
run_csplit() { timed csplit -s -z -f part -n 6 "../$1" '/^PROCEDURE /' '{*}'; }
run_awk() {
  timed awk 'BEGIN { out = "PREFACE" }
    /^PROCEDURE / { close(out); out = substr($0, 11); sub(/\r$/, "", out); next }
    { print > out }' "../$1"
}
run_cp() { timed cp "../$1" copy; }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

declare -A seconds kib
for input in MANY.PRG ONE.PRG; do
  for tool in quillmar csplit awk cp; do
    "run_$tool" "$input" > /dev/null  # warm the cache
    : > samples
    for _ in $(seq "$runs"); do "run_$tool" "$input" >> samples; done
    seconds[$input,$tool]=$(cut -d' ' -f1 samples | median)
    kib[$input,$tool]=$(cut -d' ' -f2 samples | sort -n | tail -n 1)
  done
done
rm -rf out

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '\n%-9s %-9s %10s %14s\n' input command "median s" "peak RSS KiB"
for input in MANY.PRG ONE.PRG; do
  for tool in quillmar csplit awk cp; do
    printf '%-9s %-9s %10s %14s\n' "$input" "$tool" "${seconds[$input,$tool]}" "${kib[$input,$tool]}"
  done
done
echo
for input in MANY.PRG ONE.PRG; do
  q=${seconds[$input,quillmar]}
  echo "$input: quillmar/csplit $(ratio "$q" "${seconds[$input,csplit]}")," \
    "quillmar/awk $(ratio "$q" "${seconds[$input,awk]}"), quillmar/cp $(ratio "$q" "${seconds[$input,cp]}")"
done

small=$(run_quillmar SMALL.PRG | cut -d' ' -f2)
large=${kib[MANY.PRG,quillmar]}
verdict() { if [ "$1" = 1 ]; then echo met; else echo "not met"; fi; }
echo
echo "flat memory: peak RSS $small KiB on 1 MiB, $large KiB on 200 MiB:" \
  "$(verdict "$(awk -v a="$small" -v b="$large" 'BEGIN { d = b - a; print (d <= 1024 && d >= -1024) }')")"
echo "peak RSS at most 4 MiB: $(verdict "$(awk -v b="$large" 'BEGIN { print (b <= 4096) }')")"
m=${seconds[MANY.PRG,quillmar]}
echo "MANY.PRG quillmar at most 0.6 x csplit: $(verdict "$(awk -v q="$m" -v c="${seconds[MANY.PRG,csplit]}" 'BEGIN { print (q <= 0.6 * c) }')")"
echo "MANY.PRG quillmar at most 0.7 x awk: $(verdict "$(awk -v q="$m" -v c="${seconds[MANY.PRG,awk]}" 'BEGIN { print (q <= 0.7 * c) }')")"

# What the rules leave as a floor: the same bytes through 512-byte reads and
# writes, and the creation of as many files.
floor_io=$( (/usr/bin/time -f '%e' dd if=MANY.PRG of=floor.out bs=512 status=none) 2>&1)
count=$(grep -c '^PROCEDURE ' MANY.PRG)
rm -rf out && mkdir out
floor_files=$( (/usr/bin/time -f '%e' sh -c "cd out && seq $count | xargs touch") 2>&1)
rm -rf out floor.out
echo "floor on MANY.PRG: 512-byte copy $floor_io s + creating $count files $floor_files s"
