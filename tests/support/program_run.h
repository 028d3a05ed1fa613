#pragma once

#include "support/bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/types.h>
#endif

// Starting the real program and collecting its console and status, one
// implementation per system: program_run_posix.cpp, program_run_windows.cpp.

namespace quorvel::testing {

#if defined(_WIN32)
using ResourceLimit = std::uint64_t;
#else
using ResourceLimit = rlim_t;
#endif

// How to start the real program: where, and under which limits.
struct RunOptions {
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
};
#else
struct StartedRun {
    pid_t pid = -1;
    int console_descriptor = -1;
    int errors_descriptor = -1;
};

// Everything a descriptor gives until its end; the descriptor is closed.
Bytes read_all(int descriptor);
#endif

inline constexpr int ExecFailedStatus = 127;

StartedRun start_program(const std::vector<std::string>& arguments, const RunOptions& options = {});
RunResult finish_program(const StartedRun& run);

inline RunResult run_program(const std::vector<std::string>& arguments, const RunOptions& options = {})
{
    return finish_program(start_program(arguments, options));
}

}  // namespace quorvel::testing
