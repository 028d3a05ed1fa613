#include "input/input_reader.h"

#include "chunk/vector.h"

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
    lookahead_ = buffer_[position_];
    lookahead_present_ = true;
    ++position_;
    if (position_ == count_) {
        refill();
    }
}

void InputReader::refill()
{
    if (console_ != nullptr) {
        console_->before_wait();
    }
    const BlockRead read = source_.read_block(buffer_.data(), BlockSize);
    read_outcome_ = read.outcome;
    count_ = read.outcome.failed() ? 0 : read.delivered;
    source_drained_ = count_ == 0;
    position_ = 0;
    mark_line_ends(buffer_.data(), count_, line_ends_.data());
}

std::size_t InputReader::long_run_without_line_end(std::size_t from, std::size_t limit) const
{
    for (std::size_t run = BitsPerWord; run < limit; run += BitsPerWord) {
        const std::uint64_t ends = line_ends_from(from + run);
        if (ends != 0) {
            return std::min(limit, run + chunk::lowest_set_bit(ends));
        }
    }
    return limit;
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
    line.append(buffer_.data() + position_, run);
    position_ += run;
    if (position_ == count_) {
        refill();
    }
}

LineBytes InputReader::collect_joined_line()
{
    collect_line(joined_);
    return joined_.bytes();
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
        line_end_ = lookahead_;
        advance();
    }
}

}  // namespace quorvel
