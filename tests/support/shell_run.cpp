#include "support/shell_run.h"

#include "support/program_run.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace quorvel::testing {

namespace {
// What a shell reports for a command ended by a signal: this plus its number.
constexpr int SignalStatusBase = 128;
}  // namespace

StartedShell start_shell(const std::filesystem::path& directory, const std::string& script)
{
    int console[2];
    if (::pipe(console) != 0) {
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(console[1], STDOUT_FILENO);
        ::close(console[0]);
        ::close(console[1]);
        std::signal(SIGINT, SIG_DFL);
        const std::string path = std::filesystem::path(QUORVEL_BINARY).parent_path().string() + ":" +
                                 (std::getenv("PATH") == nullptr ? "/usr/bin:/bin" : std::getenv("PATH"));
        if (::chdir(directory.c_str()) != 0 || ::setenv("Q", QUORVEL_BINARY, 1) != 0 ||
            ::setenv("PATH", path.c_str(), 1) != 0) {
            ::_exit(127);
        }
        ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(console[1]);
    return {pid, console[0]};
}

ShellResult finish_shell(const StartedShell& started)
{
    const RunResult run = finish_program(StartedRun{started.pid, started.console_descriptor});
    return {run.exited ? run.status : SignalStatusBase + run.status, run.console};
}

ShellResult shell(const std::filesystem::path& directory, const std::string& script)
{
    return finish_shell(start_shell(directory, script));
}

}  // namespace quorvel::testing
