#pragma once

#include "driver/user_streams.h"
#include "platform/platform.h"

namespace quorvel {

// quorvel --each: converts each named file to its derived name, in the order
// given, in one run.  The whole batch is checked first, and refused with
// "access denied" before any file is touched, when two inputs would make one
// output, an output would replace another input, or an input is named twice.
// A file that fails is told and the batch goes on; the status is the first
// failure's number.
int convert_each(platform::System& system, UserStreams& streams, int count, const char* const* names);

}  // namespace quorvel
