#!/usr/bin/env bash
# Makes the ARM packages and checks what they hold: the .deb for arm64 with no
# dependencies, the static program, its manual page and the note to lintian;
# the tarball with the same program and texts but no note; the program static,
# for 64-bit ARM, converting the sample.
# Usage: arm_package_test.sh BUILD_DIR SOURCE_DIR VERSION RUNNER...
# where RUNNER... runs an ARM program (qemu-aarch64).
set -euo pipefail
build=$1
source=$2
version=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/package" >/dev/null && cpack -G TGZ -B "$work/package" >/dev/null)
deb=$work/package/quorvel_${version}_arm64.deb
tarball=$work/package/quorvel-$version-aarch64.tar.gz
test -f "$deb"
test -f "$tarball"

fields=$(dpkg-deb -f "$deb" Architecture Depends Pre-Depends | tr '\n' ' ')
if [ "$fields" != "Architecture: arm64 " ]; then
    echo "the .deb says: $fields"
    exit 1
fi
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort | tr '\n' ' ')
expected="./usr/bin/quorvel ./usr/share/doc/quorvel/changelog.gz ./usr/share/doc/quorvel/copyright \
./usr/share/lintian/overrides/quorvel ./usr/share/man/man1/quorvel.1.gz "
if [ "$listed" != "$expected" ]; then
    echo "the .deb holds: $listed"
    echo "instead of:     $expected"
    exit 1
fi

tar -xzf "$tarball" -C "$work"
folder=$work/quorvel-$version-aarch64
listed=$(cd "$folder" && find . -type f | sort | tr '\n' ' ')
expected="./bin/quorvel ./share/doc/quorvel/changelog.gz ./share/doc/quorvel/copyright ./share/man/man1/quorvel.1.gz "
if [ "$listed" != "$expected" ]; then
    echo "the tarball holds: $listed"
    echo "instead of:        $expected"
    exit 1
fi

# Static: no program interpreter and no library to load; for 64-bit ARM.
program=$folder/bin/quorvel
if LC_ALL=C aarch64-linux-gnu-readelf -l -d "$program" | grep -E 'INTERP|NEEDED'; then
    echo "the program loads the libraries above"
    exit 1
fi
LC_ALL=C aarch64-linux-gnu-readelf -h "$program" | grep -q 'Machine: *AArch64' || { echo "not an ARM program"; exit 1; }

cp "$source/examples/sample.txt" "$work/sample.txt"
(cd "$work" && "$@" "$program" sample.txt converted.uue >/dev/null)
cmp "$work/converted.uue" "$source/examples/sample.uue"
echo "1 passed, 0 failed"
