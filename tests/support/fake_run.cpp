/*
 * Runs the whole program in-process against a FakeSystem and returns its status, with what the
 * console showed where that is recorded. Each entry point builds its console, turns its thread
 * choice into RunSettings if need be, and goes through run_on, which builds the streams and the
 * argument list.
 */
#include "support/fake_run.h"

#include "driver/file_conversion.h"
#include "driver/program.h"
#include "driver/user_streams.h"
#include "support/doubles.h"

#include <utility>

namespace quorvel::testing {

RunSettings settings_for(Threads threads)
{
    RunSettings settings;
    if (threads == Threads::AsTheRunDecides) {
        return settings;
    }
    // The threshold alone picks the thread: zero asks for the second one, and the largest value,
    // which no size exceeds, rules it out.
    settings.second_thread_above = threads == Threads::Two ? 0 : UINT64_MAX;
    settings.processors = Processors::Several;
    return settings;
}

namespace {

int run_on(FakeSystem& system, Console& console, std::vector<const char*> arguments, const RunSettings& settings)
{
    UserStreams streams(system, console);
    // Takes the place of argv[0], so a test lists only what a user would type after the program's
    // name.
    arguments.insert(arguments.begin(), "quorvel");
    return run_program(system, streams, {static_cast<int>(arguments.size()), arguments.data()}, settings);
}

}  // namespace

RunOfFake run_against(FakeSystem& system, std::vector<const char*> arguments, Threads threads)
{
    RecordingConsole console;
    system.console_to_watch = threads == Threads::One ? &console : nullptr;
    const int status = run_on(system, console, std::move(arguments), settings_for(threads));
    // The console is local and the system outlives it, so the pointer must not stay behind.
    system.console_to_watch = nullptr;
    return {status, console.shown()};
}

RunOfFake run_against(FakeSystem& system, std::vector<const char*> arguments, const RunSettings& settings)
{
    RecordingConsole console;
    const bool one_thread = settings.second_thread_above == UINT64_MAX;
    system.console_to_watch = one_thread ? &console : nullptr;
    const int status = run_on(system, console, std::move(arguments), settings);
    system.console_to_watch = nullptr;
    return {status, console.shown()};
}

int run_with_console_on_system(FakeSystem& system, std::vector<const char*> arguments, Threads threads)
{
    StandardOutput output(system);
    Console console(output);
    const int status = run_on(system, console, std::move(arguments), settings_for(threads));
    console.write_out();
    return status;
}

}  // namespace quorvel::testing
