#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the installed program on the
# sample.  Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/quorvel"
test -f "$prefix/share/man/man1/quorvel.1.gz"
test -f "$prefix/share/doc/quorvel/changelog.gz"
"$prefix/bin/quorvel" "$source/examples/sample.txt" "$prefix/sample.uue" >/dev/null
cmp "$prefix/sample.uue" "$source/examples/sample.uue"
echo "1 passed, 0 failed"
