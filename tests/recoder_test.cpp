/*
 * Checks the recoder at three levels: the alphabet test and the letter mapping on raw bytes,
 * single steps of select_and_recode on a current and a pending line, and the count and dots that
 * recode_line keeps. Lines are built as plain bytes, turned into LineText by line_of, changed in
 * place by the code under test and compared as hex. Each recoder test starts with a fresh Recoder
 * over a RecordingConsole, because the count, the dots and the header once seen carry over from
 * one call to the next.
 */
#include "recode/recoder.h"
#include "support/bytes.h"
#include "support/doubles.h"

#include <gtest/gtest.h>

namespace quorvel::testing {
namespace {

// "M" and 60 bytes running through UUTool's whole alphabet, ";" (59) to "z" (122).
Bytes full_uutool_line()
{
    Bytes line{'M'};
    for (unsigned char byte = ';'; line.size() < FullDataLineLength; ++byte) {
        // A byte past "z" is brought back by 64, the size of the alphabet, so 123 would become 59,
        // ";". The line's length ends the loop, not the byte.
        line.push_back(byte > 'z' ? static_cast<unsigned char>(byte - ('z' - ';' + 1)) : byte);
    }
    return line;
}

// The same line in the standard alphabet: every letter lowered by 64.
Bytes full_standard_line()
{
    Bytes line = full_uutool_line();
    for (unsigned char& byte : line) {
        // The leading M (77) and all bytes up to the grave accent (96) stay, while "a" (97)
        // becomes "!" (33). Such low bytes lie below ";", so a recoded line with letters no longer
        // passes the alphabet test.
        if (byte >= 'a') {
            byte = static_cast<unsigned char>(byte - 64);
        }
    }
    return line;
}

// Works on its own copy, so one full line can serve for several variants. The index must lie
// within the line, as nothing checks it.
Bytes with_byte(Bytes line, std::size_t index, unsigned char byte)
{
    line[index] = byte;
    return line;
}

struct AlphabetCase {
    const char* name;
    Bytes line;
    bool in_alphabet;
};

class InUutoolAlphabet : public ::testing::TestWithParam<AlphabetCase> {};

TEST_P(InUutoolAlphabet, TestsEveryByte)
{
    const LineText line = line_of(GetParam().line);
    EXPECT_EQ(in_uutool_alphabet_forms.fastest()(line.data(), line.size()), GetParam().in_alphabet)
        << hex(GetParam().line);
}

// ":" (58) and "{" (123) stand just outside the range 59 to 122. 0xE1 is "a" (0x61) with its top
// bit set, which a test that dropped that bit would let through. An empty line passes, and the
// terminator cases below depend on that.
INSTANTIATE_TEST_SUITE_P(Cases, InUutoolAlphabet,
                         ::testing::Values(AlphabetCase{"Empty", {}, true},
                                           AlphabetCase{"LowestAndHighest", bytes_of(";z"), true},
                                           AlphabetCase{"BelowLowest", bytes_of(":"), false},
                                           AlphabetCase{"AboveHighest", bytes_of("{"), false},
                                           AlphabetCase{"BlankInside", bytes_of("ab cd"), false},
                                           AlphabetCase{"DigitAtEnd", bytes_of("abc1"), false},
                                           AlphabetCase{"HighByte", Bytes{'a', 0xE1}, false},
                                           AlphabetCase{"WholeFullLine", full_uutool_line(), true},
                                           AlphabetCase{"StandardLineWithPunctuation", full_standard_line(), false}),
                         CaseName());

TEST(MapToStandardAlphabet, LowersLettersAndKeepsTheRest)
{
    // "a" (97) and "z" (122) become 33 and 58, the two ends of the mapped range. The grave accent
    // (96) is the highest byte that must stay.
    LineText line = line_of(bytes_of("az;_`M"));
    map_to_standard_alphabet_forms.fastest()(line.data(), line.size());
    EXPECT_EQ(hex(bytes_of(line)), hex(bytes_of("!:;_`M")));
}

struct StepCase {
    const char* name;
    Bytes current;
    Bytes pending;
    Bytes current_after;
    Bytes pending_after;
    // The count after one step of a new recoder. It tells a line recoded without any change from a
    // line left alone, which the bytes cannot show.
    std::uint32_t recoded;
};

class SelectAndRecode : public ::testing::TestWithParam<StepCase> {};

TEST_P(SelectAndRecode, ChangesOnlyDataLines)
{
    const StepCase& c = GetParam();
    RecordingConsole console;
    Recoder recoder(console);
    LineText current = line_of(c.current);
    LineText pending = line_of(c.pending);
    recoder.select_and_recode(current.bytes(), pending.bytes());
    EXPECT_EQ(hex(bytes_of(current)), hex(c.current_after));
    EXPECT_EQ(hex(bytes_of(pending)), hex(c.pending_after));
    EXPECT_EQ(recoder.recoded_line_count(), c.recoded);
}

const Bytes Terminator = bytes_of("`");
const Bytes Header = bytes_of("begin 644 pic");
// The three odd bytes stand in the middle (30), at the last index of a 61-byte line (60) and right
// after the M (1), so a test that skipped either end would be noticed.
const Bytes WithBlank = with_byte(full_uutool_line(), 30, ' ');
const Bytes WithDigit = with_byte(full_uutool_line(), 60, '7');
const Bytes WithExclamationMark = with_byte(full_uutool_line(), 1, '!');
const Bytes LeadingL = with_byte(full_uutool_line(), 0, 'L');
const Bytes SixtyTwo = bytes_of("M" + std::string(61, 'a'));
const Bytes Letters = bytes_of("M" + std::string(60, 'a'));
const Bytes LettersMapped = bytes_of("M" + std::string(60, '!'));
const Bytes ShortUutool{75, 97, 122};
const Bytes ShortStandard{75, 33, 58};

// "begin" without a blank is no header, and its letters are all in the alphabet, so it is recoded:
// 98, 101, 103, 105, 110 less 64 give 34, 37, 39, 41, 46. An empty pending line passes too and is
// counted, though it has no byte to change.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectAndRecode,
    ::testing::Values(
        StepCase{"FullDataLine", full_uutool_line(), Header, full_standard_line(), Header, 1},
        StepCase{"FullLineWithBlank", WithBlank, {}, WithBlank, {}, 0},
        StepCase{"FullLineWithDigit", WithDigit, {}, WithDigit, {}, 0},
        StepCase{"FullLineWithExclamationMark", WithExclamationMark, {}, WithExclamationMark, {}, 0},
        StepCase{"SixtyBytesIsNotFull", repeated('M', 60), {}, repeated('M', 60), {}, 0},
        StepCase{"SixtyTwoBytesIsNotFull", SixtyTwo, {}, SixtyTwo, {}, 0},
        StepCase{"SixtyOneBytesNotStartingWithM", LeadingL, {}, LeadingL, {}, 0},
        StepCase{"LetterLineOfFullShapeIsRecoded", Letters, {}, LettersMapped, {}, 1},
        StepCase{"TerminatorRecodesShortLastLine", Terminator, ShortUutool, Terminator, ShortStandard, 1},
        StepCase{"TerminatorLeavesStandardLastLine", Terminator, bytes_of("K!:"), Terminator, bytes_of("K!:"), 0},
        StepCase{"TerminatorAfterHeader", Terminator, Header, Terminator, Header, 0},
        StepCase{"ShortBeginIsNoHeader", Terminator, bytes_of("begin"), Terminator, bytes_of("\"%')."), 1},
        StepCase{"TerminatorAsFirstLineCountsEmptyPending", Terminator, {}, Terminator, {}, 1},
        StepCase{"OtherShortLineLeavesPending", bytes_of("end"), ShortUutool, bytes_of("end"), ShortUutool, 0},
        StepCase{"TwoGraveAccentsAreNoTerminator", bytes_of("``"), ShortUutool, bytes_of("``"), ShortUutool, 0}),
    CaseName());

// A line that begins a uuencode body is seen as the current line, and stays
// seen; a pending line or a near miss is none.
TEST(SelectAndRecode, NotesTheFirstHeaderLine)
{
    RecordingConsole console;
    Recoder recoder(console);
    LineText nothing;
    for (const char* line : {"begin", " begin 644 a", "Begin 644 a", "begin\t644 a", "beginning"}) {
        LineText near_miss = line_of(bytes_of(line));
        recoder.select_and_recode(near_miss.bytes(), nothing.bytes());
        EXPECT_FALSE(recoder.saw_header_line()) << line;
    }
    LineText pending_header = line_of(bytes_of("begin 644 a"));
    LineText other = line_of(bytes_of("end"));
    recoder.select_and_recode(other.bytes(), pending_header.bytes());
    EXPECT_FALSE(recoder.saw_header_line()) << "a pending line is not read";
    // The word and one blank are enough; no mode or name has to follow.
    LineText header = line_of(bytes_of("begin "));
    recoder.select_and_recode(header.bytes(), nothing.bytes());
    EXPECT_TRUE(recoder.saw_header_line());
    recoder.select_and_recode(other.bytes(), header.bytes());
    EXPECT_TRUE(recoder.saw_header_line()) << "forgotten at the next line";
}

TEST(SelectAndRecode, FullLastLineIsTestedAgainByTheTerminator)
{
    RecordingConsole console;
    Recoder recoder(console);
    LineText terminator = line_of(Terminator);

    // With letters, the recoded line fails the second test and stays as it is.
    LineText with_letters = line_of(full_uutool_line());
    LineText header = line_of(Header);
    recoder.select_and_recode(with_letters.bytes(), header.bytes());
    recoder.select_and_recode(terminator.bytes(), with_letters.bytes());
    EXPECT_EQ(hex(bytes_of(with_letters)), hex(full_standard_line()));
    EXPECT_EQ(recoder.recoded_line_count(), 1U);

    // Without letters it passes again, unchanged, and is counted twice.
    const Bytes no_letters = bytes_of("M" + std::string(60, ';'));
    LineText plain = line_of(no_letters);
    recoder.select_and_recode(plain.bytes(), header.bytes());
    recoder.select_and_recode(terminator.bytes(), plain.bytes());
    EXPECT_EQ(hex(bytes_of(plain)), hex(no_letters));
    // One from the lettered line, then two from this one: first as the current line, then as the
    // pending line.
    EXPECT_EQ(recoder.recoded_line_count(), 3U);
}

TEST(RecodeLine, ShowsOneDotForEverySixteenLines)
{
    RecordingConsole console;
    Recoder recoder(console);
    LineText line;
    // An empty line is in the alphabet, so each call counts. Dots are due at 16 and 32, and
    // looking after every line catches one that comes too early as well as one that is missing.
    for (int lines = 1; lines <= 40; ++lines) {
        recoder.recode_line(line.bytes());
        const std::size_t dots = static_cast<std::size_t>(lines) / DotInterval;
        ASSERT_EQ(console.shown(), repeated('.', dots)) << "after " << lines << " lines";
    }
}

TEST(RecodeLine, LinesOutsideTheAlphabetShowNoDot)
{
    RecordingConsole console;
    Recoder recoder(console);
    LineText line = line_of(bytes_of("M 1"));
    // Were these lines counted, 32 of them would show two dots. The blank and the "1" both lie
    // below ";".
    for (int lines = 0; lines < 32; ++lines) {
        recoder.recode_line(line.bytes());
    }
    EXPECT_TRUE(console.shown().empty());
    EXPECT_EQ(recoder.recoded_line_count(), 0U);
}

}  // namespace
}  // namespace quorvel::testing
