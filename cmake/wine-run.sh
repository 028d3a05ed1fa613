#!/bin/sh
# Runs a Windows program of the build under Wine, in the build's own Wine
# prefix, which the first run makes.  Usage: wine-run.sh PREFIX PROGRAM [ARGUMENT...]
set -eu
prefix=$1
shift
case $prefix in
/*) ;;
*) prefix=$PWD/$prefix ;;
esac
WINEPREFIX=$prefix
# Wine's own diagnostics would mix with the program's console; the installers
# of .NET and of the HTML engine are not needed and need the network.
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
ready=$prefix/.made-by-wine-run
if [ ! -f "$ready" ]; then
    mkdir -p "$prefix"
    # Several tests may start at once: one of them makes the prefix while the
    # others wait for it.
    flock "$prefix.lock" sh -c '[ -f "$1" ] || { wine wineboot --init >/dev/null 2>&1 && touch "$1"; }' sh "$ready"
fi
case $1 in
*_tests.exe) ;;
*) exec wine "$@" ;;
esac

# A test program's run: Wine's own loader sometimes fails an assertion of
# glibc's as the process exits ("Inconsistency detected by ld.so:
# dl-fini.c"), after every test has passed and been reported.  Such a run is
# taken as it reported itself; any other failure stands.  Its output is
# shown once it has ended.
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
status=0
wine "$@" >"$output" 2>"$errors" || status=$?
# Under a load, Wine now and then fails to start a process at all, quietly,
# while the wine server of the runs before it is going away: no line of the
# test program came out, so none of its tests ran.  Such a run is made once
# more; a program that printed anything is taken as it ended.
if [ "$status" -ne 0 ] && [ ! -s "$output" ]; then
    echo "wine-run.sh: Wine started nothing (status $status, no output); running it once more" >&2
    status=0
    wine "$@" >"$output" 2>"$errors" || status=$?
fi
cat "$output"
cat "$errors" >&2
if [ "$status" -ne 0 ] &&
    grep -q 'Inconsistency detected by ld.so: dl-fini.c' "$errors" &&
    grep -q '^\[  PASSED  \]' "$output" &&
    ! grep -q '^\[  FAILED  \]' "$output"; then
    echo "wine-run.sh: the tests passed; Wine's loader failed as the process ended (status $status)" >&2
    exit 0
fi
exit "$status"
