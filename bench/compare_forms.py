#!/usr/bin/env python3
"""Times two builds of Quorvel against each other on one text, after checking
their output: the chunk code's fastest form against its plain form.

Usage: compare_forms.py [--runner PROGRAM] [--target RATIO] [--form NAME] FAST PLAIN LARGE RUNS
FAST and PLAIN are the two programs, LARGE the folder of a text made by
make_uutool_text.py MEGABYTES; --runner starts both (an emulator); --target is
the most that FAST may take of PLAIN's time; --form names FAST's form.  The rounds alternate as in
compare.py, each program replacing the output it wrote the round before, then
each writing a new one, console on /dev/null.
"""

import argparse
import pathlib
import shutil

from compare import Comparison, Run, check, removing, timed, untouched


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runner")
    parser.add_argument("--target", type=float)
    parser.add_argument("--form", default="fastest")
    parser.add_argument("fast")
    parser.add_argument("plain")
    parser.add_argument("large", type=pathlib.Path)
    parser.add_argument("runs", type=int)
    arguments = parser.parse_args()
    runner = [arguments.runner] if arguments.runner else []
    large = arguments.large
    text, expected = large / "uutool-cr.txt", large / "expected.uue"
    fast = f"{arguments.form} form"
    programs = {fast: arguments.fast, "plain form": arguments.plain}
    replaced = {name: large / f"replaced-by-{name.replace(' ', '-')}.uue" for name in programs}
    new = {name: large / f"new-by-{name.replace(' ', '-')}.uue" for name in programs}
    for name, program in programs.items():
        check(runner + [program, str(text), str(new[name])], [new[name]], [expected])
        shutil.copyfile(expected, replaced[name])

    size = f"{text.stat().st_size:,}-byte UUTool text"
    replacing = Comparison(f"{size}, replacing the output, console on /dev/null", {
        name: Run(runner + [program, str(text), str(replaced[name])], timed, untouched)
        for name, program in programs.items()})
    writing_new = Comparison(f"{size}, a new output, console on /dev/null", {
        name: Run(runner + [program, str(text), str(new[name])], timed, removing(new[name]))
        for name, program in programs.items()})
    for _ in range(arguments.runs):
        replacing.run_round()
        writing_new.run_round()
    for path in list(replaced.values()) + list(new.values()):
        path.unlink(missing_ok=True)

    print(f"medians of {arguments.runs} alternated rounds (min..max); ratios of the medians")
    for comparison in replacing, writing_new:
        comparison.report()
        comparison.ratio(fast, "plain form", arguments.target)


if __name__ == "__main__":
    main()
