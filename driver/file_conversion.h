#pragma once

#include "driver/earlier_outputs.h"
#include "driver/run_failure.h"
#include "driver/run_settings.h"
#include "driver/user_streams.h"
#include "platform/platform.h"

#include <cstdint>
#include <optional>

namespace quorvel {

// Whether both ends of a file's run are files, which neither wait nor need
// the console out first.
[[nodiscard]] bool between_files(const platform::FileFacts& input, const platform::FileFacts& output);

// Whether the output is written on a second thread: only between two files
// (a pipe or a device may wait, and the console must be out before that),
// only for an input that is worth the thread's start, and only when the run
// may use another processor for it.  A conversion's and a decoding's alike.
[[nodiscard]] bool on_second_thread(const platform::FileFacts& input, const platform::FileFacts& output,
                                    RunSettings& settings);

// Whatever the console holds goes out if Ctrl-C ends the run meanwhile.  Only
// once standard output is known not to be a file being converted.
class ShownOnInterrupt {
public:
    explicit ShownOnInterrupt(Console& console);
    ShownOnInterrupt(const ShownOnInterrupt&) = delete;
    ShownOnInterrupt& operator=(const ShownOnInterrupt&) = delete;
    ShownOnInterrupt(ShownOnInterrupt&&) = delete;
    ShownOnInterrupt& operator=(ShownOnInterrupt&&) = delete;
    ~ShownOnInterrupt();
};

// One file to convert, as the command line names it.
struct FileJob {
    const char* input_name = nullptr;
    // Null: derived from the input's name.
    const char* output_name = nullptr;
    // One of a batch, whose files were all compared with standard output
    // before the first, and which holds the console for Ctrl-C.  A small file
    // between two files then shows its line at its end rather than before each
    // call: nothing waits meanwhile.
    bool in_batch = false;
    // The output's place as the caller looked at it, which stands for the
    // first look at it (a batch looks at every output before its first file),
    // and which the output takes over; none: looked at when the output is
    // opened.
    std::optional<platform::OutputPlace> found{};
    // In a batch, the files its earlier files wrote; null: none.
    EarlierOutputs* earlier = nullptr;
    // The output takes the input's modification time (-k).
    bool keep_date = false;
    // An existing output is replaced whatever it holds (-f).
    bool force = false;
    // Standard input is the input, standard output the output ("-"); the
    // names are then what the user is told.
    bool from_standard_input = false;
    bool to_standard_output = false;
};

// How a file's conversion went, and what its caller, who ends the file's
// console line, tells after it.
struct FileResult {
    RunFailure failure;
    // Converted, but no line of it began a uuencode body.
    bool without_header = false;
};

// The line on standard error after a file converted without a header: the
// user meant a UUTool text, and most likely named another file.
void tell_if_without_header(UserStreams& streams, const FileResult& result, const char* input_name);

// Converts the input into the output with every rule of a run: the input only
// read, the output never the input under any name, the console silent when
// it is one of the files.  A failure is told on the user's streams, and what
// is open is closed, before it is returned.  The settings say when the output
// is written on a second thread.  The output takes the job's found place.
FileResult convert_file(platform::System& system, UserStreams& streams, FileJob& job, RunSettings& settings);

}  // namespace quorvel
