#!/usr/bin/env bash
# Makes the Windows ZIP package and checks what it holds: quorvel.exe needing
# only Windows' own DLLs, carrying its version and manifest and converting the
# sample, the guide written for
# Windows users (quorvel.txt) and the licence, with CR LF line ends, and
# nothing else: no README for Linux developers.
# Usage: windows_package_test.sh BUILD_DIR SOURCE_DIR VERSION RUNNER...
# where RUNNER... runs a Windows program (the build's Wine wrapper).
set -euo pipefail
build=$1
source=$2
version=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G ZIP -B "$work/package" >/dev/null)
zip=$work/package/quorvel-$version-win64.zip
test -f "$zip"
(cd "$work" && python3 -m zipfile -e "$zip" unpacked)
folder=$work/unpacked/quorvel-$version-win64
listed=$(cd "$folder" && find . -type f | sort | tr '\n' ' ')
expected="./LICENSE.txt ./quorvel.exe ./quorvel.txt "
if [ "$listed" != "$expected" ]; then
    echo "the package holds: $listed"
    echo "instead of:        $expected"
    exit 1
fi

# Windows' own DLLs only: the C and C++ run times are inside the program.
dlls=$(x86_64-w64-mingw32-objdump -p "$folder/quorvel.exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
if [ "$dlls" != "kernel32.dll msvcrt.dll shell32.dll " ]; then
    echo "quorvel.exe needs these DLLs: $dlls"
    exit 1
fi

# What Windows reads of the program: the version resource that Explorer's
# Details tab shows, made from the project's one version, and the manifest
# that the start reads, read back from the program as packed.
resources=$(x86_64-w64-mingw32-windres -i "$folder/quorvel.exe" -J coff -O rc)
for wanted in ' FILEVERSION 0, 3, 0, 0' ' PRODUCTVERSION 0, 3, 0, 0' ' FILETYPE 0x1' \
    '      VALUE "FileVersion", "0.3"' '      VALUE "ProductVersion", "0.3"' '      VALUE "ProductName", "Quorvel"' \
    '      VALUE "FileDescription", "Quorvel, UUTool to standard uuencode converter"' \
    '      VALUE "LegalCopyright", "Copyright (c) 2026 The Quorvel developers"' \
    '    VALUE "Translation", 0x409, 1200' '1 24 /* RT_MANIFEST */'; do
    grep -qxF -- "$wanted" <<<"$resources" || { echo "quorvel.exe's resources lack: $wanted"; exit 1; }
done
python3 - "$resources" <<'CHECK' || exit 1
import sys
import xml.etree.ElementTree as tree

# windres writes the manifest's bytes as quoted lines, quotes doubled.
lines = sys.argv[1].split("\n")
start = lines.index("1 24 /* RT_MANIFEST */") + 2
end = lines.index("END", start)
text = "".join(line.strip()[1:-1].replace('""', '"').replace("\\n", "\n") for line in lines[start:end])
root = tree.fromstring(text.encode())
v1 = "{urn:schemas-microsoft-com:asm.v1}"
v3 = "{urn:schemas-microsoft-com:asm.v3}"
compatibility = "{urn:schemas-microsoft-com:compatibility.v1}"
settings = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
identity = root.find(v1 + "assemblyIdentity")
found = {
    "version": identity.get("version"),
    "processor": identity.get("processorArchitecture"),
    "level": root.find(f"{v3}trustInfo/{v3}security/{v3}requestedPrivileges/{v3}requestedExecutionLevel").get("level"),
    "systems": [system.get("Id") for system in root.iter(compatibility + "supportedOS")],
    "long paths": root.find(f"{v3}application/{v3}windowsSettings/{settings}longPathAware").text,
}
expected = {
    "version": "0.3.0.0",
    "processor": "amd64",
    "level": "asInvoker",
    "systems": [
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    ],
    "long paths": "true",
}
if found != expected:
    print("the manifest says:", found)
    print("instead of:       ", expected)
    sys.exit(1)
CHECK

for text in LICENSE.txt quorvel.txt; do
    python3 -c 'import sys; t = open(sys.argv[1], "rb").read(); sys.exit(not (t.endswith(b"\r\n") and t.count(b"\n") == t.count(b"\r\n") == t.count(b"\r")))' \
        "$folder/$text" || { echo "$text does not end every line with CR LF"; exit 1; }
done
# quorvel.txt is the text written for Windows users, as the source holds it,
# and nothing of the Unix manual page.
python3 -c 'import sys; sys.exit(open(sys.argv[1], "rb").read() != open(sys.argv[2], "rb").read().replace(b"\n", b"\r\n"))' \
    "$folder/quorvel.txt" "$source/doc/quorvel-windows.txt" || { echo "quorvel.txt is not doc/quorvel-windows.txt"; exit 1; }
for wanted in 'for %f in (*.TXT) do quorvel "%f"' 'quorvel --each' 'quorvel /?' '$LASTEXITCODE' 'C:\OLD.DIR\PIC.uue'; do
    grep -qF -- "$wanted" "$folder/quorvel.txt" || { echo "quorvel.txt does not hold: $wanted"; exit 1; }
done
for unwanted in /dev/ umask /tmp xargs 'man quorvel' SYNOPSIS README apt-get Debian bench/; do
    if grep -qF -- "$unwanted" "$folder/quorvel.txt"; then
        echo "quorvel.txt holds Unix text: $unwanted"
        exit 1
    fi
done
if grep -q $'[\b\e]' "$folder/quorvel.txt"; then
    echo "quorvel.txt holds escape sequences or overstriking"
    exit 1
fi

cp "$source/examples/sample.txt" "$work/sample.txt"
console=$(cd "$work" && "$@" "$folder/quorvel.exe" sample.txt converted.uue | od -An -c | tr -s ' \n' ' ')
cmp "$work/converted.uue" "$source/examples/sample.uue"
expected_console=$(printf 'Quorvel 0.3  --  UUTool to uucode converter\r\n\n.\r\n' | od -An -c | tr -s ' \n' ' ')
if [ "$console" != "$expected_console" ]; then
    echo "console: $console"
    exit 1
fi
echo "1 passed, 0 failed"
