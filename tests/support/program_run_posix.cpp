/*
 * Runs a command as a child process on POSIX, its console and standard error on two pipes.
 * start_process makes the pipes and forks; the child sets itself up in exec_in_child and becomes
 * the command, while the parent keeps the reading ends in a StartedRun. One of the three finish
 * functions then reaps that child and closes the descriptors, so a run is finished once. They
 * differ in when, and whether, the console is read.
 */
#include "support/program_run.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quorvel::testing {

namespace {

constexpr int HighestDescriptorToClose = 1024;

// Makes the terminal the standard input and output, in a session of its own
// whose controlling terminal it becomes.
bool take_terminal(const std::string& terminal)
{
    // Fails for the leader of a process group, so a run that also sets own_process_group ends with
    // ExecFailedStatus.
    if (::setsid() < 0) {
        return false;
    }
    // Opened after setsid and without O_NOCTTY: on Linux, a session leader with no controlling
    // terminal gets the one it opens.
    const int side = ::open(terminal.c_str(), O_RDWR);
    if (side < 0 || ::dup2(side, STDIN_FILENO) < 0 || ::dup2(side, STDOUT_FILENO) < 0) {
        return false;
    }
    ::close(side);
    return true;
}

// Leaves the process the first processor of its set alone.
bool keep_one_processor()
{
#if defined(CPU_SET)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return false;
    }
    // With processors 2 and 3 allowed, the set becomes 2 alone.
    for (std::size_t processor = 0; processor < std::size_t{CPU_SETSIZE}; ++processor) {
        if (CPU_ISSET(processor, &allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(processor, &one);
            return ::sched_setaffinity(0, sizeof one, &one) == 0;
        }
    }
#endif
    return false;
}

// Never returns: it ends in execv or in _exit, which, unlike exit, neither flushes the stdio
// buffers copied from the test process nor runs its exit handlers.
[[noreturn]] void exec_in_child(const std::vector<std::string>& command, const RunOptions& options,
                                int console_descriptor, int errors_descriptor)
{
    ::dup2(console_descriptor, STDOUT_FILENO);
    ::dup2(errors_descriptor, STDERR_FILENO);
    // The pipes' original descriptors go too, so closing or replacing standard output below gives
    // up the child's hold on the console pipe.
    for (int descriptor = STDERR_FILENO + 1; descriptor < HighestDescriptorToClose; ++descriptor) {
        ::close(descriptor);
    }
    if (options.standard_streams_closed) {
        ::close(STDIN_FILENO);
        ::close(STDOUT_FILENO);
    }
    // The test runner may have SIGINT, SIGTERM, SIGHUP or SIGPIPE blocked or
    // ignored; the program must start with the ordinary dispositions.
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        // execv resets caught signals by itself, but leaves ignored ones ignored.
        std::signal(signal_number, SIG_DFL);
    }
    // The mask of blocked signals survives execv as well.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Relative names in the steps below count from this directory. It is entered before the change
    // of user, so the unprivileged user need not be allowed in.
    if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) {
        ::_exit(ExecFailedStatus);
    }
    if (!options.console_file.empty()) {
        // Opened with the rights of the tests' own user, before any change of user. Once it
        // replaces the pipe, the parent reads an empty console.
        const int file = ::open(options.console_file.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
        if (file < 0 || ::dup2(file, STDOUT_FILENO) != STDOUT_FILENO) {
            ::_exit(ExecFailedStatus);
        }
        ::close(file);
    }
    if (options.own_process_group && ::setpgid(0, 0) != 0) {
        ::_exit(ExecFailedStatus);
    }
    if (!options.terminal.empty() && !take_terminal(options.terminal)) {
        ::_exit(ExecFailedStatus);
    }
    if (options.as_unprivileged_user && ::geteuid() == 0) {
        // The group goes first: after setuid the process no longer has the right to change it.
        if (::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0) {
            ::_exit(ExecFailedStatus);
        }
    }
    if (options.file_size_limit) {
        const rlimit limit{*options.file_size_limit, *options.file_size_limit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.one_processor && !keep_one_processor()) {
        ::_exit(ExecFailedStatus);
    }
    // Set after the opens above, which a low limit could make fail: with 3, only descriptors 0 to
    // 2 can be had.
    if (options.open_files_limit) {
        const rlimit limit{*options.open_files_limit, *options.open_files_limit};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    // putenv keeps the pointer and makes no copy; the strings belong to options, which outlives
    // the call to execv.
    for (const std::string& setting : options.environment) {
        ::putenv(const_cast<char*>(setting.c_str()));
    }
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    // execv needs the closing null, and it searches no PATH, so the first word must be a path.
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(ExecFailedStatus);
}

// Everything a descriptor gives until its end; the descriptor is closed.
Bytes read_all(int descriptor)
{
    Bytes all;
    if (descriptor < 0) {
        return all;
    }
    unsigned char block[4096];
    for (;;) {
        const ssize_t got = ::read(descriptor, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero comes once every writing end is closed. An error other than EINTR is taken as the
        // end too, keeping what came before.
        if (got <= 0) {
            break;
        }
        all.insert(all.end(), block, block + got);
    }
    ::close(descriptor);
    return all;
}

// Fills the pipe through its writing end until it takes no more.
void fill_pipe(int writer)
{
    // The child's standard output shares these flags, so they are put back at the end; otherwise
    // the program's writes would fail at once instead of blocking.
    const int flags = ::fcntl(writer, F_GETFL);
    (void)::fcntl(writer, F_SETFL, flags | O_NONBLOCK);
    const std::vector<unsigned char> page(4096, 'x');
    // On Linux a non-blocking write of 4,096 bytes goes in whole or not at all, so single bytes
    // fill what room is left.
    for (std::size_t size : {page.size(), std::size_t{1}}) {
        while (::write(writer, page.data(), size) > 0) {
        }
    }
    (void)::fcntl(writer, F_SETFL, flags);
}

// An exit with 3 gives exited and status 3; an end by SIGKILL gives not exited and status 9.
RunResult result_of(int status)
{
    RunResult result;
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return result;
}

}  // namespace

// If a pipe cannot be made, pid stays -1, which the finish functions check. The parent closes its
// writing ends after the fork, or read_all would never see an end.
StartedRun start_process(const std::vector<std::string>& command, const RunOptions& options)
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
    // Done while the reading end is open: without a reader, the write would raise SIGPIPE.
    if (options.console_full) {
        fill_pipe(console[1]);
    }
    // Closed before the start, so that not even the program's first write
    // finds a reader.
    if (options.console_reader_closed) {
        ::close(console[0]);
        console[0] = -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (console[0] >= 0) {
            ::close(console[0]);
        }
        ::close(errors[0]);
        exec_in_child(command, options, console[1], errors[1]);
    }
    // Here too, so that the group is there before the parent signals it; one
    // of the two calls fails once the other has made it, and need not succeed.
    if (pid > 0 && options.own_process_group) {
        (void)::setpgid(pid, pid);
    }
    ::close(console[1]);
    ::close(errors[1]);
    return {pid, console[0], errors[0]};
}

Bytes read_console_until(const StartedRun& run, const std::string& text)
{
    // Only the text's length counts; its letters are not compared.
    Bytes shown(text.size());
    std::size_t got = 0;
    while (got < shown.size()) {
        const ssize_t count = ::read(run.console_descriptor, shown.data() + got, shown.size() - got);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        got += static_cast<std::size_t>(count);
    }
    shown.resize(got);
    return shown;
}

// Reads before it waits: a program with more to write than the pipe holds would otherwise block
// and never end.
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
    const RunResult ended = result_of(status);
    result.exited = ended.exited;
    result.status = ended.status;
    return result;
}

