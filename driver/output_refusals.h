#pragma once

#include "driver/run_failure.h"
#include "platform/platform.h"

// The rules an output must pass before a byte is written to it: what its
// name leads to, and then what the file opened is.

namespace quorvel {

// What the name leads to now, before anything is opened: the input, or an
// entry that must not be written, ends it here.
[[nodiscard]] RunFailure refusal_of_place(const platform::OutputPlace& place, const platform::FileFacts& input);

// The fate of an existing file opened as the output, decided on the facts of
// what was opened, never on a look before: a closed stream's stand-in, the
// input, and another user's plant in a shared folder are refused; a file
// other than the one looked at is looked at again (look_again).  looked: the
// place the name was looked at, null for standard output.
[[nodiscard]] RunFailure refusal_of_opened(const platform::FileFacts& opened, const platform::FileFacts& input,
                                           const platform::OutputPlace* looked, bool& look_again);

}  // namespace quorvel
