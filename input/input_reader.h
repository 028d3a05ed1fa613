#pragma once

#include "common/line_text.h"
#include "input/byte_source.h"

#include <array>
#include <cstddef>

namespace quorvel {

// Cuts the input into lines at CR or LF, whichever comes, so Macintosh, Unix and
// DOS files read alike.  One byte of look-ahead is kept: the byte the next line
// starts with, or the line end the current line stops at.  The second byte of a
// CR LF pair therefore comes out as an empty line, which the caller drops.
class InputReader {
public:
    explicit InputReader(ByteSource& source) : source_(source) {}

    // Takes the first byte of the input into the look-ahead.  Called once, before
    // the first read_line.
    void prime();

    // The next line, without its line end; at most MaxLineLength bytes, the rest
    // of a longer run coming as the next line.
    void read_line(LineText& line);

    // True once no byte of the input is left, not even in the look-ahead.
    [[nodiscard]] bool at_end() const { return !lookahead_present_; }

private:
    void advance();
    void refill();

    void take_run(LineText& line);

    ByteSource& source_;
    // A block, and room after it for the line-end scan's last chunk.
    std::array<unsigned char, BlockSize + ChunkSize> buffer_{};
    // Set up as if a full buffer had just been used up, so the first advance
    // fills it; the byte that advance takes is not input and prime drops it.
    std::size_t position_ = BlockSize - 1;
    std::size_t count_ = BlockSize;
    bool source_drained_ = false;
    bool lookahead_present_ = false;
    unsigned char lookahead_ = 0;
};

}  // namespace quorvel
