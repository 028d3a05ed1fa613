#pragma once

#include "common/line_text.h"

#include <cstdint>

namespace quorvel {

// What a body's header says: "begin", its permission bits in octal, and the
// name of the file it carries, the rest of the line as written.
struct BeginLine {
    std::uint32_t mode = 0;
    // In the line it was read from: valid as long as that line.
    LineBytes name{nullptr, 0};
};

// The most octal digits a mode is read in: a file's type and permission bits.
inline constexpr std::size_t MaxModeDigits = 7;

// Whether the line is a body's header, "begin ", one to MaxModeDigits octal
// digits, and after them the end of the line or a blank and the name.  A line
// that starts with "begin " and goes on otherwise is text around a body.
[[nodiscard]] bool read_begin_line(LineBytes line, BeginLine& begin);

}  // namespace quorvel
