#include "support/shell_run.h"

#include <cstdlib>

namespace quorvel::testing {

namespace {
// What a shell reports for a command ended by a signal: this plus its number.
constexpr int SignalStatusBase = 128;
}  // namespace

StartedRun start_shell(const std::filesystem::path& directory, const std::string& script, RunOptions options)
{
    options.directory = directory.u8string();
#if defined(_WIN32)
    // The shell the system names, as the C library's system() takes it.
    const char* const named = std::getenv("ComSpec");
    const std::string cmd = named == nullptr ? "C:\\Windows\\System32\\cmd.exe" : named;
    // "/s /c" and the line in quotes: cmd drops the first and the last quote
    // and runs what is between them as typed, quotes and all.
    options.command_line_tail = "\"" + script + "\"";
    return start_process({cmd, "/s", "/c"}, options);
#else
    const char* const path = std::getenv("PATH");
    options.environment = {std::string("Q=") + QUORVEL_SHELL_PROGRAM,
                           "PATH=" + std::filesystem::path(QUORVEL_SHELL_PROGRAM).parent_path().string() + ":" +
                               (path == nullptr ? "/usr/bin:/bin" : path)};
    return start_process({"/bin/sh", "-c", script}, options);
#endif
}

ShellResult finish_shell(const StartedRun& started)
{
    const RunResult run = finish_program(started);
    return {run.exited ? run.status : SignalStatusBase + run.status, run.console, run.errors};
}

ShellResult shell(const std::filesystem::path& directory, const std::string& script)
{
    return finish_shell(start_shell(directory, script));
}

}  // namespace quorvel::testing
