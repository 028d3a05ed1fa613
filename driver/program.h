#pragma once

#include "driver/run_settings.h"
#include "driver/user_streams.h"
#include "platform/platform.h"

namespace quorvel {

// The whole run: usage, help or banner, the files, the status.  Everything
// the user sees goes to the streams; the caller ends the process.  The
// settings are the run's own from here on: main gives the program's.
int run_program(platform::System& system, UserStreams& streams, const platform::Arguments& arguments,
                RunSettings settings);

}  // namespace quorvel
