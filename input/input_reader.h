#pragma once

#include "common/line_text.h"
#include "input/byte_source.h"
#include "input/line_end_scan.h"

#include <array>
#include <cstddef>
#include <cstdint>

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

    // The same line where it lies, in the block or, when it crosses the end of
    // one, in the reader's own store, so that it need not be copied.  The caller
    // may change its bytes; it is valid until the next call.  The blocks are read
    // at the same moments as by read_line.
    LineBytes read_line_in_place();

    // True once no byte of the input is left, not even in the look-ahead.
    [[nodiscard]] bool at_end() const { return !lookahead_present_; }

private:
    void advance();
    void refill();

    [[nodiscard]] std::uint64_t line_ends_from(std::size_t from) const;
    [[nodiscard]] std::size_t run_without_line_end(std::size_t from, std::size_t limit) const;
    [[nodiscard]] std::size_t long_run_without_line_end(std::size_t from, std::size_t limit) const;
    bool take_line_within_block(LineBytes& line);
    void collect_line(LineText& line);
    void take_run(LineText& line);

    ByteSource& source_;
    // The reader's own storage for a block, and room after it for the chunks of
    // the line-end marking; the source may deliver a block elsewhere.
    std::array<unsigned char, BlockSize + ChunkSize> spare_{};
    unsigned char* block_ = spare_.data();
    // Where the block's line ends are, marked when it is read.
    // One word more, which a look at the bits from any byte on may touch.
    std::array<std::uint64_t, LineEndWords + 1> line_ends_{};
    // Set up as if a full block had just been used up, so the first advance
    // reads one; the byte that advance takes is not input and prime drops it.
    std::size_t position_ = BlockSize - 1;
    std::size_t count_ = BlockSize;
    bool source_drained_ = false;
    bool lookahead_present_ = false;
    unsigned char lookahead_ = 0;
    // A line that crosses the end of a block, put together.
    LineText joined_;
};

}  // namespace quorvel
