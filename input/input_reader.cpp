#include "input/input_reader.h"

#include "platform/vector.h"

#include <algorithm>

namespace quorvel {

void InputReader::prime()
{
    advance();
    advance();
}

void InputReader::advance()
{
    if (source_drained_) {
        lookahead_present_ = false;
        return;
    }
    lookahead_ = block_[position_];
    lookahead_present_ = true;
    ++position_;
    if (position_ == count_) {
        refill();
    }
}

void InputReader::refill()
{
    const BlockBytes block = source_.take_block(spare_.data(), BlockSize);
    block_ = block.bytes;
    count_ = block.count;
    source_drained_ = count_ == 0;
    position_ = 0;
    mark_line_ends(block_, count_, line_ends_.data());
}

// The 64 bits of line_ends_ from bit from on, taken from the two words they lie
// in.  The second word is moved in two steps, since a shift by the whole width
// is not allowed.
std::uint64_t InputReader::line_ends_from(std::size_t from) const
{
    const std::size_t word = from / BitsPerWord;
    const std::size_t shift = from % BitsPerWord;
    return (line_ends_[word] >> shift) | ((line_ends_[word + 1] << 1U) << (BitsPerWord - 1 - shift));
}

// How many bytes from from, at most limit, come before the next line end; limit
// must not reach past the block, so the bits past its end are never used.  A
// line shorter than 64 bytes is found with one look.
std::size_t InputReader::run_without_line_end(std::size_t from, std::size_t limit) const
{
    const std::uint64_t ends = line_ends_from(from);
    if (ends != 0) {
        return std::min(limit, std::size_t{platform::lowest_set_bit(ends)});
    }
    return long_run_without_line_end(from, limit);
}

std::size_t InputReader::long_run_without_line_end(std::size_t from, std::size_t limit) const
{
    for (std::size_t run = BitsPerWord; run < limit; run += BitsPerWord) {
        const std::uint64_t ends = line_ends_from(from + run);
        if (ends != 0) {
            return std::min(limit, run + platform::lowest_set_bit(ends));
        }
    }
    return limit;
}

void InputReader::read_line(LineText& line)
{
    const LineBytes found = read_line_in_place();
    line.assign(found.data, found.size);
}

LineBytes InputReader::read_line_in_place()
{
    LineBytes line{joined_.data(), 0};
    if (!lookahead_present_) {
        return line;
    }
    if (is_line_end(lookahead_)) {
        advance();
        return line;
    }
    if (take_line_within_block(line)) {
        return line;
    }
    collect_line(joined_);
    return joined_.bytes();
}

// The whole step of collect_line at once, for a line that lies in the block
// with the byte that stops it and the byte after that: no refill falls inside
// it, so the line can stay where it is.  The look-ahead byte that starts the
// line is the block's byte before position_, unless the block was just refilled
// (position_ 0), when it came from the block before.
bool InputReader::take_line_within_block(LineBytes& line)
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
    line = {block_ + start, stop - start};
    if (is_line_end(block_[stop])) {
        // The line end is consumed and the byte after it taken.
        lookahead_ = block_[stop + 1];
        position_ = stop + 2;
    } else {
        // A full line cut off: the byte that did not fit starts the next one.
        lookahead_ = block_[stop];
        position_ = stop + 1;
    }
    return true;
}

// Takes at once the bytes that the look-ahead would have passed over one by one:
// those up to the next line end, the end of the block or the end of the room in
// the line.  What stopped the run is then the next byte for advance.
void InputReader::take_run(LineText& line)
{
    // Once the input is drained the buffer is empty: there is no run to take,
    // and the source must not be asked again.
    if (source_drained_) {
        return;
    }
    const std::size_t limit = std::min(count_ - position_, line.room());
    const std::size_t run = run_without_line_end(position_, limit);
    line.append(block_ + position_, run);
    position_ += run;
    if (position_ == count_) {
        refill();
    }
}

void InputReader::collect_line(LineText& line)
{
    line.clear();
    while (lookahead_present_ && !is_line_end(lookahead_)) {
        if (line.full()) {
            return;
        }
        line.push_back(lookahead_);
        take_run(line);
        advance();
    }
    if (lookahead_present_) {
        advance();
    }
}

}  // namespace quorvel
