#!/usr/bin/env python3
"""quorvel.exe under Wine with a terminal as its console, as a user's window
is: Wine then gives the program a real console, which shows bytes in its own
code page (437 here), so that UTF-8 written as bytes would show "café" as
"caf├⌐".  The names must show in their own script, whatever the console's code
page, and a file on standard error must still get the UTF-8 bytes as they are.
Ctrl-C typed there ends a conversion at once, whatever the console is doing,
and an interrupt ends it within moments when the console takes nothing more.

Usage: wine_console_test.py EXAMPLES VERSION RUNNER... PROGRAM (full paths),
where RUNNER... runs a Windows program (the build's Wine wrapper)."""

import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time

EXAMPLES = sys.argv[1]
VERSION = sys.argv[2]
COMMAND = sys.argv[3:]

# Wide and tall enough that nothing the runs show wraps or scrolls away.
ROWS = 200
COLUMNS = 2000
# What the terminal shows around the console's lines: the cursor hidden and
# shown, and the line ends Wine draws.
ESCAPE = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")

BANNER = f"Quorvel {VERSION}  --  UUTool to uucode converter"
REPLACEMENT = "\ufffd".encode()
# What the console's code page makes of the bytes of "é" and "日本".
CODE_PAGE_GARBLE = ["├⌐".encode(), "µùÑµ£¼".encode()]

CTRL_C = b"\x03"
CTRL_S = b"\x13"
INTERRUPTED_RUNS = 10
# However slow the machine: the run ends at once.
INTERRUPT_ENDS_WITHIN = 5
HANDLES_CLOSED_WITHIN = 1


