/*
 * Sets up the platform, the console and the user's streams, runs the program on the prepared
 * arguments, and ends the process with the resulting status.
 */
#include "common/console.h"
#include "common/exit_status.h"
#include "common/user_words.h"
#include "driver/program.h"
#include "driver/user_streams.h"
#include "platform/platform.h"

int main(int argc, char** argv)
{
    using namespace quorvel;
    platform::System& system = platform::this_system();
    StandardOutput standard_output(system);
    Console console(standard_output);
    UserStreams streams(system, console);
    platform::Arguments arguments{};
    const platform::Outcome prepared = platform::prepare_process(argc, argv, exit_status::Interrupted, arguments);
    int status = exit_status::Converted;
    if (prepared.failed()) {
        const RunFailure failure = at_site(prepared, FailureSite::OpenInput);
        // run_program is skipped on this path, so the name told comes straight from argv, or is
        // ProgramName when no argument was given.
        streams.tell_failure(failure, argc > 1 ? argv[1] : ProgramName);
        status = failure.error;
    } else {
        status = run_program(system, streams, arguments, RunSettings{});
    }
    console.write_out();
    platform::exit_process(status);
}
