#pragma once

#include "driver/command_line.h"
#include "driver/run_settings.h"
#include "driver/user_streams.h"
#include "platform/platform.h"

#include <cstddef>

namespace quorvel {

// quorvel --each: converts each named file to its derived name, in the order
// given, in one run.  The whole batch is checked first, and refused with
// "access denied" before any file is touched, when two inputs would make one
// output, an output would replace another input, or an input is named twice.
// A file that fails is told and the batch goes on; the status is the first
// failure's number.  The list is made before the first file, each pattern
// searched once; a list that cannot grow is "not enough memory", before any
// file is touched.
struct BatchRequest {
    // The names of the command line, in the order typed, then those of the list.
    CommandLineNames names;
    // The list of names to read ("-": standard input), or null.
    const char* list = nullptr;
    // The list's names end in NUL rather than at line ends.
    bool null_names = false;
    // Each output takes its input's modification time.
    bool keep_date = false;
    // Each existing output is replaced whatever it holds.
    bool force = false;
    // Each file's bodies decoded (-d) under the names their begin lines give,
    // rather than converted: those names are the outputs, checked as a
    // conversion's are, before the first file.
    bool decode = false;
    // The run's settings: how the list grows, when a file is written on a
    // second thread.
    RunSettings& settings;
};
int convert_each(platform::System& system, UserStreams& streams, const BatchRequest& request);

}  // namespace quorvel
