#!/usr/bin/env bash
# The chunk code on 64-bit ARM, run by hand: the aarch64 preset's static
# program (NEON chunks) against the same program built with the plain form
# (QUORVEL_PLAIN_CHUNKS), both under qemu-aarch64 on a UUTool text of 30 MB of
# data, replacing an output and writing a new one.  qemu translates each ARM
# instruction into several of this machine's, so the figures show which way
# the NEON form moves the time, not how fast either runs on ARM hardware.
#
# Usage: bench/arm.sh [RUNS]   (rounds of alternated runs, at least 7; default 7)
# Needs qemu-user and g++-aarch64-linux-gnu; the text goes to
# $QUORVEL_BENCH_DATA, by default build/bench-data.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
data=${QUORVEL_BENCH_DATA:-build/bench-data}
neon_build=build/bench-aarch64
plain_build=build/bench-aarch64-plain

if ((runs < 7)); then
    echo "at least 7 rounds are needed for a median with a spread; asked for $runs" >&2
    exit 2
fi
for tool in cmake python3 qemu-aarch64 aarch64-linux-gnu-g++; do
    if ! command -v "$tool" >/dev/null; then
        echo "MISSING: $tool (Debian packages qemu-user, g++-aarch64-linux-gnu)" >&2
        exit 1
    fi
done

# Each its own optimised build, as the aarch64 preset makes it, without the tests.
build() {
    echo "== building the aarch64 preset into $1${2:+ with $2}"
    cmake --preset aarch64 -B "$1" -DBUILD_TESTING=OFF "-DCMAKE_CXX_FLAGS=-Werror $2" >/dev/null
    if ! log=$(cmake --build "$1" --target quorvel 2>&1); then
        echo "$log" >&2
        echo "the build failed: no figures" >&2
        exit 1
    fi
}
build "$neon_build" ""
build "$plain_build" -DQUORVEL_PLAIN_CHUNKS

large=$data/30
if [[ ! -f $large/expected.uue ]]; then
    echo "== making the 30 MB text in $large"
    python3 bench/make_uutool_text.py 30 "$large"
fi

echo "== NEON form against the plain form, both under qemu-aarch64"
echo "  (qemu shows which way the time moves, not a speed on ARM hardware)"
python3 bench/compare_forms.py --runner "$(command -v qemu-aarch64)" --target 0.6 --form NEON \
    "$neon_build/quorvel" "$plain_build/quorvel" "$large" "$runs"
