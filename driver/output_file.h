#pragma once

#include "driver/run_failure.h"
#include "platform/platform.h"

namespace quorvel {

// Opens the output named for a conversion of input, which is open with the
// given facts.  Never the input itself, whatever name reaches it: the same name
// twice, another path, a link, a name that differs only in case on a system
// that ignores case.  Never through a link to nothing, nor through a link or
// into a file that another user planted in a folder everyone may write to.
// The output is not emptied here: it is opened as it is, and the caller looks
// at what it turned out to be before it empties it.  created: the file was
// made new, and needs no emptying.  On failure nothing is left open.
bool open_output_file(platform::System& system, const char* name, const platform::FileFacts& input_facts,
                      platform::File& output, platform::FileFacts& facts, bool& created, RunFailure& failure);

// Takes the opened output, of the given facts, for this run alone.
bool lock_output_file(platform::System& system, platform::File output, const platform::FileFacts& facts,
                      RunFailure& failure);

// Empties the locked output, unless it is empty already.
bool empty_output_file(platform::System& system, platform::File output, RunFailure& failure);

}  // namespace quorvel
