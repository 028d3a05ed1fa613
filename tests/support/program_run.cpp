#include "support/program_run.h"

#include "support/emulated_program.h"

// The one place, beside the shells', that names the program under test: the
// launchers start whatever they are given.

namespace quorvel::testing {

StartedRun start_program(const std::vector<std::string>& arguments, const RunOptions& options)
{
    std::vector<std::string> command{QUORVEL_BINARY};
    if (EmulatedProgram) {
        command.insert(command.begin(), QUORVEL_EMULATOR);
    }
    command.insert(command.end(), arguments.begin(), arguments.end());
    return start_process(command, options);
}

bool unprivileged_user_reaches_program()
{
#if defined(_WIN32)
    // No other user to run as.
    return false;
#else
    RunOptions unprivileged;
    unprivileged.as_unprivileged_user = true;
    const RunResult result = finish_program(
        start_process({"/bin/sh", "-c", "test -r \"$0\" && test -x \"$0\"", QUORVEL_BINARY}, unprivileged));
    return result.exited && result.status == 0;
#endif
}

}  // namespace quorvel::testing
