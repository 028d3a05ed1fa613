#!/usr/bin/env python3
"""Decodes texts made by Python's binascii with quorvel -d and compares the bytes.

Random bytes of 0 to 3 MB are uuencoded by binascii, written in the standard
alphabet (zero as a grave accent, and as a blank) and as UUTool writes them,
each with CR, LF and CR LF line ends, decoded by the real program, and compared
with the bytes encoded and with what binascii itself decodes from the text.
With --uudecode, the standard texts with LF and CR LF line ends (GNU uudecode
reads no other) are decoded by GNU uudecode too and its bytes compared with the
program's; when it is not installed the test is skipped (status 77).

Usage: decode_differential_test.py [--uudecode] [RUNNER...] QUORVEL, where
RUNNER... is what runs the program when it is not for this system (Wine, qemu).
"""

import binascii
import pathlib
import random
import shutil
import subprocess
import sys
import tempfile

BYTES_PER_LINE = 45
SIZES = [0, 1, 2, 3, 44, 45, 46, 89, 90, 91, 24576, 100_003, 3 * 1024 * 1024]
LINE_ENDS = {"CR": b"\r", "LF": b"\n", "CRLF": b"\r\n"}
# UUTool writes "!" .. ":" as "a" .. "z".
TO_UUTOOL = bytes.maketrans(bytes(range(ord("!"), ord(":") + 1)), bytes(range(ord("a"), ord("z") + 1)))
ALPHABETS = ["grave", "blank", "uutool"]
# What ctest counts as skipped.
SKIPPED = 77


def data_lines(data, alphabet):
    backtick = alphabet != "blank"
    lines = [binascii.b2a_uu(data[start:start + BYTES_PER_LINE], backtick=backtick)[:-1]
             for start in range(0, len(data), BYTES_PER_LINE)]
    terminator = b" " if alphabet == "blank" else b"`"
    if alphabet == "uutool":
        lines = [line.translate(TO_UUTOOL) for line in lines]
    return lines, terminator


def text_of(data, alphabet, line_end):
    lines, terminator = data_lines(data, alphabet)
    return line_end.join([b"begin 644 data.bin", *lines, terminator, b"end"]) + line_end


def binascii_decoded(data, alphabet):
    """What binascii makes of the standard form of the same lines."""
    lines, _ = data_lines(data, "blank" if alphabet == "blank" else "grave")
    return b"".join(binascii.a2b_uu(line) for line in lines)


def run(command, **arguments):
    return subprocess.run(command, capture_output=True, check=False, **arguments)


def check(quorvel, uudecode, workdir, size, alphabet, line_end_name):
    data = random.Random(size * 31 + len(alphabet) * 7 + len(line_end_name)).randbytes(size)
    if binascii_decoded(data, alphabet) != data:
        return "binascii does not decode its own text"
    text = text_of(data, alphabet, LINE_ENDS[line_end_name])
    source = workdir / f"in-{size}-{alphabet}-{line_end_name}.txt"
    target = workdir / f"out-{size}-{alphabet}-{line_end_name}.bin"
    source.write_bytes(text)
    result = run([*quorvel, "-q", "-d", str(source), str(target)])
    if result.returncode != 0:
        return f"exit status {result.returncode}: {result.stderr!r}"
    decoded = target.read_bytes()
    if decoded != data:
        return f"decoded {len(decoded)} bytes differ from the {len(data)} encoded"
    if uudecode:
        theirs = workdir / "uudecode.bin"
        result = run([uudecode, "-o", str(theirs), str(source)])
        if result.returncode != 0:
            return f"uudecode failed with {result.returncode}: {result.stderr!r}"
        if theirs.read_bytes() != decoded:
            return "GNU uudecode decodes other bytes"
        theirs.unlink()
    target.unlink()
    source.unlink()
    return None


def main():
    quorvel = sys.argv[1:]
    uudecode = None
    alphabets, line_ends = ALPHABETS, LINE_ENDS
    if quorvel[:1] == ["--uudecode"]:
        quorvel = quorvel[1:]
        uudecode = shutil.which("uudecode")
        if not uudecode:
            print("GNU uudecode is not installed: skipped")
            return SKIPPED
        alphabets, line_ends = ["grave", "blank"], ["LF", "CRLF"]
    passed = failed = 0
    with tempfile.TemporaryDirectory() as directory:
        for size in SIZES:
            for alphabet in alphabets:
                for line_end_name in line_ends:
                    problem = check(quorvel, uudecode, pathlib.Path(directory), size, alphabet, line_end_name)
                    if problem:
                        failed += 1
                        print(f"FAIL {size} bytes, {alphabet}, {line_end_name}: {problem}")
                    else:
                        passed += 1
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
