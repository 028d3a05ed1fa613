#pragma once

// The program as main runs it, in-process against the stand-in for the system
// (fake_system.h), with the output written on the thread a test chooses.

#include "driver/run_settings.h"
#include "support/doubles.h"
#include "support/fake_system.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace quorvel::testing {

// Whether the output is written on the first thread or on a second one; the
// same run must end the same either way.  AsTheRunDecides leaves the choice
// to the run: by the input's size and the processors it may use.
enum class Threads { One, Two, AsTheRunDecides };

inline void PrintTo(Threads threads, std::ostream* out)
{
    *out << (threads == Threads::One ? "one thread" : threads == Threads::Two ? "two threads" : "as the run decides");
}

// The run's settings that choose which, whatever processors the machine
// gives the tests; the program's own for AsTheRunDecides.
RunSettings settings_for(Threads threads);

struct RunOfFake {
    int status;
    Bytes console;
};

// The program against the stand-in, its console recorded.  What the console
// had written out at each call is noted only on one thread: on two, the
// moments of the console's writes are the pace's.
RunOfFake run_against(FakeSystem& system, std::vector<const char*> arguments, Threads threads = Threads::One);
// The same with the run's settings the test gives; the console is noted at
// each call when they write on one thread.
RunOfFake run_against(FakeSystem& system, std::vector<const char*> arguments, const RunSettings& settings);

// The same with the console on the stand-in's standard output, where each of
// its writes is noted with the calls made before it; what is still held at the
// end goes out then, as main writes it out.  The status.
int run_with_console_on_system(FakeSystem& system, std::vector<const char*> arguments, Threads threads);

}  // namespace quorvel::testing
