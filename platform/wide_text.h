#pragma once

#include <cstddef>

// Windows names and arguments are UTF-16; the program above the platform layer
// works on bytes, so they cross the layer as UTF-8.  A Windows name may hold a
// surrogate without its partner, which UTF-8 proper cannot say: such a unit gets
// the three-byte form its value would have (as WTF-8 does), and comes back as
// the same unit, so that every name the system gives can be opened again.

namespace quorvel::platform {

// Writes the UTF-8 form of count UTF-16 units, and a NUL, into bytes.  Returns
// the number of bytes before the NUL, or capacity when they do not fit.
std::size_t utf8_from_utf16(const char16_t* units, std::size_t count, char* bytes, std::size_t capacity);

// Writes the UTF-16 form of the NUL-terminated UTF-8 text, and a NUL, into
// units.  Returns the number of units before the NUL, or capacity when the text
// does not fit or is not UTF-8.
std::size_t utf16_from_utf8(const char* text, char16_t* units, std::size_t capacity);

}  // namespace quorvel::platform
