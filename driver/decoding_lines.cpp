/*
 * Tells on standard error why a text was not decoded whole, with one line for each call. The
 * functions join the input's name, fixed words, names and sometimes a line number into a list of
 * pieces for tell_error_line; the flag beside a piece is true for names and false for the
 * program's own words and numbers. CountText formats a number into its own buffer and the piece is
 * a view into it, so the object is a named local that lives until the call returns. Nothing is
 * kept between calls.
 */
#include "driver/decoding_lines.h"

#include "common/user_words.h"

#include <array>

namespace quorvel {

namespace {

constexpr unsigned DecimalBase = 10;
constexpr unsigned DigitsPerGroup = 3;
constexpr char GroupSeparator = ',';

// A count as a reader of English writes it: 1,204.
class CountText {
public:
    // Fills text_ from its end backwards, because division yields the lowest digit first. For 1204
    // it writes 4, 0 and 2, then a comma since three digits stand, then 1, which leaves start_ at
    // 21 of 26.
    explicit CountText(std::uint64_t count)
    {
        unsigned digits = 0;
        std::size_t at = text_.size();
        // The body runs once before the test, so a count of 0 gives "0" and not an empty text.
        do {
            // Tested just before a further digit is written, so 204 gets no comma in front.
            if (digits > 0 && digits % DigitsPerGroup == 0) {
                text_[--at] = GroupSeparator;
            }
            text_[--at] = static_cast<char>('0' + count % DecimalBase);
            count /= DecimalBase;
            ++digits;
        } while (count > 0);
        start_ = at;
    }

    // The view points into this object and must not be used after it is gone.
    [[nodiscard]] std::string_view text() const { return {text_.data() + start_, text_.size() - start_}; }

private:
    // 20 digits and their 6 separators.
    std::array<char, 26> text_{};
    std::size_t start_ = 0;
};

}  // namespace

void tell_name_not_plain(UserStreams& streams, const char* input_name, std::string_view name)
{
    // The input's name comes twice, as the line's prefix and again inside the sentence. The pieces
    // of NameNotPlainWords fit around the names in this order, so the words and this list must
    // change together.
    streams.tell_error_line({{input_name, true},
                             {AfterName, false},
                             {NameNotPlainWords[0], false},
                             {name, true},
                             {NameNotPlainWords[1], false},
                             {input_name, true},
                             {NameNotPlainWords[2], false}});
}

void tell_second_body(UserStreams& streams, const char* input_name, std::uint64_t line, std::string_view name,
                      std::string_view first_name)
{
    const CountText number(line);
    // The first name in the sentence is that of the body on this line; first_name, the earlier
    // body's, follows it. Swapping them would still compile, as both are string_views.
    streams.tell_error_line({{input_name, true},
                             {AfterName, false},
                             {LineWords, false},
                             {number.text(), false},
                             {AfterLineNumber, false},
                             {SecondBodyWords[0], false},
                             {name, true},
                             {SecondBodyWords[1], false},
                             {first_name, true},
                             {SecondBodyWords[2], false}});
}

void tell_no_folder(UserStreams& streams, const char* input_name)
{
    // No line number is given, as the trouble lies with the input's name and not with a place in
    // its text.
    streams.tell_error_line({{input_name, true},
                             {AfterName, false},
                             {NoFolderWords[0], false},
                             {input_name, true},
                             {NoFolderWords[1], false}});
}

void tell_body_not_checked(UserStreams& streams, const char* input_name, std::uint64_t line, std::string_view name)
{
    const CountText number(line);
    streams.tell_error_line({{input_name, true},
                             {AfterName, false},
                             {LineWords, false},
                             {number.text(), false},
                             {AfterLineNumber, false},
                             {NotCheckedWords[0], false},
                             {name, true},
                             {NotCheckedWords[1], false}});
}

void tell_damage(UserStreams& streams, const char* input_name, const Damage& damage)
{
    const CountText line(damage.line);
    const bool on_line = damage.line != 0;
    const std::string_view line_words = on_line ? LineWords : std::string_view();
    const std::string_view line_number = on_line ? line.text() : std::string_view();
    const std::string_view line_end = on_line ? AfterLineNumber : std::string_view();
    // There is no default, so a compiler that checks enum switches can point out a kind added
    // later.
    switch (damage.kind) {
    case DamageKind::OutsideAlphabet: {
        // The column's text lives only inside this case, so the line is told here and not by the
        // shared call at the end.
        const CountText column(damage.column);
        streams.tell_error_line({{input_name, true},
                                 {AfterName, false},
                                 {line_words, false},
                                 {line_number, false},
                                 {line_end, false},
                                 {OutsideAlphabetWords[0], false},
                                 {column.text(), false},
                                 {OutsideAlphabetWords[1], false}});
        return;
    }
    case DamageKind::ShortLine: {
        const CountText held(damage.held);
        const CountText asked(damage.asked);
        // The count held comes before the count asked for, as ShortLineWords is divided around
        // them in that order.
        streams.tell_error_line({{input_name, true},
                                 {AfterName, false},
                                 {line_words, false},
                                 {line_number, false},
                                 {line_end, false},
                                 {ShortLineWords[0], false},
                                 {held.text(), false},
                                 {ShortLineWords[1], false},
                                 {asked.text(), false},
                                 {ShortLineWords[2], false}});
        return;
    }
    case DamageKind::NoTerminator:
    case DamageKind::NoEnd:
    case DamageKind::TextEnds:
    case DamageKind::NoBeginLine:
    case DamageKind::None:
        break;
    }
    // The kinds that carry numbers have returned by now. A kind not named in this chain gets
    // NoBeginLineWords, so a new one needs its own arm here as well as its case above.
    const std::string_view words = damage.kind == DamageKind::NoTerminator ? NoTerminatorWords
                                   : damage.kind == DamageKind::NoEnd      ? NoEndWords
                                   : damage.kind == DamageKind::TextEnds   ? TextEndsWords
                                                                           : NoBeginLineWords;
    streams.tell_error_line({{input_name, true},
                             {AfterName, false},
                             {line_words, false},
                             {line_number, false},
                             {line_end, false},
                             {words, false}});
}

}  // namespace quorvel
