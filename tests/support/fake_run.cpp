/*
 * Runs the whole program in-process against a FakeSystem and returns its status, with the console
 * either recorded or sent to the system's standard output. ThreadsForTheOutput overrides two
 * global settings for the length of one run and puts them back in its destructor. Both entry
 * points build it before the console and hand over to run_on.
 */
#include "support/fake_run.h"

#include "driver/file_conversion.h"
#include "driver/program.h"
#include "driver/user_streams.h"
#include "support/doubles.h"

#include <utility>

namespace quorvel::testing {

ThreadsForTheOutput::ThreadsForTheOutput(Threads threads)
    : threshold_before_(second_thread_above), processors_before_(run_processors)
{
    if (threads == Threads::AsTheRunDecides) {
        return;
    }
    second_thread_above = threads == Threads::Two ? 0 : UINT64_MAX;
    run_processors = Processors::Several;
}

ThreadsForTheOutput::~ThreadsForTheOutput()
{
    second_thread_above = threshold_before_;
    run_processors = processors_before_;
}

namespace {

int run_on(FakeSystem& system, Console& console, std::vector<const char*> arguments)
{
    UserStreams streams(system, console);
    // The name goes in before data() is taken, because insert may move the vector's storage.
    arguments.insert(arguments.begin(), "quorvel");
    return run_program(system, streams, {static_cast<int>(arguments.size()), arguments.data()});
}

}  // namespace

RunOfFake run_against(FakeSystem& system, std::vector<const char*> arguments, Threads threads)
{
    const ThreadsForTheOutput chosen(threads);
    RecordingConsole console;
    system.console_to_watch = threads == Threads::One ? &console : nullptr;
    const int status = run_on(system, console, std::move(arguments));
    // The console is a local that the system outlives, so the pointer must not stay behind.
    system.console_to_watch = nullptr;
    return {status, console.shown()};
}

int run_with_console_on_system(FakeSystem& system, std::vector<const char*> arguments, Threads threads)
{
    const ThreadsForTheOutput chosen(threads);
    StandardOutput output(system);
    Console console(output);
    const int status = run_on(system, console, std::move(arguments));
    console.write_out();
    return status;
}

}  // namespace quorvel::testing
