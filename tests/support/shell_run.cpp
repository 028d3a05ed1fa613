#include "support/shell_run.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel::testing {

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
    ShellResult result;
    unsigned char block[4096];
    for (;;) {
        const ssize_t got = ::read(started.console_descriptor, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        result.console.insert(result.console.end(), block, block + got);
    }
    ::close(started.console_descriptor);
    int status = 0;
    while (::waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

ShellResult shell(const std::filesystem::path& directory, const std::string& script)
{
    return finish_shell(start_shell(directory, script));
}

}  // namespace quorvel::testing
