#pragma once

#include "common/line_text.h"
#include "decode/begin_line.h"
#include "decode/data_line.h"

#include <cstddef>
#include <cstdint>

namespace quorvel {

// "end", and nothing after it but blanks: the line that closes a body.
[[nodiscard]] bool is_end_line(LineBytes line);

// What is wrong with a damaged text.  A text is never decoded into a file
// shorter than it says without this being told.
enum class DamageKind {
    None,
    // A character of a data line, its length character included, that no
    // encoder writes.
    OutsideAlphabet,
    // A data line with fewer characters than its length character asks for,
    // in a text that writes zero as a grave accent: nothing was dropped from
    // its end that could be put back.
    ShortLine,
    // "end" before the line of length zero that ends a body's data.
    NoTerminator,
    // The line after a body's terminator is not "end".
    NoEnd,
    // The input ends inside a body.
    TextEnds,
    // Not one body in the whole input.
    NoBeginLine,
};

struct Damage {
    DamageKind kind = DamageKind::None;
    // The line it is on, counted as an editor counts them (CR LF one line
    // end); 0 for damage of the whole text.
    std::uint64_t line = 0;
    // For ShortLine: the characters held and asked for, length character
    // included.  For OutsideAlphabet: the place of the character, from 1.
    std::size_t held = 0;
    std::size_t asked = 0;
    std::size_t column = 0;

    [[nodiscard]] bool found() const { return kind != DamageKind::None; }
};

// What one line of the text turned out to be.
enum class StepKind {
    // Text around the bodies, or a body's terminator: nothing to do.
    Nothing,
    // A body's begin line: its file is to be made.
    Begin,
    // A data line: decoded bytes to write.
    Data,
    // A body's "end": its file is whole.
    End,
    Damaged,
};

struct DecodeStep {
    StepKind kind = StepKind::Nothing;
    BeginLine begin;
    std::size_t decoded = 0;
    Damage damage;
};

// A non-blank line of the text as the decoder takes it.
struct TextLine {
    LineBytes bytes{nullptr, 0};
    // Its number, counted as an editor counts them (CR LF one line end).
    std::uint64_t number = 0;
    // A blank line came right before it: in a text that writes zero as a
    // blank, that is a body's terminator that a mailer emptied.
    bool after_blank_line = false;
};

// Reads a uuencoded text line by line, in the standard alphabet (a UUTool
// text is recoded first), and decodes the data lines of each body.  Text
// before, between and after the bodies is passed over.  Lines come without
// their line ends, and blank lines are not given.
class TextDecoder {
public:
    // The step for the line.  A data line's bytes go to into, which has
    // DecodeRoom; a begin line's name lies in the line.
    DecodeStep take_line(const TextLine& line, unsigned char* into);

    // After the last line: the damage of a text that ended early, or had no body.
    [[nodiscard]] Damage finish() const;

    [[nodiscard]] std::uint64_t bodies() const { return bodies_; }

private:
    // A data line, with what its length character asks: its bytes, and the
    // characters that hold them.
    struct DataLine {
        LineBytes bytes;
        std::uint64_t number;
        std::size_t count;
        std::size_t asked;
    };

    DecodeStep take_data_line(LineBytes line, std::uint64_t number, unsigned char* into);
    DecodeStep take_short_data_line(const DataLine& line, unsigned char* into);
    DecodeStep decoded_data(const DataLine& line, const unsigned char* characters, unsigned char* into);
    void end_data();
    DecodeStep take_line_after_terminator(LineBytes line, std::uint64_t number);

    enum class State { BeforeBody, InBody, AfterTerminator };
    DecodeForm decode_groups_ = decode_groups_forms.fastest();
    State state_ = State::BeforeBody;
    // Zero is written as a grave accent somewhere in the data lines so far,
    // so a short line cannot be one a mailer took the blanks from.
    bool zero_as_grave_ = false;
    std::uint64_t bodies_ = 0;
};

}  // namespace quorvel
