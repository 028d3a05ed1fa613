#!/usr/bin/env python3
"""Decodes Quorvel's output with an independent decoder and compares the bytes.

Random data of several sizes is uuencoded, written the way UUTool writes it
(in each of the three line-end conventions), converted by the real program,
and decoded again with Python's binascii.  Usage: roundtrip_test.py [RUNNER...] QUORVEL,
where RUNNER... is what runs the program when it is not for this system (Wine).
"""

import binascii
import pathlib
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "examples"))
from make_sample import standard_lines, uutool_line  # noqa: E402

SIZES = [0, 1, 44, 45, 46, 90, 3001, 7777]
LINE_ENDS = {"CR": b"\r", "LF": b"\n", "CRLF": b"\r\n"}


def decode(converted):
    assert converted.endswith(b"\r\n"), "output must end with CR LF"
    lines = converted[:-2].split(b"\r\n")
    assert all(b"\r" not in line and b"\n" not in line for line in lines), "a bare CR or LF in the output"
    assert lines[0].startswith(b"begin "), lines[0]
    end = lines.index(b"end")
    return b"".join(binascii.a2b_uu(line) for line in lines[1:end])


def check(quorvel, workdir, size, line_end_name):
    data = random.Random(size * 7 + len(line_end_name)).randbytes(size)
    line_end = LINE_ENDS[line_end_name]
    source = workdir / f"in-{size}-{line_end_name}.txt"
    target = workdir / f"out-{size}-{line_end_name}.uue"
    source.write_bytes(b"".join(uutool_line(line) + line_end for line in standard_lines("data.bin", data)))
    run = subprocess.run([*quorvel, str(source), str(target)], capture_output=True, check=False)
    if run.returncode != 0:
        return f"exit status {run.returncode}: {run.stdout!r}"
    decoded = decode(target.read_bytes())
    if decoded != data:
        return f"decoded {len(decoded)} bytes differ from the {len(data)} encoded"
    return None


def main():
    quorvel = sys.argv[1:]
    passed = failed = 0
    with tempfile.TemporaryDirectory() as directory:
        for size in SIZES:
            for line_end_name in LINE_ENDS:
                problem = check(quorvel, pathlib.Path(directory), size, line_end_name)
                if problem:
                    failed += 1
                    print(f"FAIL {size} bytes, {line_end_name}: {problem}")
                else:
                    passed += 1
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
