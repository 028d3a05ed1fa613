/*
 * Decodes a uuencoded text one line at a time, as a small state machine: outside a body it looks
 * for a begin line, inside one it decodes data lines until a terminator, and then it accepts
 * nothing but "end", which leads back to the start for another body. Whether zero has been seen as
 * a grave accent is remembered across lines, and decides if a blank line or a short line can be
 * repaired or is damage.
 */
#include "decode/text_decoder.h"

#include "decode/data_line.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quorvel {

namespace {

constexpr unsigned char EndWord[] = {'e', 'n', 'd'};
constexpr unsigned char Blank = ' ';
constexpr unsigned char Tab = '\t';

bool is_blank(unsigned char byte)
{
    return byte == Blank || byte == Tab;
}

DecodeStep damaged(DamageKind kind, std::uint64_t number)
{
    DecodeStep step;
    step.kind = StepKind::Damaged;
    step.damage.kind = kind;
    step.damage.line = number;
    return step;
}

DecodeStep outside_alphabet(LineBytes line, std::size_t checked, std::uint64_t number)
{
    DecodeStep step = damaged(DamageKind::OutsideAlphabet, number);
    // Columns count from 1, the length character being column 1. The smaller size keeps the search
    // inside a line whose blanks were put back, as those lie only in the copy.
    step.damage.column = first_outside_alphabet(line.data, std::min(checked, line.size)) + 1;
    return step;
}

}  // namespace

bool is_end_line(LineBytes line)
{
    if (line.size < sizeof EndWord || std::memcmp(line.data, EndWord, sizeof EndWord) != 0) {
        return false;
    }
    return std::all_of(line.data + sizeof EndWord, line.data + line.size, is_blank);
}

DecodeStep TextDecoder::take_line(const TextLine& line, unsigned char* into)
{
    // This comes before the switch because the blank line itself is never given: the line after it
    // must already be judged as the one after a terminator, so "end" closes the body and other
    // text is NoEnd.
    if (state_ == State::InBody && line.after_blank_line && !zero_as_grave_) {
        end_data();
    }
    switch (state_) {
    case State::BeforeBody: {
        DecodeStep step;
        if (read_begin_line(line.bytes, step.begin)) {
            state_ = State::InBody;
            step.kind = StepKind::Begin;
        }
        return step;
    }
    case State::InBody:
        return take_data_line(line.bytes, line.number, into);
    case State::AfterTerminator:
        return take_line_after_terminator(line.bytes, line.number);
    }
    return {};
}

void TextDecoder::end_data()
{
    state_ = State::AfterTerminator;
}

DecodeStep TextDecoder::take_data_line(LineBytes line, std::uint64_t number, unsigned char* into)
{
    const unsigned char length_character = line[0];
    if (!in_uuencode_alphabet(length_character)) {
        // The "e" of "end" is code 101, past the grave accent's 96, so "end" can't be mistaken for
        // a data line and always reaches this test.
        return is_end_line(line) ? damaged(DamageKind::NoTerminator, number) : outside_alphabet(line, 1, number);
    }
    const std::size_t count = byte_count_of(length_character);
    if (count == 0) {
        zero_as_grave_ = zero_as_grave_ || length_character == UuZeroAsGrave;
        end_data();
        return {};
    }
    const DataLine data{line, number, count, characters_asked(count)};
    // "M" is code 77 and asks for 45 bytes, so 61 characters with itself. A longer line passes,
    // and what follows those 61 is not looked at.
    if (line.size < data.asked) {
        return take_short_data_line(data, into);
    }
    return decoded_data(data, line.data + 1, into);
}

// A text that writes zero as a blank may have lost the blanks at the ends of
// its lines to a mailer: they are put back.
DecodeStep TextDecoder::take_short_data_line(const DataLine& line, unsigned char* into)
{
    if (zero_as_grave_ || holds_grave(line.bytes.data, line.bytes.size)) {
        DecodeStep step = damaged(DamageKind::ShortLine, line.number);
        step.damage.held = line.bytes.size;
        step.damage.asked = line.asked;
        return step;
    }
    std::array<unsigned char, MaxDataLineLength> restored{};
    // Blanks decode as zero bits. "#86" asks for 3 bytes in 5 characters but holds 3, so "86" is
    // decoded with two blanks after it. The copy fits, since a short line is under
    // MaxDataLineLength.
    restored.fill(UuAlphabetFirst);
    std::memcpy(restored.data(), line.bytes.data + 1, line.bytes.size - 1);
    return decoded_data(line, restored.data(), into);
}

// The line's data characters, whole, decoded.
DecodeStep TextDecoder::decoded_data(const DataLine& line, const unsigned char* characters, unsigned char* into)
{
    const DataCharacters decoded = decode_groups_(characters, line.count, into);
    if (decoded.outside_alphabet) {
        return outside_alphabet(line.bytes, line.asked, line.number);
    }
    zero_as_grave_ = zero_as_grave_ || decoded.holds_grave;
    DecodeStep step;
    step.kind = StepKind::Data;
    step.decoded = line.count;
    return step;
}

DecodeStep TextDecoder::take_line_after_terminator(LineBytes line, std::uint64_t number)
{
    if (!is_end_line(line)) {
        return damaged(DamageKind::NoEnd, number);
    }
    state_ = State::BeforeBody;
    ++bodies_;
    DecodeStep step;
    step.kind = StepKind::End;
    return step;
}

Damage TextDecoder::finish() const
{
    Damage damage;
    // A text that stops after a terminator but before "end" counts as ended early too.
    if (state_ != State::BeforeBody) {
        damage.kind = DamageKind::TextEnds;
    } else if (bodies_ == 0) {
        damage.kind = DamageKind::NoBeginLine;
    }
    return damage;
}

}  // namespace quorvel
