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

}  // namespace quorvel::testing
