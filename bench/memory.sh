#!/usr/bin/env bash
# Peak memory (RSS, by GNU time) of --list and --no-clobber beside the split's,
# on bound files of 200,000 and 1,000,000 one-line procedures, for this tree
# and for the commit BEFORE (782d7cb unless given), side by side in the same
# rounds, each in an empty folder; and --list over the files the split
# wrote. Checks that both builds list the same bytes, and prints each target
# as met or not met: --list at most 2 x the split at 200,000 names and 3 x
# at 1,000,000.
#   RUNS=3 BENCH_DIR=/tmp/quillmar-memory BEFORE=782d7cb bash bench/memory.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${BENCH_DIR:-/tmp/quillmar-memory}
runs=${RUNS:-3}
jobs=${JOBS:-3}
before=${BEFORE:-782d7cb}
mkdir -p "$work"
cd "$work"

cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build-release" -j "$jobs" >/dev/null
rm -rf before-src && mkdir before-src
git -C "$root" archive "$before" | tar -x -C before-src
cmake -S before-src -B before-build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build before-build -j "$jobs" >/dev/null
declare -A binary=([after]=$root/build-release/quillmar [before]=$work/before-build/quillmar)
g++ -O2 -std=c++20 -o make_bound "$root/bench/make_bound.cpp"
./make_bound tiny 200000 > T200K.PRG
./make_bound tiny 1000000 > T1M.PRG
inputs="T200K.PRG T1M.PRG"

# One run in an empty folder (or, for relist, in the folder the split
# filled): prints the peak KiB.
peak() {  # build, what, bound file
  local q=${binary[$1]}
  rm -rf out && mkdir out && cd out
  case $2 in
    split) echo "../$3" > ../typed && /usr/bin/time -f %M -o ../time.txt sh -c "exec '$q' < ../typed > /dev/null" ;;
    list) /usr/bin/time -f %M -o ../time.txt "$q" --list "../$3" > /dev/null ;;
    keep) /usr/bin/time -f %M -o ../time.txt "$q" --no-clobber "../$3" > /dev/null ;;
    relist)
      echo "../$3" | "$q" > /dev/null
      /usr/bin/time -f %M -o ../time.txt "$q" --list "../$3" > /dev/null ;;
  esac
  cd .. && cat time.txt
}

for input in $inputs; do
  for build in before after; do
    rm -rf out && mkdir out && (cd out && "${binary[$build]}" --list "../$input" > "../$build.list")
  done
  if cmp -s before.list after.list; then
    echo "$input: --list shows the same bytes as $before"
  else
    echo "$input: --list differs from $before"
    exit 1
  fi
done

declare -A kib
whats="split list keep relist"
for _ in $(seq "$runs"); do
  for input in $inputs; do
    for what in $whats; do
      for build in before after; do
        k=$(peak "$build" "$what" "$input")
        key=$input,$what,$build
        if [ -z "${kib[$key]:-}" ] || [ "$k" -gt "${kib[$key]}" ]; then kib[$key]=$k; fi
      done
    done
  done
done
rm -rf out

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '\nthe highest peak RSS of %s rounds, KiB (and x the same build'"'"'s split)\n' "$runs"
printf '%-10s %-8s %20s %20s\n' input command "$before" "this tree"
for input in $inputs; do
  for what in $whats; do
    b=${kib[$input,$what,before]} a=${kib[$input,$what,after]}
    printf '%-10s %-8s %12s (%5s) %12s (%5s)\n' "$input" "$what" \
      "$b" "$(ratio "$b" "${kib[$input,split,before]}")" \
      "$a" "$(ratio "$a" "${kib[$input,split,after]}")"
  done
done
echo
at_most() {
  awk -v q="$1" -v s="$2" -v t="$3" 'BEGIN { print (q <= s * t) ? "met" : "not met" }'
}
echo "T200K.PRG --list <= 2 x the split: $(at_most "${kib[T200K.PRG,list,after]}" "${kib[T200K.PRG,split,after]}" 2)"
echo "T1M.PRG --list <= 3 x the split: $(at_most "${kib[T1M.PRG,list,after]}" "${kib[T1M.PRG,split,after]}" 3)"
echo "the split no bigger than $before's (KiB at 1,000,000:" \
  "${kib[T1M.PRG,split,before]} before, ${kib[T1M.PRG,split,after]} now):" \
  "$(at_most "${kib[T1M.PRG,split,after]}" "${kib[T1M.PRG,split,before]}" 1.01)"
