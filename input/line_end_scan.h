#pragma once

#include "chunk/vector.h"
#include "common/block_size.h"
#include "common/line_text.h"

#include <cstddef>
#include <cstdint>

namespace quorvel {

// What a line that no CR or LF ended is said to end in.
inline constexpr unsigned char NoLineEnd = 0;

[[nodiscard]] inline bool is_line_end(unsigned char byte)
{
    return byte == CarriageReturn || byte == LineFeed;
}

// Where the line ends of a block are: bit i % 64 of word i / 64 is set when byte
// i is a CR or an LF.
inline constexpr std::size_t BitsPerWord = 64;
inline constexpr std::size_t LineEndWords = BlockSize / BitsPerWord;
static_assert(BlockSize % BitsPerWord == 0);

// Marks the line ends of the first count bytes (at most BlockSize) in words.
// The forms may mark whole chunks: bits past count are then those of the bytes
// that follow, which must be readable storage (ChunkSize of it), and mean
// nothing.
using MarkLineEnds = void (*)(const unsigned char* bytes, std::size_t count, std::uint64_t* words);

// Byte by byte, and in chunks of 16 and of 32 bytes.
extern const chunk::FormTable<MarkLineEnds> mark_line_ends_forms;

// In the fastest form this processor runs.
void mark_line_ends(const unsigned char* bytes, std::size_t count, std::uint64_t* words);

}  // namespace quorvel
