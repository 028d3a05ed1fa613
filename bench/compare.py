#!/usr/bin/env python3
"""Times Quorvel against dd, unix2dos and cp, after checking its output.

Usage: compare.py [--unix2dos PROGRAM] [--each] [--small-only] QUORVEL LARGE SMALL RUNS
LARGE holds the texts made by make_uutool_text.py MEGABYTES, SMALL the files
made by make_uutool_text.py --files.  --unix2dos names the unix2dos program
(without it the figures against unix2dos are left out); --each says that this
build of Quorvel converts many files in one run (without it those figures are
left out); --small-only leaves out every figure of the large text.  The
commands run in turn, RUNS rounds of all of them, so that a change in the
machine's load falls on every command alike; each figure is the median of the
rounds with the spread (min..max) that shows the noise, and each ratio the one
of the medians with the spread of the rounds' own ratios.  Before each run
its outputs are removed, unless the figure is of replacing an output, and they
are all removed at the end.  A command that replaces an output replaces its own,
the one it wrote the round before: emptying a file whose writing out to disk
another program's close has just started waits for that writing, and would
charge one program for the other's.
"""

import argparse
import collections
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import time

BLOCK_SIZE = 24576


def wait_timed(process, start):
    """Waits for the process; its wall time, and its user and system time."""
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"{process.args[0]} failed with status {process.returncode}")
    return wall, usage.ru_utime, usage.ru_stime


def timed(command):
    """The command with its standard output on /dev/null."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return wait_timed(process, start)


def timed_through_pipe(command):
    """The command with its standard output on a pipe that cat drains."""
    start = time.perf_counter()
    producer = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    consumer = subprocess.Popen(["cat"], stdin=producer.stdout, stdout=subprocess.DEVNULL)
    producer.stdout.close()
    figures = wait_timed(producer, start)
    consumer.wait()
    return (time.perf_counter() - start,) + figures[1:]


def removing(*paths):
    """A preparation that removes these output files, so that the run writes them anew."""
    def remove():
        for path in paths:
            path.unlink(missing_ok=True)
    return remove


def untouched():
    """A preparation that does nothing: an output of the run before stays, for this run to replace."""


def synced():
    """A preparation that leaves the outputs of the run before for this run to replace, once they are written
    out to disk: emptying a small file whose writing is under way waits for it, and a thousand such waits
    measure the disk and not the program."""
    os.sync()


# A command, how it is timed, and what is done before it, untimed.
Run = collections.namedtuple("Run", "command runner prepare")


def loop(program_line, files):
    """A shell loop that runs the program once for each file, as a user's script would."""
    script = f'for file in "$@"; do {program_line}; done'
    return ["bash", "-c", script, "loop"] + [str(file) for file in files]


def seconds(values):
    return f"{statistics.median(values):.3f} s ({min(values):.3f}..{max(values):.3f})"


class Comparison:
    def __init__(self, title, commands):
        self.title = title
        self.commands = commands  # name: Run
        self.times = {name: [] for name in commands}
        self.cpu = {name: [] for name in commands}

    def run_round(self):
        for name, run in self.commands.items():
            run.prepare()
            wall, user, system = run.runner(run.command)
            self.times[name].append(wall)
            self.cpu[name].append((user, system))

    def ratio(self, numerator, denominator, target=None, aim=None, note=""):
        top, bottom = self.times[numerator], self.times[denominator]
        value = statistics.median(top) / statistics.median(bottom)
        rounds = [a / b for a, b in zip(top, bottom)]
        verdicts = []
        if target is not None:
            verdicts.append(f"target at most {target}: {'met' if value <= target else 'NOT MET'}")
        if aim is not None:
            verdicts.append(f"aim {aim}: {'reached' if value <= aim else 'not reached'}")
        verdict = f"  {'; '.join(verdicts)}" if verdicts else ""
        print(f"  {numerator} / {denominator}: {value:.3f} (rounds {min(rounds):.3f}..{max(rounds):.3f}){verdict}{note}")

    def report(self):
        print(f"== {self.title}")
        for name in self.commands:
            user = statistics.median(u for u, _ in self.cpu[name])
            system = statistics.median(s for _, s in self.cpu[name])
            print(f"  {name:36} {seconds(self.times[name])}  user {user:.3f} s, system {system:.3f} s")


