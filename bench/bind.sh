#!/usr/bin/env bash
# Times the round trip's two commands on the many-procedures input of
# run.sh, in alternating rounds: --bind of its sources (split out with
# --whole-sources -o) beside cat of the same files with their blocks, each
# block a file made once; and --check of the bound file beside --list.
# Checks first that both bound files are the input, byte for byte.
#   RUNS=9 SIZE_MIB=60 BENCH_DIR=/tmp/quillmar-bench-bind bash bench/bind.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${BENCH_DIR:-/tmp/quillmar-bench-bind}
runs=${RUNS:-9}
size=$((${SIZE_MIB:-60} * 1024 * 1024))
mkdir -p "$work"
cd "$work"

cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build-release" -j "$(nproc)" >/dev/null
quillmar=$root/build-release/quillmar
g++ -O2 -std=c++20 -o make_bound "$root/bench/make_bound.cpp"
./make_bound many "$size" > MANY.PRG

rm -rf src blocks && "$quillmar" -n --whole-sources -o -d src MANY.PRG > /dev/null
# cat's arguments: the preface, then each source's block and the source.
stars=$(printf '%060d' 0 | tr 0 '*')
mkdir blocks
: > cat.args
echo src/PREFACE >> cat.args
tail -n +5 src/QUILLMAR.LST | tr -d '\r' | sed 's/^Procedure file: //' | while IFS= read -r name; do
  printf '\r\n\r\n%s\r\n*    %s\r\n%s\r\n\r\nPROCEDURE %s\r\n' "$stars" "$name" "$stars" \
    "${name%.*}" > "blocks/$name"
  printf 'blocks/%s\nsrc/%s\n' "$name" "$name" >> cat.args
done
echo "MANY.PRG: $((size / 1048576)) MiB, $(($(wc -l < cat.args) / 2)) sources"

# One timed run: prints "seconds peak-KiB".
timed() {
  /usr/bin/time -f '%e %M' -o time.txt "$@"
  cat time.txt
}
run_bind() { rm -f BOUND.PRG && timed "$quillmar" --bind BOUND.PRG src/QUILLMAR.LST; }
run_cat() { timed sh -c 'xargs -d "\n" cat < cat.args > CAT.PRG'; }
run_check() { timed sh -c "exec '$quillmar' --check MANY.PRG > /dev/null"; }
run_list() { timed sh -c "exec '$quillmar' --list MANY.PRG > /dev/null"; }

run_bind > /dev/null
run_cat > /dev/null
cmp BOUND.PRG MANY.PRG && cmp CAT.PRG MANY.PRG && echo "--bind and cat: the input, byte for byte"
"$quillmar" --check MANY.PRG

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
tools="bind cat check list"
for tool in $tools; do : > "samples-$tool"; done
for _ in $(seq "$runs"); do
  for tool in $tools; do "run_$tool" >> "samples-$tool"; done
done
declare -A seconds kib
printf '\n%-9s %10s %14s\n' command "median s" "peak RSS KiB"
for tool in $tools; do
  seconds[$tool]=$(cut -d' ' -f1 "samples-$tool" | median)
  kib[$tool]=$(cut -d' ' -f2 "samples-$tool" | sort -n | tail -n 1)
  printf '%-9s %10s %14s\n' "$tool" "${seconds[$tool]}" "${kib[$tool]}"
done
rm -f samples-* time.txt
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
met() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "met" : "not met") }'; }
b=$(ratio "${seconds[bind]}" "${seconds[cat]}")
c=$(ratio "${seconds[check]}" "${seconds[list]}")
echo
echo "- --bind <= 1.2 x cat of the sources and their blocks: $(met "$b" 1.2) ($b x)"
echo "- --check <= 1.2 x --list: $(met "$c" 1.2) ($c x)"