def run_on_terminal(arguments, folder):
    """Runs the program in the folder with a new terminal as standard input
    and output, standard error in a file; gives its status, what the terminal
    showed, and the bytes of standard error."""
    errors_path = os.path.join(folder, "..", os.path.basename(folder) + ".errors")
    pid, terminal = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        os.chdir(folder)
        errors = os.open(errors_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        os.dup2(errors, 2)
        os.execvp(COMMAND[0], COMMAND + arguments)
    shown = b""
    while True:
        try:
            got = os.read(terminal, 65536)
        except OSError:
            break
        if not got:
            break
        shown += got
    _, status = os.waitpid(pid, 0)
    with open(errors_path, "rb") as errors:
        return os.waitstatus_to_exitcode(status), shown, errors.read()


def lines_shown(shown):
    """The terminal's lines, with the cursor's escape sequences and CR gone."""
    return ESCAPE.sub(b"", shown).replace(b"\r", b"").decode("utf-8", "replace").split("\n")


def sample(folder, name):
    shutil.copyfile(os.path.join(EXAMPLES, "sample.txt"), os.path.join(folder, name))


def converted(folder, name):
    with open(os.path.join(folder, name), "rb") as made, open(os.path.join(EXAMPLES, "sample.uue"), "rb") as wanted:
        return made.read() == wanted.read()


def names_in_their_script(folder):
    """--each shows each file's name: "café" and "日本" as they are named."""
    sample(folder, "café.txt")
    sample(folder, "日本.txt")
    status, shown, errors = run_on_terminal(["--each", "café.txt", "日本.txt"], folder)
    problems = []
    if status != 0:
        problems.append(f"status {status} instead of 0")
    expected = [BANNER, "café.txt: .", "日本.txt: ."]
    if lines_shown(shown)[: len(expected)] != expected:
        problems.append(f"the terminal showed {lines_shown(shown)!r} instead of {expected!r}")
    problems += [f"the terminal showed the code page's {garble.decode()}" for garble in CODE_PAGE_GARBLE
                 if garble in shown]
    if errors != b"":
        problems.append(f"standard error got {errors!r}")
    for output in ("café.uue", "日本.uue"):
        if not converted(folder, output):
            problems.append(f"{output} does not hold the sample's conversion")
    return problems


def single_run_unchanged(folder):
    """A run of its own shows the banner, the empty line and the dots as ever."""
    sample(folder, "café.txt")
    status, shown, errors = run_on_terminal(["café.txt", "résumé.uue"], folder)
    problems = []
    if status != 0:
        problems.append(f"status {status} instead of 0")
    expected = [BANNER, "", "."]
    if lines_shown(shown)[: len(expected)] != expected:
        problems.append(f"the terminal showed {lines_shown(shown)!r} instead of {expected!r}")
    if errors != b"":
        problems.append(f"standard error got {errors!r}")
    if not converted(folder, "résumé.uue"):
        problems.append("résumé.uue does not hold the sample's conversion")
    return problems


def cut_sequences_carried_over(folder):
    """A name longer than the console holds (4,096 bytes) goes out in two
    writes, cut inside a character for two of the three lengths before it:
    the cut character shows whole, once, and standard error, a file, gets the
    name's UTF-8 bytes as they are."""
    problems = []
    for before in ("", "a", "aa"):
        # 1,400 euro signs of three bytes each, in a part too long for any
        # file system: the name is shown, then refused with status 3.
        name = before + "\u20ac" * 1400 + ".txt"
        status, shown, errors = run_on_terminal(["--each", name], folder)
        if status != 3:
            problems.append(f"{len(before)} before: status {status} instead of 3")
        shown_signs = shown.count("\u20ac".encode())
        if shown_signs != 1400:
            problems.append(f"{len(before)} before: the terminal showed {shown_signs} euro signs instead of 1400")
        if REPLACEMENT in shown:
            problems.append(f"{len(before)} before: the terminal showed U+FFFD")
        start = b"quorvel: " + name.encode() + b": "
        if not errors.startswith(start) or not errors.endswith(b"\n") or errors.count(b"\n") != 1:
            problems.append(f"{len(before)} before: standard error got {errors[:40]!r}...{errors[-40:]!r}")
    return problems


def help_on_the_console(folder):
    """--help on a real console: the Windows help, whole, its first and last
    lines as a Windows user reads them."""
    status, shown, errors = run_on_terminal(["--help"], folder)
    problems = []
    if status != 0:
        problems.append(f"status {status} instead of 0")
    lines = [line.rstrip() for line in lines_shown(shown)]
    for wanted in ["Usage: quorvel [OPTION]... INPUT [OUTPUT]", "       quorvel /? | --help | --version",
                   "   32  the input or the output is in use by another program or run",
                   "The guide: quorvel.txt, which comes with quorvel.exe."]:
        if wanted not in lines:
            problems.append(f"the terminal showed no line {wanted!r}")
    if "The manual: man quorvel." in lines:
        problems.append("the terminal showed the manual page's line")
    if errors != b"":
        problems.append(f"standard error got {errors!r}")
    return problems


def type_ctrl_c(terminal, _pid):
    os.write(terminal, CTRL_C)


def stop_and_interrupt(terminal, pid):
    """Stops the terminal as Ctrl-S does, so that the console takes nothing
    more, and interrupts the run at once, while it is most likely between
    two console writes.  Wine turns the terminal's flow control off, so it is
    turned on again first; Wine turns SIGINT into a Ctrl-C event."""
    attributes = termios.tcgetattr(terminal)
    attributes[0] |= termios.IXON
    termios.tcsetattr(terminal, termios.TCSANOW, attributes)
    os.write(terminal, CTRL_S)
    os.kill(pid, signal.SIGINT)


def interrupted_on_terminal(folder, dots_before, arguments=("big.txt", "big.uue"), interrupt=type_ctrl_c,
                            one_processor=False):
    """Runs a conversion on a new terminal that is read all along, interrupts
    it (Ctrl-C typed there) once the terminal has shown so many dots, and
    gives whether the run ended within 5 s of it, and its status."""
    pid, terminal = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        os.chdir(folder)
        if one_processor:
            os.sched_setaffinity(0, {min(os.sched_getaffinity(0))})
        os.execvp(COMMAND[0], COMMAND + list(arguments))
    dots = 0
    typed_at = None
    status = None
    while status is None and (typed_at is None or time.monotonic() - typed_at < INTERRUPT_ENDS_WITHIN):
        ready, _, _ = select.select([terminal], [], [], 0.01)
        if ready:
            try:
                dots += os.read(terminal, 65536).count(b".")
            except OSError:
                pass
        if typed_at is None and dots >= dots_before:
            interrupt(terminal, pid)
            typed_at = time.monotonic()
        ended, wait_status = os.waitpid(pid, os.WNOHANG)
        if ended:
            status = os.waitstatus_to_exitcode(wait_status)
    if status is None:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    os.close(terminal)
    return typed_at is not None, status


def interrupt_ends_the_run(folder):
    """Ctrl-C typed at the console while a large file converts and the console
    shows its dots ends the run within moments, with 255, whatever the console
    was doing: the output it was making is gone.  Ten runs, each interrupted
    after more dots; 20,000,000 lines of a grave accent, each recoding the
    line before it, show 1,250,000."""
    with open(os.path.join(folder, "big.txt"), "wb") as big:
        big.write(b"`\r" * 20_000_000)
    problems = []
    for run in range(INTERRUPTED_RUNS):
        typed, status = interrupted_on_terminal(folder, 100 + 1500 * run)
        if not typed:
            problems.append(f"run {run + 1}: ended before Ctrl-C, with status {status}")
        elif status is None:
            problems.append(f"run {run + 1}: still going {INTERRUPT_ENDS_WITHIN} s after Ctrl-C")
        elif status != 255:
            problems.append(f"run {run + 1}: status {status} instead of 255")
        if left_after_the_end(os.path.join(folder, "big.uue")):
            problems.append(f"run {run + 1}: the output made by the run was left")
            os.remove(os.path.join(folder, "big.uue"))
    return problems


def left_after_the_end(path):
    """Whether the file is still there a moment after the run has ended: Wine
    closes an ended process's handles, and so removes a file marked for it,
    just after the process itself is gone."""
    deadline = time.monotonic() + HANDLES_CLOSED_WITHIN
    while os.path.exists(path):
        if time.monotonic() > deadline:
            return True
        time.sleep(0.01)
    return False


def interrupt_ends_the_run_whose_last_word_waits(folder):
    """An interrupt that finds the console between two writes, with dots held
    back, writes them out as its last word; when the console never takes
    them (stopped here, or a paused window), the run still ends, with 255,
    the output it was making gone.  On one processor a batch's file holds its
    dots back, 4,096 at a time, so the console is mostly between writes; each
    of the 1,000,000 lines of the sample's first data line is recoded."""
    with open(os.path.join(EXAMPLES, "sample.txt"), "rb") as sample_text:
        begin, data_line = sample_text.read().split(b"\r")[:2]
    with open(os.path.join(folder, "long.txt"), "wb") as long_text:
        long_text.write(begin + b"\r" + (data_line + b"\r") * 1_000_000)
    problems = []
    for run in range(INTERRUPTED_RUNS):
        interrupted, status = interrupted_on_terminal(folder, 100 + 1500 * run, ["--each", "long.txt"],
                                                      stop_and_interrupt, one_processor=True)
        if not interrupted:
            problems.append(f"run {run + 1}: ended before the interrupt, with status {status}")
        elif status is None:
            problems.append(f"run {run + 1}: still going {INTERRUPT_ENDS_WITHIN} s after the interrupt")
        elif status != 255:
            problems.append(f"run {run + 1}: status {status} instead of 255")
        if left_after_the_end(os.path.join(folder, "long.uue")):
            problems.append(f"run {run + 1}: the output made by the run was left")
            os.remove(os.path.join(folder, "long.uue"))
    return problems


def main():
    cases = [names_in_their_script, single_run_unchanged, cut_sequences_carried_over,
             help_on_the_console, interrupt_ends_the_run, interrupt_ends_the_run_whose_last_word_waits]
    failed = False
    with tempfile.TemporaryDirectory() as work:
        for case in cases:
            folder = os.path.join(work, case.__name__)
            os.mkdir(folder)
            problems = case(folder)
            if problems:
                failed = True
                print(f"FAILED {case.__name__}: " + "; ".join(problems))
            else:
                print(f"ok     {case.__name__}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
