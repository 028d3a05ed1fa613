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
exec wine "$@"
