#pragma once

#include "support/bytes.h"
#include "support/program_run.h"

#include <filesystem>
#include <string>

namespace quorvel::testing {

struct ShellResult {
    // The exit status, or 128 plus the signal that ended the shell.
    int status = -1;
    Bytes console;
    Bytes errors;
};

// Runs a line in the folder as a user would type it, started by the same
// launcher as the program.  On POSIX sh runs it, with $Q naming the program
// and the program's folder first on PATH, so that "quorvel" is it (for an
// emulated program, QUORVEL_SHELL_PROGRAM: a script that starts it through
// the emulator).  On Windows "cmd /s /c" runs it, which finds the program only
// where cmd looks and takes the line as it is, quotes and all, as typed at
// cmd's prompt.  What the line writes to standard output is the console.  The
// options' folder and environment are the shell's own; their other settings
// apply.
StartedRun start_shell(const std::filesystem::path& directory, const std::string& script, RunOptions options = {});
ShellResult finish_shell(const StartedRun& started);
ShellResult shell(const std::filesystem::path& directory, const std::string& script);

}  // namespace quorvel::testing
