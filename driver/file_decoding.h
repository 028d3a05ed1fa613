#pragma once

#include "driver/earlier_outputs.h"
#include "driver/run_failure.h"
#include "driver/run_settings.h"
#include "driver/user_streams.h"
#include "platform/platform.h"

#include <cstddef>

namespace quorvel {

// The names a batch checked a text's bodies under, in the text's order, before
// its first file: a body under any other name was never checked against the
// batch's other files, and is not decoded.
class ApprovedBodies {
public:
    // Whether the body-th body of the text (from 0) may make the file named.
    [[nodiscard]] virtual bool approves(std::size_t body, const char* name) const = 0;

protected:
    ApprovedBodies() = default;
    ~ApprovedBodies() = default;
    ApprovedBodies(const ApprovedBodies&) = default;
    ApprovedBodies& operator=(const ApprovedBodies&) = default;
    ApprovedBodies(ApprovedBodies&&) = default;
    ApprovedBodies& operator=(ApprovedBodies&&) = default;
};

// One text to decode, as the command line names it.
struct DecodeJob {
    const char* input_name = nullptr;
    // The one file every body would go to; null: each body to the name its
    // begin line gives, in the input's folder.
    const char* output_name = nullptr;
    // Each decoded file takes the input's modification time (-k).
    bool keep_date = false;
    // An existing file that holds bytes is replaced (-f).
    bool force = false;
    // Standard input is the input, standard output the output ("-"); the
    // names are then what the user is told.
    bool from_standard_input = false;
    bool to_standard_output = false;
    // One of a batch, whose names were all looked at before its first file,
    // and which holds the console for Ctrl-C.
    bool in_batch = false;
    // In a batch, the names its bodies were checked under; null: none.
    const ApprovedBodies* approved = nullptr;
    // In a batch, the files its earlier files wrote; null: none.
    EarlierOutputs* earlier = nullptr;
};

// Where the names of a text's bodies go, for a batch to check them before its
// first file.
class DecodedNames {
public:
    // The file a body would be decoded into: its begin line's name in the
    // input's folder.  False: no room for more.
    virtual bool take(const char* name, std::size_t size) = 0;

protected:
    DecodedNames() = default;
    ~DecodedNames() = default;
    DecodedNames(const DecodedNames&) = default;
    DecodedNames& operator=(const DecodedNames&) = default;
    DecodedNames(DecodedNames&&) = default;
    DecodedNames& operator=(DecodedNames&&) = default;
};

enum class NamesFound {
    // Every name the text gives, if any.
    All,
    // The names found no room.
    NoRoom,
    // The text is no regular file (a pipe, a terminal, a device): what it
    // holds can be read only once, so it is not read for its names.
    ReadOnce,
};

// Reads the text through, writing nothing and showing nothing, and hands over
// the names its bodies would be decoded into, in order; a name that is no
// plain file name is left out, as its body will be refused.  A text that
// cannot be read, or is damaged, hands over those found before: its decoding
// fails on its own later.
NamesFound find_decoded_names(platform::System& system, const char* input_name, DecodedNames& names);

// Decodes every body of the text into its own file with every rule of a
// run's outputs: never the input, never through another user's entry or a
// link to nothing, never replacing a file that holds bytes unless -f, locked
// while written, and removed when an interrupt, a damaged text or a failure
// ends it before it is whole.  A name from the text is taken only when it is
// a plain file name, and in a batch only when the batch approved it.  A
// failure is told on the user's streams, and what is open is closed, before
// it is returned.  The settings say when a file is written on a second
// thread.
RunFailure decode_file(platform::System& system, UserStreams& streams, const DecodeJob& job, RunSettings& settings);

}  // namespace quorvel