def check(command, outputs, expected):
    """Runs the command once and checks that it wrote each output as expected."""
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    for output, want in zip(outputs, expected):
        if output.read_bytes() != want.read_bytes():
            sys.exit(f"Quorvel's output {output} differs from the expected standard text {want}")
    size = sum(output.stat().st_size for output in outputs)
    print(f"output checked: {len(outputs):,} file(s), {size:,} bytes, the same as expected")


def names(paths):
    return [str(path) for path in paths]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--unix2dos")
    parser.add_argument("--each", action="store_true")
    parser.add_argument("--small-only", action="store_true")
    parser.add_argument("quorvel")
    parser.add_argument("large", type=pathlib.Path)
    parser.add_argument("small", type=pathlib.Path)
    parser.add_argument("runs", type=int)
    arguments = parser.parse_args()
    quorvel, large, small, unix2dos = arguments.quorvel, arguments.large, arguments.small, arguments.unix2dos
    cr_text, lf_text = large / "uutool-cr.txt", large / "uutool-lf.txt"
    out = large / "out.uue"
    small_files = sorted(small.glob("*.txt"))
    small_out = small / "out.uue"
    large_too = not arguments.small_only
    # The large output is left in place here for the first round to replace.
    convert = [quorvel, str(cr_text), str(out)]
    if large_too:
        check(convert, [out], [large / "expected.uue"])

    dd = ["dd", f"if={cr_text}", f"of={out}", f"bs={BLOCK_SIZE}"]
    text = f"{cr_text.stat().st_size:,}-byte UUTool text" if large_too else ""
    replaced = {way: (large / f"replaced-by-dd-{way}.uue", large / f"replaced-by-quorvel-{way}.uue")
                for way in ("null", "pipe")}
    for outputs in replaced.values() if large_too else ():
        for output in outputs:
            shutil.copyfile(large / "expected.uue", output)

    def replacing(way, runner):
        dd_output, quorvel_output = replaced[way]
        return {
            "dd bs=24576": Run(["dd", f"if={cr_text}", f"of={dd_output}", f"bs={BLOCK_SIZE}"], runner, untouched),
            "quorvel": Run([quorvel, str(cr_text), str(quorvel_output)], runner, untouched),
        }

    replacing_null = Comparison(f"{text}, replacing the output, console on /dev/null", replacing("null", timed))
    replacing_pipe = Comparison(f"{text}, replacing the output, console on a pipe that cat drains",
                                replacing("pipe", timed_through_pipe))
    new = removing(out)
    new_null = Comparison(f"{text}, a new output, console on /dev/null", {
        "dd bs=24576": Run(dd, timed, new),
        "dd bs=24576 to /dev/null (reading)": Run(["dd", f"if={cr_text}", "of=/dev/null", f"bs={BLOCK_SIZE}"],
                                                  timed, untouched),
        "quorvel": Run(convert, timed, new),
        "quorvel, no data lines (no dots)": Run([quorvel, str(large / "no-data-lines.txt"), str(out)], timed, new),
    })
    average = sum(file.stat().st_size for file in small_files) / len(small_files)
    some_files = f"{len(small_files):,} files of about {average:,.0f} bytes"
    new_small = removing(small_out)
    shell_loop = Comparison(f"{some_files}, one process each, in a shell loop", {
        "loop of dd bs=24576": Run(loop(f'dd if="$file" of={small_out} bs={BLOCK_SIZE} 2>/dev/null', small_files),
                                   timed, new_small),
        "loop of quorvel": Run(loop(f'"{quorvel}" "$file" {small_out} >/dev/null', small_files), timed, new_small),
    })
    comparisons = [replacing_null, replacing_pipe, new_null, shell_loop] if large_too else [shell_loop]

    copies = small / "copies"
    # Each program's own outputs to replace, made in the first round: the
    # inputs copied into a folder of their own, since --each writes beside them.
    replacing_inputs = small / "replacing"
    replaced_lf = small / "replaced-lf"
    replaced_copies = small / "replaced-copies"
    if arguments.each:
        each = [quorvel, "--each"] + names(small_files)
        each_out = [file.with_suffix(".uue") for file in small_files]
        check(each, each_out, [small / "expected" / output.name for output in each_out])
        commands = {"quorvel --each": Run(each, timed, removing(*each_out))}
        if unix2dos:
            lf_files = [small / "lf" / file.name for file in small_files]
            lf_out = [file.with_suffix(".uue") for file in lf_files]
            pairs = [str(path) for pair in zip(lf_files, lf_out) for path in pair]
            commands["unix2dos -q -n, in pairs"] = Run([unix2dos, "-q", "-n"] + pairs, timed, removing(*lf_out))
        copies.mkdir(exist_ok=True)
        commands["cp into a folder"] = Run(["cp"] + names(small_files) + [str(copies)], timed,
                                           removing(*(copies / file.name for file in small_files)))
        one_process = Comparison(f"the same {some_files}, all in one process, each to a new output", commands)
        comparisons.append(one_process)

        replacing_inputs.mkdir(exist_ok=True)
        own_inputs = [replacing_inputs / file.name for file in small_files]
        for file, own in zip(small_files, own_inputs):
            shutil.copyfile(file, own)
        each_replacing = [quorvel, "--each"] + names(own_inputs)
        own_out = [file.with_suffix(".uue") for file in own_inputs]
        check(each_replacing, own_out, [small / "expected" / output.name for output in own_out])
        commands = {"quorvel --each": Run(each_replacing, timed, synced)}
        if unix2dos:
            replaced_lf.mkdir(exist_ok=True)
            lf_replaced = [replaced_lf / file.with_suffix(".uue").name for file in small_files]
            pairs = [str(path) for pair in zip(lf_files, lf_replaced) for path in pair]
            subprocess.run([unix2dos, "-q", "-n"] + pairs, check=True)
            commands["unix2dos -q -n, in pairs"] = Run([unix2dos, "-q", "-n"] + pairs, timed, synced)
        replaced_copies.mkdir(exist_ok=True)
        cp_replacing = ["cp", "-f"] + names(small_files) + [str(replaced_copies)]
        subprocess.run(cp_replacing, check=True)
        commands["cp -f into a folder"] = Run(cp_replacing, timed, synced)
        replacing_small = Comparison(f"the same {some_files}, all in one process, each replacing its own outputs "
                                     "of the round before", commands)
        comparisons.append(replacing_small)
    if unix2dos and large_too:
        lf = Comparison("unix2dos -n on the same text with LF line ends", {
            "unix2dos -n": Run([unix2dos, "-q", "-n", str(lf_text), str(out)], timed, new),
            "quorvel": Run(convert, timed, new),
        })
        comparisons.append(lf)

    for _ in range(arguments.runs):
        for comparison in comparisons:
            comparison.run_round()
    for comparison in comparisons:
        for run in comparison.commands.values():
            run.prepare()
    for outputs in replaced.values() if large_too else ():
        for output in outputs:
            output.unlink()
    if copies.exists():
        copies.rmdir()
    for folder in (replacing_inputs, replaced_lf, replaced_copies):
        if folder.exists():
            shutil.rmtree(folder)

    print(f"medians of {arguments.runs} alternated rounds (min..max); ratios of the medians")
    if large_too:
        replacing_null.report()
        replacing_null.ratio("quorvel", "dd bs=24576", 1.0, 0.9)
        replacing_pipe.report()
        replacing_pipe.ratio("quorvel", "dd bs=24576", 1.05, 0.95)
        new_null.report()
        new_null.ratio("quorvel", "dd bs=24576", 1.1, 1.0)
        new_null.ratio("quorvel, no data lines (no dots)", "dd bs=24576", note="  (not a target)")
        new_null.ratio("dd bs=24576 to /dev/null (reading)", "dd bs=24576",
                       note="  (not a target: the reading alone)")
    shell_loop.report()
    shell_loop.ratio("loop of quorvel", "loop of dd bs=24576", 0.8)
    if arguments.each:
        one_process.report()
        if unix2dos:
            one_process.ratio("quorvel --each", "unix2dos -q -n, in pairs", 0.5)
        one_process.ratio("quorvel --each", "cp into a folder", aim=1.0)
        replacing_small.report()
        if unix2dos:
            replacing_small.ratio("quorvel --each", "unix2dos -q -n, in pairs", 0.5)
        replacing_small.ratio("quorvel --each", "cp -f into a folder", aim=1.0)
    if unix2dos and large_too:
        lf.report()
        lf.ratio("quorvel", "unix2dos -n", 0.15)


if __name__ == "__main__":
    main()
