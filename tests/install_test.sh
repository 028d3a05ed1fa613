#!/usr/bin/env bash
# Installs the build into a fresh prefix, runs the installed program on the
# sample, makes the Debian package from the same build as the README does, and
# uninstalls.  Usage: install_test.sh BUILD_DIR SOURCE_DIR [RUNNER...]
# where RUNNER... runs a program built for another processor (qemu-user).
set -euo pipefail
build=$1
source=$2
shift 2
prefix=$(mktemp -d)
packages=$(mktemp -d)
trap 'rm -rf "$prefix" "$packages"' EXIT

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

# The README's next step: the package, made by cpack from the same build,
# which rewrites install_manifest.txt with the package's own paths (/usr/...).
# Whatever of those this machine holds (the package installed by dpkg) must
# come through the uninstall as it was.
if command -v dpkg-deb >/dev/null; then
    cpack -G DEB -B "$packages" --config "$build/CPackConfig.cmake" >/dev/null
    ls "$packages"/*.deb >/dev/null
fi
declare -A before
while IFS= read -r listed; do
    case $listed in "$prefix"/*) continue ;; esac
    if [ -f "$listed" ]; then
        before[$listed]=$(sha256sum < "$listed")
    fi
done < <(cat "$build/install_manifest.txt" 2>/dev/null || true)

# A file of the install that someone has since replaced is no longer the
# install's: it stays.
echo "the user's own notes" > "$prefix/share/doc/quorvel/copyright"

# The uninstall removes every file and folder the install made, and nothing else.
cmake --build "$build" --target uninstall >"$packages/uninstall.log" 2>&1
grep -q "left $prefix/share/doc/quorvel/copyright: it has changed" "$packages/uninstall.log"
left=$(cd "$prefix" && find . | LC_ALL=C sort | tr '\n' ' ')
expected='. ./bin ./bin/other ./sample.uue ./share ./share/doc ./share/doc/quorvel ./share/doc/quorvel/copyright ./share/man '
if [ "$left" != "$expected" ]; then
    echo "after the uninstall: $left" >&2
    echo "expected:            $expected" >&2
    exit 1
fi
for listed in "${!before[@]}"; do
    if [ ! -f "$listed" ] || [ "$(sha256sum < "$listed")" != "${before[$listed]}" ]; then
        echo "the uninstall changed $listed, which it did not install" >&2
        exit 1
    fi
done
echo "4 passed, 0 failed"
