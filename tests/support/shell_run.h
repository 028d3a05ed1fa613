#pragma once

#include "support/bytes.h"

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace quorvel::testing {

struct ShellResult {
    // The exit status, or 128 plus the signal that ended the shell.
    int status = -1;
    Bytes console;
};

struct StartedShell {
    pid_t pid = -1;
    int console_descriptor = -1;
};

// Runs a line of sh in the folder as a user would type it, with $Q naming the
// program and the program's folder first on PATH, so that "quorvel" is it.
// What the line writes to standard output is the console.
StartedShell start_shell(const std::filesystem::path& directory, const std::string& script);
ShellResult finish_shell(const StartedShell& started);
ShellResult shell(const std::filesystem::path& directory, const std::string& script);

}  // namespace quorvel::testing
