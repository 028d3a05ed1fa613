#!/usr/bin/env bash
# quorvel.exe run under Wine from a Unix shell that sends its standard output or
# error into a file of the run.  Wine then hands the program a handle made from
# the shell's Unix descriptor, which Windows' ordinary look at a file refuses:
# the console must still be kept out of that file, and the input kept whole.
# Each row runs in a folder of its own holding in.txt (the sample UUTool text),
# then compares files of the folder with the bytes they must hold.
# Usage: wine_shell_test.sh EXAMPLES VERSION RUNNER... PROGRAM (full paths)
# where RUNNER... runs a Windows program (the build's Wine wrapper).
set -uo pipefail
examples=$1
version=$2
shift 2
program=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expected=$work/expected
mkdir "$expected"
cp "$examples/sample.txt" "$expected/text"
cp "$examples/sample.uue" "$expected/uucode"
# What the console shows for the sample: the banner, its line end, one dot.
printf 'Quorvel %s  --  UUTool to uucode converter\r\n\n.\r\n' "$version" >"$expected/console"
: >"$expected/nothing"

quorvel() { "${program[@]}" "$@"; }
# Pipelines, whose bars the rows below cannot hold: the status is the
# program's (pipefail; head's is 0).
output_into_a_closed_pipe() { quorvel big.txt - 2>errors | head -c 50 >/dev/null; }
console_into_a_closed_pipe() { quorvel in.txt out.uue 2>errors | head -c 1 >/dev/null; }

# name | status | the shell's command | file=expected ... (the expected bytes
# by name: text, uucode, console, nothing)
rows=(
    "OutputSentIntoTheDerivedOutput|0|quorvel in.txt > in.uue|in.uue=uucode in.txt=text"
    "OutputSentIntoTheNamedOutput|0|quorvel in.txt out.uue > out.uue|out.uue=uucode in.txt=text"
    "OutputAppendedToTheInput|0|quorvel in.txt out.uue >> in.txt|in.txt=text out.uue=uucode"
    "OutputAppendedToTheInputOfABatch|0|quorvel --each in.txt >> in.txt|in.txt=text in.uue=uucode"
    "OutputSentIntoTheOutputOfABatch|0|quorvel --each in.txt > in.uue|in.uue=uucode in.txt=text"
    "OutputSentIntoTheOutputOfAFolderOfABatch|5|mkdir dir && quorvel --each in.txt dir > dir.uue|dir.uue=nothing in.uue=uucode in.txt=text"
    "ErrorAppendedToTheInputOfARefusedRun|5|quorvel in.txt in.txt 2>> in.txt > console|in.txt=text"
    "ErrorAppendedToTheInputOfAFailingBatch|2|quorvel --each in.txt missing.txt 2>> in.txt > console|in.txt=text in.uue=uucode"
    "OutputSentIntoAnotherFileShowsTheConsole|0|quorvel in.txt out.uue > console 2> errors|console=console out.uue=uucode errors=nothing in.txt=text"
    "DashIsAFilter|0|quorvel - < in.txt > out.uue 2> errors|out.uue=uucode errors=nothing in.txt=text"
    "DashReadsStandardInput|0|quorvel - out.uue < in.txt > console|out.uue=uucode console=console in.txt=text"
    "DashAsTheOutputIsTheInput|5|quorvel in.txt - >> in.txt|in.txt=text"
    # The output's reader gone first: a quiet end with a status of its own;
    # only the console's gone: the conversion ends whole, with its own.
    "OutputIntoAClosedPipe|109|head -c 3000000 /dev/zero > big.txt && output_into_a_closed_pipe|errors=nothing in.txt=text"
    "ConsoleIntoAClosedPipe|0|console_into_a_closed_pipe|out.uue=uucode errors=nothing in.txt=text"
)

failed=0
for row in "${rows[@]}"; do
    IFS='|' read -r name status command checks <<<"$row"
    folder=$work/$name
    mkdir "$folder"
    cp "$examples/sample.txt" "$folder/in.txt"
    (cd "$folder" && eval "$command")
    got=$?
    problems=""
    if [ "$got" != "$status" ]; then
        problems+=" status $got instead of $status;"
    fi
    for check in $checks; do
        file=${check%%=*}
        if ! cmp -s "$folder/$file" "$expected/${check#*=}"; then
            problems+=" $file does not hold the expected ${check#*=};"
        fi
    done
    if [ -n "$problems" ]; then
        echo "FAILED $name ($command):$problems"
        failed=1
    else
        echo "ok     $name"
    fi
done
exit "$failed"
