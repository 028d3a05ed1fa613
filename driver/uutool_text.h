#pragma once

#include <cstddef>

namespace quorvel {

// Whether the text holds a line that a conversion would change: a data line
// in UUTool's alphabet with a letter in it.  An earlier conversion, a standard
// uuencode text or any other text holds none.
[[nodiscard]] bool holds_uutool_text(const unsigned char* text, std::size_t size);

}  // namespace quorvel
