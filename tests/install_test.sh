#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the installed program on the
# sample.  Usage: install_test.sh BUILD_DIR SOURCE_DIR [RUNNER...]
# where RUNNER... runs a program built for another processor (qemu-user).
set -euo pipefail
build=$1
source=$2
shift 2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

# A folder and a file of the user's own, there before: the uninstall must
# leave them.
mkdir -p "$prefix/share/man" "$prefix/bin"
echo mine > "$prefix/bin/other"
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/quorvel"
test -f "$prefix/share/man/man1/quorvel.1.gz"
test -f "$prefix/share/doc/quorvel/changelog.gz"
"$@" "$prefix/bin/quorvel" "$source/examples/sample.txt" "$prefix/sample.uue" >/dev/null
cmp "$prefix/sample.uue" "$source/examples/sample.uue"

# The uninstall removes every file and folder the install made, and nothing else.
cmake --build "$build" --target uninstall >/dev/null
left=$(cd "$prefix" && find . | LC_ALL=C sort | tr '\n' ' ')
expected='. ./bin ./bin/other ./sample.uue ./share ./share/man '
if [ "$left" != "$expected" ]; then
    echo "after the uninstall: $left" >&2
    echo "expected:            $expected" >&2
    exit 1
fi
echo "2 passed, 0 failed"
