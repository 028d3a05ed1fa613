#pragma once

#include "common/line_text.h"

#include <cstddef>

namespace quorvel {

[[nodiscard]] inline bool is_line_end(unsigned char byte)
{
    return byte == CarriageReturn || byte == LineFeed;
}

// How many bytes from the start, at most limit, come before the first CR or LF.
// The vector form reads whole chunks and may look up to ChunkSize - 1 bytes past
// limit, so the bytes must be followed by that much readable storage.
std::size_t run_without_line_end(const unsigned char* bytes, std::size_t limit);

std::size_t run_without_line_end_portable(const unsigned char* bytes, std::size_t limit);
#if defined(__SSE2__)
std::size_t run_without_line_end_sse2(const unsigned char* bytes, std::size_t limit);
#endif

}  // namespace quorvel
