#!/usr/bin/env bash
# Static checks over the program's sources: clang-tidy with the checked-in
# .clang-tidy, cppcheck, and clang-format's verdict on the layout.  Needs a
# compilation database from a clang build: BUILD (default build/asan); the
# Windows sources are checked with the Windows build's: WINDOWS_BUILD (default
# build/windows, configured here when it has none yet).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/asan}
windows_build=${2:-build/windows}

sources=$(git ls-files 'chunk/*.cpp' 'common/*.cpp' 'input/*.cpp' 'recode/*.cpp' 'driver/*.cpp' 'fuzz/*.cpp' \
    'platform/posix*.cpp' 'tests/*.cpp' 'tests/support/*.cpp' 'tests/fault_injection/*.cpp' ':!:*windows*')
windows_platform=$(git ls-files 'platform/windows*.cpp' 'platform/wide_text.cpp')
windows_sources="$windows_platform $(git ls-files 'tests/*windows*.cpp' 'tests/support/*windows*.cpp')"
all_code=$(git ls-files '*.cpp' '*.h')

if [ ! -f "$build/compile_commands.json" ]; then
    echo "lint: no compilation database in $build: run cmake --preset asan (or name a clang build) first" >&2
    exit 1
fi
if [ ! -f "$windows_build/compile_commands.json" ]; then
    if [ "$windows_build" != build/windows ]; then
        echo "lint: no compilation database in $windows_build: configure that Windows build first" >&2
        exit 1
    fi
    echo "== configuring the Windows build for its compilation database (cmake --preset windows)"
    cmake --preset windows >/dev/null
fi

echo "== clang-tidy"
# One file a job; any finding is an error (WarningsAsErrors in .clang-tidy).
printf '%s\n' $sources | xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet

echo "== clang-tidy, Windows sources"
# clang reads the MinGW cross compiler's commands for that compiler's target,
# with the C++ library's and Windows' headers that the compiler itself finds,
# but not GCC's own headers of built-in functions, which clang cannot read and
# has its own of.
compiler=$(sed -n 's/^ *"command": "\([^ ]*g++[^ ]*\) .*/\1/p' "$windows_build/compile_commands.json" | head -n 1)
gcc_own=$(realpath "$("$compiler" -print-file-name=include)")
windows_arguments=("--extra-arg=--target=$("$compiler" -dumpmachine)")
while read -r folder; do
    folder=$(realpath "$folder")
    if [ "$folder" != "$gcc_own" ] && [ "$folder" != "$gcc_own-fixed" ]; then
        windows_arguments+=("--extra-arg=-isystem$folder")
    fi
done < <("$compiler" -x c++ -E -v /dev/null 2>&1 >/dev/null |
    sed -n '/^#include <\.\.\.> search starts here:$/,/^End of search list\.$/s/^ //p')
printf '%s\n' $windows_sources |
    xargs -P "$(nproc)" -n 1 clang-tidy -p "$windows_build" --quiet "${windows_arguments[@]}"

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
