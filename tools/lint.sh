#!/usr/bin/env bash
# Static checks over the program's sources: clang-tidy with the checked-in
# .clang-tidy, cppcheck, and clang-format's verdict on the layout.  Needs a
# compilation database from a clang build: BUILD (default build/asan); the
# Windows sources are checked with the Windows build's: WINDOWS_BUILD (default
# build/windows), and the sources that use the chunk code, whose NEON spelling
# only an ARM build sees, with the ARM build's: ARM_BUILD (default
# build/aarch64); each configured here when it has none yet.
# Usage: tools/lint.sh [BUILD [WINDOWS_BUILD [ARM_BUILD]]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/asan}
windows_build=${2:-build/windows}
arm_build=${3:-build/aarch64}

sources=$(git ls-files 'chunk/*.cpp' 'common/*.cpp' 'input/*.cpp' 'recode/*.cpp' 'decode/*.cpp' 'driver/*.cpp' 'fuzz/*.cpp' \
    'platform/posix*.cpp' 'tests/*.cpp' 'tests/support/*.cpp' 'tests/fault_injection/*.cpp' ':!:*windows*')
windows_platform=$(git ls-files 'platform/windows*.cpp' 'platform/wide_text.cpp')
windows_sources="$windows_platform $(git ls-files 'tests/*windows*.cpp' 'tests/support/*windows*.cpp')"
chunk_sources=$(git grep -l '^#include "chunk/vector.h"' -- '*.cpp')
all_code=$(git ls-files '*.cpp' '*.h')

if [ ! -f "$build/compile_commands.json" ]; then
    echo "lint: no compilation database in $build: run cmake --preset asan (or name a clang build) first" >&2
    exit 1
fi
# A cross build's compilation database, configured with its preset when the
# default folder has none.
cross_database() {
    local folder=$1 preset=$2
    if [ ! -f "$folder/compile_commands.json" ]; then
        if [ "$folder" != "build/$preset" ]; then
            echo "lint: no compilation database in $folder: configure that $preset build first" >&2
            exit 1
        fi
        echo "== configuring the $preset build for its compilation database (cmake --preset $preset)"
        cmake --preset "$preset" >/dev/null
    fi
}
cross_database "$windows_build" windows
cross_database "$arm_build" aarch64

echo "== clang-tidy"
# One file a job; any finding is an error (WarningsAsErrors in .clang-tidy).
printf '%s\n' $sources | xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet

# clang reads a GCC cross compiler's commands for that compiler's target, with
# the C++ library's and the system's headers that the compiler itself finds,
# but not GCC's own headers of built-in functions, which clang cannot read and
# has its own of.
tidy_cross() {
    local database=$1
    shift
    local compiler gcc_own folder
    compiler=$(sed -n 's/^ *"command": "\([^ ]*g++[^ ]*\) .*/\1/p' "$database/compile_commands.json" | head -n 1)
    gcc_own=$(realpath "$("$compiler" -print-file-name=include)")
    local arguments=("--extra-arg=--target=$("$compiler" -dumpmachine)")
    while read -r folder; do
        folder=$(realpath "$folder")
        if [ "$folder" != "$gcc_own" ] && [ "$folder" != "$gcc_own-fixed" ]; then
            arguments+=("--extra-arg=-isystem$folder")
        fi
    done < <("$compiler" -x c++ -E -v /dev/null 2>&1 >/dev/null |
        sed -n '/^#include <\.\.\.> search starts here:$/,/^End of search list\.$/s/^ //p')
    printf '%s\n' "$@" | xargs -P "$(nproc)" -n 1 clang-tidy -p "$database" --quiet "${arguments[@]}"
}

echo "== clang-tidy, Windows sources"
tidy_cross "$windows_build" $windows_sources

echo "== clang-tidy, the chunk code's users as the ARM build sees them (NEON)"
tidy_cross "$arm_build" $chunk_sources

echo "== cppcheck"
# Raw loops are kept where they read plainer than an algorithm.
cppcheck_options=(--enable=warning,style,performance,portability --std=c++17 --inline-suppr
    --suppress=useStlAlgorithm --error-exitcode=1 --quiet -I .)
cppcheck "${cppcheck_options[@]}" -I tests chunk common input recode driver fuzz platform/posix*.cpp
# The Windows sources as the cross build sees them, with cppcheck's knowledge
# of the Windows calls; the tests are left out as on POSIX.
cppcheck "${cppcheck_options[@]}" -D_WIN32 --library=windows $windows_platform

echo "== include spelling"
# A project header is named as its folder and file, "folder/file.h", as each
# layer's include root holds it.  A name that climbs with .. or lacks its folder
# is also looked up beside the file that includes it, around those roots.
misspelt=$(git grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' -- '*.cpp' '*.h' |
    grep -v -E '^[^:]+:[0-9]+:#include "[a-z0-9_]+/[a-z0-9_]+\.h"$' || true)
if [ -n "$misspelt" ]; then
    printf '%s\n' "$misspelt" >&2
    echo "lint: include a project header as \"folder/file.h\"" >&2
    exit 1
fi

echo "== clang-format"
clang-format --dry-run --Werror $all_code

echo "lint clean"
