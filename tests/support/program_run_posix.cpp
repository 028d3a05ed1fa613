#include "support/program_run.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel::testing {

namespace {

constexpr uid_t NobodyId = 65534;
constexpr int HighestDescriptorToClose = 1024;

[[noreturn]] void exec_in_child(const std::vector<std::string>& arguments, const RunOptions& options,
                                int console_descriptor, int errors_descriptor)
{
    ::dup2(console_descriptor, STDOUT_FILENO);
    ::dup2(errors_descriptor, STDERR_FILENO);
    for (int descriptor = STDERR_FILENO + 1; descriptor < HighestDescriptorToClose; ++descriptor) {
        ::close(descriptor);
    }
    if (options.standard_streams_closed) {
        ::close(STDIN_FILENO);
        ::close(STDOUT_FILENO);
    }
    // The test runner may have SIGINT blocked or ignored; the program must start
    // with the ordinary disposition.
    std::signal(SIGINT, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) {
        ::_exit(ExecFailedStatus);
    }
    if (!options.console_file.empty()) {
        const int file = ::open(options.console_file.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
        if (file < 0 || ::dup2(file, STDOUT_FILENO) != STDOUT_FILENO) {
            ::_exit(ExecFailedStatus);
        }
        ::close(file);
    }
    if (options.as_unprivileged_user && ::geteuid() == 0) {
        if (::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0) {
            ::_exit(ExecFailedStatus);
        }
    }
    if (options.file_size_limit) {
        const rlimit limit{*options.file_size_limit, *options.file_size_limit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.open_files_limit) {
        const rlimit limit{*options.open_files_limit, *options.open_files_limit};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    for (const std::string& setting : options.environment) {
        ::putenv(const_cast<char*>(setting.c_str()));
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(QUORVEL_BINARY));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(QUORVEL_BINARY, argv.data());
    ::_exit(ExecFailedStatus);
}

}  // namespace

Bytes read_all(int descriptor)
{
    Bytes all;
    unsigned char block[4096];
    for (;;) {
        const ssize_t got = ::read(descriptor, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        all.insert(all.end(), block, block + got);
    }
    ::close(descriptor);
    return all;
}

StartedRun start_program(const std::vector<std::string>& arguments, const RunOptions& options)
{
    int console[2];
    int errors[2];
    if (::pipe(console) != 0) {
        return {};
    }
    if (::pipe(errors) != 0) {
        ::close(console[0]);
        ::close(console[1]);
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(console[0]);
        ::close(errors[0]);
        exec_in_child(arguments, options, console[1], errors[1]);
    }
    ::close(console[1]);
    ::close(errors[1]);
    return {pid, console[0], errors[0]};
}

RunResult finish_program(const StartedRun& run)
{
    RunResult result;
    if (run.pid < 0) {
        return result;
    }
    // Standard error carries a line or two at most: it is read after the console.
    result.console = read_all(run.console_descriptor);
    result.errors = read_all(run.errors_descriptor);
    int status = 0;
    while (::waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return result;
}

}  // namespace quorvel::testing
