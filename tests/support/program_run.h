#pragma once

#include "support/bytes.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/types.h>
#endif

// Starting the real program, and any other command, and collecting its console
// and status: one launcher per system, program_run_posix.cpp and
// program_run_windows.cpp, for the program and the shells (shell_run.h).

namespace quorvel::testing {

#if defined(_WIN32)
using ResourceLimit = std::uint64_t;
#else
using ResourceLimit = rlim_t;

// The unprivileged user, for runs and entries that must not be root's.
inline constexpr uid_t NobodyId = 65534;
#endif

// How to start the real program: where, and under which limits.
struct RunOptions {
    // In UTF-8.
    std::string directory;
    // Limits and another user exist on POSIX only.
    std::optional<ResourceLimit> file_size_limit;
    std::optional<ResourceLimit> open_files_limit;
    // Run as an unprivileged user when the tests run as root, so that permission
    // bits are enforced.
    bool as_unprivileged_user = false;
    // Start with standard input and output closed; the console is then not seen.
    bool standard_streams_closed = false;
    // NAME=VALUE settings added to the program's environment.
    std::vector<std::string> environment;
    // Standard output appended to this file, as the shell's ">> file" does,
    // instead of collected; a full path.
    std::string console_file;
    // POSIX only: standard input and output this terminal (a full name), in a
    // session of its own, as a user's terminal gives them; nothing is collected.
    std::string terminal;
    // POSIX only: the console a pipe whose reader is gone before the run
    // starts; nothing is collected.
    bool console_reader_closed = false;
    // POSIX only: the console a pipe filled to the brim before the start,
    // which nobody reads before the end; nothing is collected.
    bool console_full = false;
    // Windows only: written on the command line after the quoted words, as it
    // is, for a program such as cmd that reads its command line by rules of
    // its own.
    std::string command_line_tail;
    // Linux only: the run may use one processor alone, the first of those the
    // tests may use, as under taskset -c 0.
    bool one_processor = false;
    // POSIX only: the run leads a process group of its own, as a terminal's
    // foreground job does, so that a signal sent to the group reaches it and
    // everything it starts at once, as Ctrl-C on a terminal does.
    bool own_process_group = false;
};

struct RunResult {
    bool exited = false;  // false: ended by a signal
    int status = -1;
    Bytes console;
    // What it wrote to standard error.
    Bytes errors;
};

#if defined(_WIN32)
struct StartedRun {
    std::intptr_t process = 0;  // a HANDLE; 0 when the program could not be started
    std::intptr_t console = 0;  // the reading end of the console's pipe
    std::intptr_t errors = 0;   // the reading end of standard error's pipe
};
#else
struct StartedRun {
    pid_t pid = -1;
    int console_descriptor = -1;
    int errors_descriptor = -1;
};
#endif

// The status of a POSIX run whose set-up or start failed in the child.
inline constexpr int ExecFailedStatus = 127;

// Starts a command: its first word the program's full name, the others its
// arguments, each passed on as it is.
StartedRun start_process(const std::vector<std::string>& command, const RunOptions& options = {});

// Waits for the end, having read all of the console and then standard error.
RunResult finish_program(const StartedRun& run);

#if !defined(_WIN32)
// Waits for the end without reading the console, which is then closed, and
// reads standard error.  A run still going after a minute, or after the time
// given, is taken as one that will never end, and is killed: none.
std::optional<RunResult> finish_without_reading(const StartedRun& run,
                                                std::chrono::milliseconds give_up_after = std::chrono::minutes(1));
// Waits for the end, and then reads the console and standard error, which
// must hold no more than a pipe does.  A run still going after a minute is
// taken as one that will never end, and is killed: none.
std::optional<RunResult> finish_within_a_minute(const StartedRun& run);
#endif

// The console's first bytes as they come, as many as the text has, or fewer
// when the console ends first; the rest is left for finish_program.
Bytes read_console_until(const StartedRun& run, const std::string& text);

// The real program, QUORVEL_BINARY, with these arguments (program_run.cpp).
StartedRun start_program(const std::vector<std::string>& arguments, const RunOptions& options = {});

// Whether the unprivileged user may read and run the program where it was
// built: not in a checkout under a folder only its owner may enter.  Under an
// emulator the emulator itself starts, and then cannot read the program, so
// a run's status alone does not tell.  Never on Windows, which has no such
// user for the tests.
bool unprivileged_user_reaches_program();

inline RunResult run_program(const std::vector<std::string>& arguments, const RunOptions& options = {})
{
    return finish_program(start_program(arguments, options));
}

}  // namespace quorvel::testing
