#!/usr/bin/env bash
# Performance figures, run by hand: the micro-benchmark, then the whole program
# on a 150 MB UUTool text against dd and unix2dos, then memory and heap use.
# Needs dos2unix (unix2dos) and valgrind.  Usage: bench/run.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
data=${QUORVEL_BENCH_DATA:-build/bench-data}

cmake --preset default >/dev/null
cmake --build --preset default >/dev/null
quorvel=build/default/quorvel

echo "== micro-benchmark"
build/default/bench/micro_benchmark --benchmark_min_time=0.5

echo "== whole program, 150 MB, console to /dev/null"
[[ -f $data/150/no-data-lines.txt ]] || python3 bench/make_uutool_text.py 150 "$data/150"
python3 bench/compare.py "$quorvel" "$data/150" "$runs"
lines=$(tr -cd '\r' < "$data/150/uutool-cr.txt" | wc -c)
echo "lines: $lines, progress dots: $((lines / 16))"

echo "== peak memory and heap allocations"
for size in 0.1 20; do
    [[ -f $data/$size/uutool-cr.txt ]] || python3 bench/make_uutool_text.py "$size" "$data/$size"
    peak=$(/usr/bin/time -f %M "$quorvel" "$data/$size/uutool-cr.txt" "$data/$size/out.uue" 2>&1 >/dev/null)
    heap=$(valgrind "$quorvel" "$data/$size/uutool-cr.txt" "$data/$size/out.uue" 2>&1 >/dev/null | grep 'total heap usage' | sed 's/.*total heap usage: //')
    echo "$(stat -c %s "$data/$size/uutool-cr.txt")-byte input: peak resident $peak KiB; heap: $heap"
    rm -f "$data/$size/out.uue"
done