namespace {

// Whether the run ended before the time given; if not, it is killed.
bool ended_within(const StartedRun& run, std::chrono::milliseconds give_up_after, int& status)
{
    const auto give_up = std::chrono::steady_clock::now() + give_up_after;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < give_up) {
        // WNOHANG gives 0 while the run goes on, hence the short sleeps.
        ended = ::waitpid(run.pid, &status, WNOHANG) == run.pid;
        if (!ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (!ended) {
        ::kill(run.pid, SIGKILL);
        ::waitpid(run.pid, nullptr, 0);
    }
    return ended;
}

}  // namespace

std::optional<RunResult> finish_without_reading(const StartedRun& run, std::chrono::milliseconds give_up_after)
{
    if (run.pid < 0) {
        return std::nullopt;
    }
    int status = 0;
    const bool ended = ended_within(run, give_up_after, status);
    // Kept open until the run is over, so a program that fills the pipe blocks and does not meet
    // SIGPIPE.
    if (run.console_descriptor >= 0) {
        ::close(run.console_descriptor);
    }
    // Read for a killed run too, since read_all also closes the descriptor.
    const Bytes errors = read_all(run.errors_descriptor);
    if (!ended) {
        return std::nullopt;
    }
    RunResult result = result_of(status);
    result.errors = errors;
    return result;
}

std::optional<RunResult> finish_within_a_minute(const StartedRun& run)
{
    if (run.pid < 0) {
        return std::nullopt;
    }
    int status = 0;
    const bool ended = ended_within(run, std::chrono::minutes(1), status);
    // The pipes still hold what was written after the writer has gone.
    const Bytes console = read_all(run.console_descriptor);
    const Bytes errors = read_all(run.errors_descriptor);
    if (!ended) {
        return std::nullopt;
    }
    RunResult result = result_of(status);
    result.console = console;
    result.errors = errors;
    return result;
}

}  // namespace quorvel::testing
