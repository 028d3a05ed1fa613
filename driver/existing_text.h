#pragma once

#include "input/byte_source.h"
#include "platform/platform.h"

#include <cstdint>

namespace quorvel {

// What an existing output holds, as far as replacing it goes.
enum class ExistingText {
    // No uuencode text: a file of some other kind, which a slip of the user's
    // or a pattern of the shell may have named as the output.
    Other,
    // A uuencode text that no conversion would change, such as an earlier
    // output: the file every re-run replaces.
    Uuencode,
    // A UUTool text itself, most likely a second input that a pattern of the
    // shell put in the output's place ("quorvel A.TXT B.TXT").
    Uutool,
};

// How far into an existing output the look reads, at most: a UUTool text
// after a long note, or an earlier conversion far into a file, is still seen.
inline constexpr std::uint64_t ExistingTextLookLimit = std::uint64_t{1} << 20;

// Reads the text from the source, line by line, until it is known to be a
// UUTool text or the source ends.  A uuencode text is a "begin " line followed
// by a data line, the terminator or "end"; only the lines that such a line
// begins can be data lines, so that a letter or a lone grave accent in any
// other text is taken for nothing.  read: the source's failure, if one ended
// the look.
[[nodiscard]] ExistingText look_at_existing_text(ByteSource& source, platform::Outcome& read);

}  // namespace quorvel
