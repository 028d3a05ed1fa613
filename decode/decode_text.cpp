/*
 * Runs a decoding in one pass. Each non-empty line is held until the next one is read, since the
 * recoder is given both, and then goes to the line decoder, whose step decides what happens to the
 * files. Decoded bytes gather in one buffer, written in whole blocks, with the rest going out
 * before a file is ended. The first failure or damage ends the pass and leaves held bytes
 * unwritten.
 */
#include "decode/decode_text.h"

#include <cstring>

namespace quorvel {

namespace {

constexpr DecodeResult Going{};

DecodeResult stopped(DecodeStop stop)
{
    DecodeResult result;
    result.stop = stop;
    return result;
}

DecodeResult damaged(const Damage& damage)
{
    DecodeResult result;
    result.stop = DecodeStop::Damaged;
    result.damage = damage;
    return result;
}

bool going(const DecodeResult& result)
{
    return result.stop == DecodeStop::Decoded;
}

}  // namespace

// A whole block out, and the bytes decoded past it moved to the start.
bool TextDecoding::write_block()
{
    if (!files_.write_bytes(block_.data(), BlockSize)) {
        return false;
    }
    held_ -= BlockSize;
    std::memmove(block_.data(), block_.data() + BlockSize, held_);
    return true;
}

bool TextDecoding::write_held()
{
    const std::size_t count = held_;
    held_ = 0;
    return count == 0 || files_.write_bytes(block_.data(), count);
}

DecodeResult TextDecoding::take_pending()
{
    pending_line_.bytes = pending();
    const DecodeStep step = decoder_.take_line(pending_line_, block_.data() + held_);
    switch (step.kind) {
    case StepKind::Nothing:
        return Going;
    case StepKind::Data:
        held_ += step.decoded;
        // Between lines held_ stays below BlockSize, so the next line finds its DecodeRoom. With
        // 10 bytes free, a 45-byte line fills the block and the 35 past it move to the start.
        return held_ < BlockSize || write_block() ? Going : stopped(DecodeStop::FilesFailed);
    case StepKind::Begin:
        // The name in step.begin points into pending_, which hold() overwrites with the next line,
        // so it is good only during this call.
        return files_.begin_file(step.begin, pending_line_.number) ? Going : stopped(DecodeStop::FilesFailed);
    case StepKind::End:
        return write_held() && files_.end_file() ? Going : stopped(DecodeStop::FilesFailed);
    case StepKind::Damaged:
        return damaged(step.damage);
    }
    return Going;
}

// A full data line, nearly every line of a text, is copied in a size the
// compiler knows, without a call.
void TextDecoding::hold(LineBytes line)
{
    if (line.size == FullDataLineLength) {
        std::memcpy(pending_.data(), line.data, FullDataLineLength);
    } else {
        std::memcpy(pending_.data(), line.data, line.size);
    }
    pending_size_ = line.size;
}

DecodeResult TextDecoding::run()
{
    reader_.prime();
    if (reader_.read_outcome().failed()) {
        return stopped(DecodeStop::ReadFailed);
    }
    LineNumbers numbers;
    bool after_blank_line = false;
    do {
        const LineBytes current = reader_.read_line_in_place();
        if (reader_.read_outcome().failed()) {
            return stopped(DecodeStop::ReadFailed);
        }
        const std::uint64_t number = numbers.take(current, reader_.line_end());
        if (current.empty()) {
            // A blank line ending in CR LF comes as two empty reads, and blank() is false for the
            // LF: the "or" keeps what the CR told.
            after_blank_line = after_blank_line || numbers.blank();
            continue;
        }
        recoder_.select_and_recode(current, pending());
        if (pending_size_ != 0) {
            const DecodeResult taken = take_pending();
            if (!going(taken)) {
                return taken;
            }
        }
        hold(current);
        pending_line_.number = number;
        pending_line_.after_blank_line = after_blank_line;
        after_blank_line = false;
    } while (!reader_.at_end());
    // The loop takes a line only once a later one arrives, so the last, such as the "end" that
    // closes a file, still waits here.
    if (pending_size_ != 0) {
        const DecodeResult taken = take_pending();
        if (!going(taken)) {
            return taken;
        }
    }
    const Damage damage = decoder_.finish();
    return damage.found() ? damaged(damage) : Going;
}

}  // namespace quorvel
