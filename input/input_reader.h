#pragma once

#include "chunk/vector.h"
#include "common/block_size.h"
#include "common/console.h"
#include "common/line_text.h"
#include "input/byte_source.h"
#include "input/line_end_scan.h"

#include <algorithm>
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
    // A read may wait: the console's turn comes before each one, so that the
    // user sees what it holds meanwhile.
    InputReader(ByteSource& source, Console& shown_before_reads) : source_(source), console_(&shown_before_reads) {}

    // Takes the first byte of the input into the look-ahead.  Called once, before
    // the first read_line.
    void prime();

    // The next line, without its line end; at most MaxLineLength bytes, the rest
    // of a longer run coming as the next line.  It is handed over where it lies,
    // in the block or, when it crosses the end of one, in the reader's own
    // store, so that it need not be copied.  The caller may change its bytes; it
    // is valid until the next call.
    LineBytes read_line_in_place()
    {
        LineBytes line{joined_.data(), 0};
        line_end_ = NoLineEnd;
        if (!lookahead_present_) {
            return line;
        }
        if (is_line_end(lookahead_)) {
            line_end_ = lookahead_;
            advance();
            return line;
        }
        if (take_line_within_block(line)) {
            return line;
        }
        return collect_joined_line();
    }

    // The CR or LF that ended the line read last, or NoLineEnd when none did:
    // a line cut at MaxLineLength, or the input's last line without one.  So a
    // caller can count the lines as an editor shows them, CR LF as one end.
    [[nodiscard]] unsigned char line_end() const { return line_end_; }

    // True once no byte of the input is left, not even in the look-ahead.  A
    // refused read ends the input too.
    [[nodiscard]] bool at_end() const { return !lookahead_present_; }

    // How the last read of the input went: once one is refused, nothing more is
    // read, and the line being read is not the input's.
    [[nodiscard]] const platform::Outcome& read_outcome() const { return read_outcome_; }

private:
    void advance();
    void refill();

    // The 64 bits of line_ends_ from bit from on, taken from the two words they
    // lie in.  The second word is moved in two steps, since a shift by the whole
    // width is not allowed.
    [[nodiscard]] std::uint64_t line_ends_from(std::size_t from) const
    {
        const std::size_t word = from / BitsPerWord;
        const std::size_t shift = from % BitsPerWord;
        return (line_ends_[word] >> shift) | ((line_ends_[word + 1] << 1U) << (BitsPerWord - 1 - shift));
    }

    // How many bytes from from, at most limit, come before the next line end;
    // limit must not reach past the block, so the bits past its end are never
    // used.  A line shorter than 64 bytes is found with one look.
    [[nodiscard]] std::size_t run_without_line_end(std::size_t from, std::size_t limit) const
    {
        const std::uint64_t ends = line_ends_from(from);
        if (ends != 0) {
            return std::min(limit, std::size_t{chunk::lowest_set_bit(ends)});
        }
        return long_run_without_line_end(from, limit);
    }
    [[nodiscard]] std::size_t long_run_without_line_end(std::size_t from, std::size_t limit) const;

    // The whole step of collect_line at once, for a line that lies in the block
    // with the byte that stops it and the byte after that: no refill falls inside
    // it, so the line can stay where it is.  The look-ahead byte that starts the
    // line is the block's byte before position_, unless the block was just
    // refilled (position_ 0), when it came from the block before.
    bool take_line_within_block(LineBytes& line)
    {
        if (position_ == 0) {
            return false;
        }
        const std::size_t start = position_ - 1;
        const std::size_t limit = std::min(count_ - position_, MaxLineLength - 1);
        const std::size_t stop = position_ + run_without_line_end(position_, limit);
        // Taking the block's last byte into the look-ahead would refill the block.
        if (stop + 2 >= count_) {
            return false;
        }
        line = {buffer_.data() + start, stop - start};
        if (is_line_end(buffer_[stop])) {
            // The line end is consumed and the byte after it taken.
            line_end_ = buffer_[stop];
            lookahead_ = buffer_[stop + 1];
            position_ = stop + 2;
        } else {
            // A full line cut off: the byte that did not fit starts the next one.
            lookahead_ = buffer_[stop];
            position_ = stop + 1;
        }
        return true;
    }

    LineBytes collect_joined_line();
    void collect_line(LineText& line);
    void take_run(LineText& line);

    ByteSource& source_;
    Console* console_ = nullptr;
    // A block, and room after it for the chunks of the line-end marking.
    std::array<unsigned char, BlockSize + chunk::ChunkSize> buffer_{};
    // Where the block's line ends are, marked when it is read.
    // One word more, which a look at the bits from any byte on may touch.
    std::array<std::uint64_t, LineEndWords + 1> line_ends_{};
    // Set up as if a full buffer had just been used up, so the first advance
    // fills it; the byte that advance takes is not input and prime drops it.
    std::size_t position_ = BlockSize - 1;
    std::size_t count_ = BlockSize;
    bool source_drained_ = false;
    platform::Outcome read_outcome_{};
    bool lookahead_present_ = false;
    unsigned char lookahead_ = 0;
    unsigned char line_end_ = NoLineEnd;
    // A line that crosses the end of a block, put together.
    LineText joined_;
};

}  // namespace quorvel
