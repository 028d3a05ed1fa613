#include "input/input_reader.h"

namespace quorvel {

namespace {

constexpr unsigned char CarriageReturn = 13;
constexpr unsigned char LineFeed = 10;

bool is_line_end(unsigned char byte)
{
    return byte == CarriageReturn || byte == LineFeed;
}

}  // namespace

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
    count_ = source_.read_block(buffer_.data(), buffer_.size());
    source_drained_ = count_ == 0;
    position_ = 0;
}

void InputReader::read_line(LineText& line)
{
    line.clear();
    while (lookahead_present_ && !is_line_end(lookahead_)) {
        if (line.full()) {
            return;
        }
        line.push_back(lookahead_);
        advance();
    }
    if (lookahead_present_) {
        advance();
    }
}

}  // namespace quorvel
