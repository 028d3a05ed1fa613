#!/usr/bin/env bash
# Static checks over the program's sources: clang-tidy with the checked-in
# .clang-tidy, cppcheck, and clang-format's verdict on the layout.  Needs a
# compilation database from a clang build: BUILD (default build/asan).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/asan}

sources=$(git ls-files 'common/*.cpp' 'input/*.cpp' 'recode/*.cpp' 'driver/*.cpp' 'fuzz/*.cpp' 'platform/posix*.cpp' \
    'tests/*.cpp' 'tests/support/*.cpp' 'tests/fault_injection/*.cpp' ':!:*windows*')
all_code=$(git ls-files '*.cpp' '*.h')

echo "== clang-tidy"
# One file a job; any finding is an error (WarningsAsErrors in .clang-tidy).
printf '%s\n' $sources | xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet

echo "== cppcheck"
# Raw loops are kept where they read plainer than an algorithm.
cppcheck --enable=warning,style,performance,portability --std=c++17 --inline-suppr \
    --suppress=useStlAlgorithm --error-exitcode=1 --quiet -I . -I tests common input recode driver fuzz platform/posix*.cpp

echo "== clang-format"
clang-format --dry-run --Werror $all_code

echo "lint clean"
