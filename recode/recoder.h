#pragma once

#include "chunk/vector.h"
#include "common/console.h"
#include "common/line_text.h"

#include <cstdint>
#include <cstring>

namespace quorvel {

// What a uuencode body looks like: a data line starts with a length character
// (32 plus the number of bytes on the line), a full line of 45 bytes is "M" and
// 60 characters, and a lone grave accent (a line of no bytes) ends the body that
// a "begin " line started.
inline constexpr std::size_t FullDataLineLength = 61;
inline constexpr unsigned char FullDataLineLead = 'M';
inline constexpr unsigned char TerminatorByte = '`';
inline constexpr unsigned char HeaderPrefix[] = {'b', 'e', 'g', 'i', 'n', ' '};

// UUTool writes the characters "!" .. ":" as "a" .. "z", so its data lines use
// ";" .. "z" where standard uuencode uses "!" .. "`".
inline constexpr unsigned char UutoolAlphabetFirst = ';';
inline constexpr unsigned char UutoolAlphabetLast = 'z';
inline constexpr unsigned char UutoolShiftedFirst = 'a';
inline constexpr unsigned char UutoolShift = 'a' - '!';

inline constexpr std::uint32_t DotInterval = 16;
inline constexpr unsigned char ProgressDot = '.';

[[nodiscard]] inline bool is_full_data_line(LineBytes line)
{
    return line.size == FullDataLineLength && line[0] == FullDataLineLead;
}

[[nodiscard]] inline bool is_terminator_line(LineBytes line)
{
    return line.size == 1 && line[0] == TerminatorByte;
}

[[nodiscard]] inline bool is_header_line(LineBytes line)
{
    return line.size >= sizeof HeaderPrefix && std::memcmp(line.data, HeaderPrefix, sizeof HeaderPrefix) == 0;
}
// The rules on a line's bytes, each in the forms of the chunk code: byte by
// byte, and in chunks of 16 and of 32 bytes.  None reads or changes a byte
// outside the line.
using AlphabetTest = bool (*)(const unsigned char* bytes, std::size_t size);
using AlphabetMap = void (*)(unsigned char* bytes, std::size_t size);
// Both at once: maps the line if it is in the alphabet, and tells whether it was.
using RecodeForm = bool (*)(unsigned char* bytes, std::size_t size);

extern const chunk::FormTable<AlphabetTest> in_uutool_alphabet_forms;
extern const chunk::FormTable<AlphabetMap> map_to_standard_alphabet_forms;
extern const chunk::FormTable<RecodeForm> recode_if_in_alphabet_forms;

// Whether recoding the line would change it: it is in UUTool's alphabet and
// holds one of the letters that stand for "!" .. ":".  Nothing is changed.
[[nodiscard]] bool recoding_changes(LineBytes line);

// Recognises UUTool data lines and turns them into standard uuencode in place,
// showing a dot on the console for every DotInterval lines it recodes.
class Recoder {
public:
    explicit Recoder(Console& progress)
        : progress_(progress), recode_if_in_alphabet_(recode_if_in_alphabet_forms.fastest())
    {
    }

    // Recodes the line if it is written in UUTool's alphabet; leaves it alone
    // otherwise.  Counts it either way it passes, changed or not.
    void recode_line(LineBytes line)
    {
        if (recode_if_in_alphabet_(line.data, line.size)) {
            count_recoded_line();
        }
    }

    // The step for each non-empty line read.  A full data line is known by its
    // shape at once; a short one only by the terminator after it, which is why
    // the caller keeps the previous line pending until the next one is seen.
    void select_and_recode(LineBytes current, LineBytes pending)
    {
        saw_header_line_ = saw_header_line_ || is_header_line(current);
        const LineBytes selected = line_to_recode(current, pending);
        if (selected.data != nullptr) {
            recode_line(selected);
        }
    }

    // The line that the step for current recodes: current itself when it is
    // a full data line, the pending line (even an empty one, which counts)
    // when current is the terminator after it; else none, a null line.
    [[nodiscard]] static LineBytes line_to_recode(LineBytes current, LineBytes pending)
    {
        if (is_full_data_line(current)) {
            return current;
        }
        if (is_terminator_line(current) && !is_header_line(pending)) {
            return pending;
        }
        return {nullptr, 0};
    }

    // Wraps around at 2^32, a multiple of DotInterval, so the dots keep their
    // rhythm however long the input.
    [[nodiscard]] std::uint32_t recoded_line_count() const { return recoded_line_count_; }

    // Whether any line so far began a uuencode body: a file without one
    // holds no uuencode text, whatever else it is.
    [[nodiscard]] bool saw_header_line() const { return saw_header_line_; }

private:
    void count_recoded_line()
    {
        ++recoded_line_count_;
        if (recoded_line_count_ % DotInterval == 0) {
            progress_.show_byte(ProgressDot);
        }
    }

    Console& progress_;
    RecodeForm recode_if_in_alphabet_;
    std::uint32_t recoded_line_count_ = 0;
    bool saw_header_line_ = false;
};

}  // namespace quorvel
