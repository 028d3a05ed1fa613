#!/usr/bin/env bash
# Performance figures, run by hand: the micro-benchmark; the whole program on a
# UUTool text of 150 MB of data against dd (replacing an output with the console
# on /dev/null and on a pipe, and writing a new one) and unix2dos; 1,000 small
# files converted one process each against dd, and all in one process
# (quorvel --each), making new outputs and replacing its own, against unix2dos
# and cp; the 150 MB text decoded (quorvel -d) against dd and GNU uudecode;
# heap allocations and peak memory.
# Whatever a figure needs and the machine or the build lacks is named, and that
# figure left out.
#
# Usage: bench/run.sh [RUNS] [--small-only]
#   RUNS: rounds of alternated runs, at least 7; default 7.
#   --small-only: only the figures of the 1,000 small files (no 150 MB text,
#   no micro-benchmark), for a quick look at the cost per file.
# The texts go to $QUORVEL_BENCH_DATA, by default build/bench-data.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
small_only=
if [[ ${2:-} == --small-only ]]; then
    small_only=--small-only
elif [[ -n ${2:-} ]]; then
    echo "unknown option: $2" >&2
    exit 2
fi
data=${QUORVEL_BENCH_DATA:-build/bench-data}
build=build/bench

if ((runs < 7)); then
    echo "at least 7 rounds are needed for a median with a spread; asked for $runs" >&2
    exit 2
fi

missing=0
lacks() {
    echo "MISSING: $1 -- $2"
    missing=$((missing + 1))
}
for tool in cmake python3 dd cat cp bash; do
    if ! command -v "$tool" >/dev/null; then
        echo "MISSING: $tool, which every figure needs" >&2
        exit 1
    fi
done
gnu_time=/usr/bin/time
if ! { [[ -x $gnu_time ]] && "$gnu_time" --version 2>&1 | grep -q GNU; }; then
    lacks "GNU time at $gnu_time (Debian package time)" "peak resident memory not measured"
    gnu_time=
fi
valgrind=$(command -v valgrind || true)
[[ -n $valgrind ]] || lacks "valgrind (Debian package valgrind)" "heap allocations not counted"
unix2dos=$(command -v unix2dos || true)
[[ -n $unix2dos ]] || lacks "unix2dos (Debian package dos2unix)" "no comparison with unix2dos"

# Its own optimised build, as the default preset makes it, without the tests
# (GoogleTest is not needed here).
echo "== building the default preset into $build"
cmake --preset default -B "$build" -DBUILD_TESTING=OFF >/dev/null
if ! log=$(cmake --build "$build" 2>&1); then
    echo "$log" >&2
    echo "the build failed: no figures" >&2
    exit 1
fi
quorvel=$PWD/$build/quorvel

echo "== micro-benchmark (bytes per second in memory)"
if [[ -n $small_only ]]; then
    echo "  left out: --small-only"
elif [[ -x $build/bench/micro_benchmark ]] && ! grep -q '^benchmark_DIR:PATH=.*NOTFOUND' "$build/CMakeCache.txt"; then
    "$build/bench/micro_benchmark" --benchmark_min_time=0.5 2>&1 | grep -v 'Library was built as DEBUG'
else
    lacks "Google Benchmark (Debian package libbenchmark-dev)" "micro-benchmark not built"
fi

large=$data/150
small=$data/small
if [[ -z $small_only && ! -f $large/no-data-lines.txt ]]; then
    echo "== making the 150 MB text in $large"
    python3 bench/make_uutool_text.py 150 "$large"
fi
if [[ ! -f $small/expected/0999.uue ]]; then
    echo "== making 1,000 files of about 2,700 bytes in $small, with LF and expected versions"
    python3 bench/make_uutool_text.py --files 1000 2700 "$small"
fi
echo "bench data: $data, $(du -sh "$data" | cut -f1) (made once and kept; remove it when done)"

# A build without --each takes "--each" for its input, which is not there, and
# fails; the probe's own folder keeps every other file out of its reach.
each=--each
probe=$(mktemp -d "$data/each-probe.XXXXXX")
cp "$small/0000.txt" "$probe"
if ! (cd "$probe" && "$quorvel" --each 0000.txt) >/dev/null 2>&1; then
    lacks "--each in this build" "figure left out"
    each=
fi
rm -r "$probe"

echo "== whole program"
python3 bench/compare.py ${unix2dos:+--unix2dos "$unix2dos"} $each $small_only "$quorvel" "$large" "$small" "$runs"
if [[ -z $small_only ]]; then
    lines=$(tr -cd '\r' <"$large/uutool-cr.txt" | wc -c)
    echo "  the 150 MB text: $lines lines, $((lines / 16)) progress dots"
fi

echo "== decoding (quorvel -d)"
if [[ -n $small_only ]]; then
    echo "  left out: --small-only"
else
    uudecode=$(command -v uudecode || true)
    [[ -n $uudecode ]] || lacks "GNU uudecode (Debian package sharutils)" "no comparison with uudecode"
    python3 bench/compare_decode.py ${uudecode:+--uudecode "$uudecode"} "$quorvel" "$large" "$runs"
    if [[ -n $gnu_time ]]; then
        rm -f "$data/memory-out.bin"
        peak=$("$gnu_time" -f %M "$quorvel" -qd "$large/uutool-cr.txt" "$data/memory-out.bin" 2>&1 >/dev/null | tail -n 1)
        echo "  quorvel -d, the 150 MB text: peak resident $peak KiB"
        rm -f "$data/memory-out.bin"
    fi
fi

echo "== heap allocations and peak resident memory, whole conversions"
inputs=("$small/0000.txt")
[[ -n $small_only ]] || inputs+=("$large/uutool-cr.txt")
for input in "${inputs[@]}"; do
    out=$data/memory-out.uue
    size=$(stat -c %s "$input")
    peak="not measured"
    heap="not counted"
    if [[ -n $gnu_time ]]; then
        peak="$("$gnu_time" -f %M "$quorvel" "$input" "$out" 2>&1 >/dev/null | tail -n 1) KiB"
    fi
    if [[ -n $valgrind ]]; then
        heap=$("$valgrind" "$quorvel" "$input" "$out" 2>&1 >/dev/null | sed -n 's/.*total heap usage: //p')
    fi
    printf '  %10s-byte input: peak resident %s; heap: %s\n' "$size" "$peak" "$heap"
    rm -f "$out"
done

if ((missing > 0)); then
    echo "$missing figure(s) left out: install what is MISSING above and run again"
fi
