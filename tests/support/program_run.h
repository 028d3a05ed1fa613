#pragma once

#include "support/bytes.h"

#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace quorvel::testing {

// How to start the real program: where, and under which limits.
struct RunOptions {
    std::string directory;
    std::optional<rlim_t> file_size_limit;
    std::optional<rlim_t> open_files_limit;
    // Run as an unprivileged user when the tests run as root, so that permission
    // bits are enforced.
    bool as_unprivileged_user = false;
    // Start with standard input and output closed; the console is then not seen.
    bool standard_streams_closed = false;
    // NAME=VALUE settings added to the program's environment.
    std::vector<std::string> environment;
};

struct RunResult {
    bool exited = false;  // false: ended by a signal
    int status = -1;
    Bytes console;
};

struct StartedRun {
    pid_t pid = -1;
    int console_descriptor = -1;
};

inline constexpr int ExecFailedStatus = 127;

StartedRun start_program(const std::vector<std::string>& arguments, const RunOptions& options = {});
RunResult finish_program(const StartedRun& run);

inline RunResult run_program(const std::vector<std::string>& arguments, const RunOptions& options = {})
{
    return finish_program(start_program(arguments, options));
}

}  // namespace quorvel::testing
