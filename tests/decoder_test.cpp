/*
 * Feeds texts to the decoding and compares the files, the damage and the console output that come
 * back, then tests the smaller pieces by themselves. For a whole text, a fake source hands its
 * bytes to the reader, and the decoding takes lines from there, recodes them where needed and
 * calls begin_file, write_bytes and end_file on files held in memory. Those files can fail at a
 * chosen call, which shows how the decoding stops. The pieces are the begin line, the groups of
 * four characters in each vector form, the length character, the line numbers and the line ends.
 */
#include "decode/begin_line.h"
#include "decode/data_line.h"
#include "decode/decode_text.h"
#include "decode/text_decoder.h"
#include "support/bytes.h"
#include "support/doubles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel::testing {
namespace {

// One decoded file as the decoding handed it over.
struct DecodedFile {
    std::string name;
    // The mode as the begin line has it, with nothing masked: "begin 4755" is expected as 04755.
    std::uint32_t mode = 0;
    // The number of the body's begin line in the text, counted from 1.
    std::uint64_t line = 0;
    Bytes bytes;
    // Stays false until end_file succeeds, so a body cut off by damage or by a failed call can be
    // told from a finished one.
    bool whole = false;
    // The size of each write.
    std::vector<std::size_t> writes = {};

    // Leaves out the sizes of the writes, so an expected file need not say how its bytes were cut
    // into blocks. A test that cares compares them by themselves.
    bool operator==(const DecodedFile& other) const
    {
        return name == other.name && mode == other.mode && line == other.line && bytes == other.bytes &&
               whole == other.whole;
    }
};

// GoogleTest prints a file with this when a comparison fails. The mode is shown in octal, as a
// begin line writes it, and the stream is set back to decimal before the line number.
std::ostream& operator<<(std::ostream& stream, const DecodedFile& file)
{
    return stream << "{" << file.name << " " << std::oct << file.mode << std::dec << " line " << file.line << " ["
                  << hex(file.bytes) << "]" << (file.whole ? " whole" : " open") << "}";
}

// Keeps every file in memory; fails the call numbered fail_at (from 1), if any.
class MemoryFiles final : public DecodedFiles {
public:
    bool begin_file(const BeginLine& begin, std::uint64_t line) override
    {
        // Counted before anything is stored, so a failed begin leaves no file behind.
        if (!calls_succeed()) {
            return false;
        }
        DecodedFile file;
        // The name comes as a pointer and a size, so it is copied by its length and not up to a
        // zero byte.
        file.name.assign(begin.name.data, begin.name.data + begin.name.size);
        file.mode = begin.mode;
        file.line = line;
        files.push_back(file);
        return true;
    }
    bool write_bytes(const unsigned char* bytes, std::size_t count) override
    {
        // A body is open from a begin_file that succeeded to an end_file that succeeded. Bytes
        // that come at another time are an error of the decoding, whatever fail_at says.
        if (files.empty() || files.back().whole) {
            ADD_FAILURE() << "bytes written outside a body";
        }
        if (!calls_succeed()) {
            return false;
        }
        // Appended, since one body may come in several writes. The size of each is kept beside the
        // bytes, as the joined bytes no longer show where a block ended.
        files.back().bytes.insert(files.back().bytes.end(), bytes, bytes + count);
        files.back().writes.push_back(count);
        return true;
    }
    bool end_file() override
    {
        if (!calls_succeed()) {
            return false;
        }
        files.back().whole = true;
        return true;
    }

    std::vector<DecodedFile> files;
    // Zero fails no call, since calls_ is already 1 when the first call is compared with it.
    int fail_at = 0;

private:
    // The three kinds of call share one count: with one small body, call 1 is its begin, call 2
    // its write and call 3 its end.
    bool calls_succeed()
    {
        ++calls_;
        return calls_ != fail_at;
    }
    int calls_ = 0;
};

// What a run leaves, copied out so that it outlives the reader, the console and the files, which
// are gone when decode returns.
struct Decoded {
    DecodeResult result;
    std::vector<DecodedFile> files;
    Bytes console;
};

// With the defaults no block sizes are prescribed and no call on the files fails.
Decoded decode(const Bytes& text, std::vector<std::size_t> block_sizes = {}, int fail_at = 0)
{
    // Each object is built from ones declared before it, so the order of the declarations matters:
    // the decoding comes last and is destroyed first.
    FakeSource source(text, std::move(block_sizes));
    InputReader reader(source);
    RecordingConsole console;
    Recoder recoder(console);
    MemoryFiles files;
    files.fail_at = fail_at;
    TextDecoding decoding(reader, recoder, files);
    Decoded decoded;
    decoded.result = decoding.run();
    decoded.files = files.files;
    decoded.console = console.shown();
    return decoded;
}

DecodedFile whole_file(std::string name, std::uint32_t mode, std::uint64_t line, Bytes bytes)
{
    // The sizes of the writes stay empty, which does no harm as the comparison of files does not
    // look at them.
    return {std::move(name), mode, line, std::move(bytes), true, {}};
}

// ---------------------------------------------------------------------------
// Whole texts that decode.

struct TextCase {
    const char* name;
    const char* text;
    std::vector<DecodedFile> files;
};

class DecodesText : public ::testing::TestWithParam<TextCase> {};

TEST_P(DecodesText, IntoTheFilesItCarries)
{
    const Decoded decoded = decode(bytes_of(GetParam().text));
    // The kind of damage is shown as its number when a text that should decode does not.
    EXPECT_EQ(decoded.result.stop, DecodeStop::Decoded) << static_cast<int>(decoded.result.damage.kind);
    EXPECT_EQ(decoded.files, GetParam().files);
}

// In "#0V%T" the length character "#" is 35, 3 above the blank, so three bytes follow in one group
// of four. UUTool writes the characters from "!" to ":" 64 higher, which makes the same line
// "cpVeT": "#" becomes "c", "0" becomes "p" and "%" becomes "e", while "V" and "T" stay. In
// TextAround the closing "begin here" has no mode, so it starts no second body and is no damage
// either.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodesText,
    ::testing::Values(
        TextCase{
            "StandardGraveLf", "begin 644 cat.txt\n#0V%T\n`\nend\n", {whole_file("cat.txt", 0644, 1, {'C', 'a', 't'})}},
        TextCase{"UutoolCr", "begin 644 cat.txt\rcpVeT\r`\rend\r", {whole_file("cat.txt", 0644, 1, {'C', 'a', 't'})}},
        TextCase{"UutoolCrLf",
                 "begin 644 cat.txt\r\ncpVeT\r\n`\r\nend\r\n",
                 {whole_file("cat.txt", 0644, 1, {'C', 'a', 't'})}},
        // Zero as a blank, in the length's tail group and as the terminator.
        TextCase{"BlankForZero", "begin 600 c\n!0P  \n \nend\n", {whole_file("c", 0600, 1, {'C'})}},
        TextCase{"ZerosAsGraves", "begin 644 z\n#````\n`\nend\n", {whole_file("z", 0644, 1, {0, 0, 0})}},
        TextCase{"ZerosAsBlanks", "begin 644 z\n#    \n \nend\n", {whole_file("z", 0644, 1, {0, 0, 0})}},
        // A mailer took the blanks from the ends of the lines, and emptied
        // the terminator.
        TextCase{"BlanksDroppedByAMailer", "begin 644 z\n#\n\nend\n", {whole_file("z", 0644, 1, {0, 0, 0})}},
        TextCase{"TailBlanksDropped", "begin 600 c\n!0P\n \nend\n", {whole_file("c", 0600, 1, {'C'})}},
        // An encoder's check character after the data, and blanks after "end".
        TextCase{"CharacterAfterTheData",
                 "begin 644 cat\n#0V%TX\n`\nend  \n",
                 {whole_file("cat", 0644, 1, {'C', 'a', 't'})}},
        TextCase{"NoData", "begin 644 empty\n`\nend\n", {whole_file("empty", 0644, 1, {})}},
        TextCase{"TextAround",
                 "From: someone\n\nHere it is:\nbegin 755 run me\n#0V%T\n`\nend\nthanks\nbegin here\n",
                 {whole_file("run me", 0755, 4, {'C', 'a', 't'})}},
        TextCase{"TwoBodies",
                 "begin 644 a\n!00``\n`\nend\n\nbegin 600 b\n!0@``\n`\nend\n",
                 {whole_file("a", 0644, 1, {'A'}), whole_file("b", 0600, 6, {'B'})}},
        // Blank lines between the data lines of a text that writes zero as a
        // grave accent are dropped, as a conversion drops them.
        TextCase{"BlankLinesInAGraveText",
                 "begin 644 z\n#````\n\n#````\n\n`\n\nend\n",
                 {whole_file("z", 0644, 1, Bytes(6, 0))}},
        // A length character of 63 bytes, more than any encoder writes.
        TextCase{"LongestLine",
                 "begin 644 x\n_````````````````````````````````````````````````````````````````````````````````````\n`"
                 "\nend\n",
                 {whole_file("x", 0644, 1, Bytes(63, 0))}},
        TextCase{"SetUidModeAsWritten", "begin 4755 x\n`\nend\n", {whole_file("x", 04755, 1, {})}},
        TextCase{"NameMissing", "begin 644\n`\nend\n", {whole_file("", 0644, 1, {})}}),
    CaseName());

// Every byte value, through a full UUTool line and a short last one.
TEST(DecodesText, EveryByteThroughBothAlphabets)
{
    // The body holds the bytes 0 to 47: 45 of them on the line that starts with "M", and 45, 46
    // and 47 on the line that starts with "#".
    const Bytes standard = bytes_of("begin 644 all\n"
                                    "M``$\"`P0%!@<(\"0H+#`T.#Q`1$A,4%187&!D:&QP='A\\@(2(C)\"4F)R@I*BLL\n"
                                    "#+2XO\n`\nend\n");
    Bytes uutool = standard;
    // The data lines' "!" .. ":" as UUTool writes them.
    for (std::size_t at = sizeof "begin 644 all"; at < uutool.size(); ++at) {
        // The walk starts at 14, just past the begin line: sizeof counts the string's ending zero,
        // which stands in for the line feed. Starting earlier would shift the digits of the mode.
        // The line feeds lie below "!", and the grave accents and "end" above ":", so they stay as
        // they are.
        if (uutool[at] >= '!' && uutool[at] <= ':') {
            uutool[at] = static_cast<unsigned char>(uutool[at] + ('a' - '!'));
        }
    }
    Bytes expected;
    for (unsigned byte = 0; byte < 48; ++byte) {
        expected.push_back(static_cast<unsigned char>(byte));
    }
    EXPECT_EQ(decode(standard).files, std::vector<DecodedFile>{whole_file("all", 0644, 1, expected)});
    EXPECT_EQ(decode(uutool).files, std::vector<DecodedFile>{whole_file("all", 0644, 1, expected)});
}

// The bytes are handed over in blocks, not a line at a time, and none is
// lost where a block is cut.
TEST(DecodesText, WritesWholeBlocks)
{
    Bytes text = bytes_of("begin 644 zeros\n");
    // "M" asks for 45 bytes, which take 15 groups or 60 characters, here all zero.
    const Bytes line = joined({bytes_of("M"), Bytes(60, '`'), bytes_of("\n")});
    constexpr std::size_t Lines = 1200;
    for (std::size_t index = 0; index < Lines; ++index) {
        text.insert(text.end(), line.begin(), line.end());
    }
    text = joined({text, bytes_of("`\nend\n")});
    // The odd block sizes let the input's blocks end within lines, the first one after "begin 6",
    // so lines must be joined on the way in as well as cut on the way out.
    const Decoded decoded = decode(text, {7, 4096, 13});
    // An assertion, since the checks after it read the first file.
    ASSERT_EQ(decoded.files.size(), 1U);
    // A block does not end where a line does: 546 lines give 24,570 bytes, so the first block of
    // 24,576 takes 6 bytes of the next line.
    EXPECT_EQ(decoded.files[0].bytes, Bytes(Lines * 45, 0));
    // 54,000 bytes: two whole blocks of 24,576, and the rest at the end.
    EXPECT_EQ(decoded.files[0].writes, (std::vector<std::size_t>{24576, 24576, 4848}));
}

TEST(DecodesText, ShowsTheDotsOfTheLinesItRecodes)
{
    Bytes text = bytes_of("begin 644 c\r");
    for (int index = 0; index < 32; ++index) {
        // "a" is the UUTool form of "!", so each of these lines has to be recoded.
        text = joined({text, bytes_of("M"), Bytes(60, 'a'), bytes_of("\r")});
    }
    text = joined({text, bytes_of("`\rend\r")});
    // One dot stands for 16 recoded lines, so 32 lines show two.
    EXPECT_EQ(decode(text).console, bytes_of(".."));
}

// ---------------------------------------------------------------------------
// Damaged texts.

struct DamageCase {
    const char* name;
    const char* text;
    DamageKind kind;
    // Zero where the damage belongs to no single line: no begin line was found, or the text ended
    // too early.
    std::uint64_t line;
    // The characters the line has, its length character included. Zero, like asked, for damage
    // other than a short line.
    std::size_t held;
    // The characters the length character calls for, itself included: "#" means three bytes, so
    // one group of four and 5 in all.
    std::size_t asked;
    // Counted from 1 at the length character, so the "v" of "#0v%T" is in column 3. Zero for
    // damage other than a character outside the alphabet.
    std::size_t column;
};

class FindsDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(FindsDamage, AndStopsAtIt)
{
    const DamageCase& expected = GetParam();
    const Decoded decoded = decode(bytes_of(expected.text));
    // An assertion, as the damage tells something only when the decoding stopped because of it.
    ASSERT_EQ(decoded.result.stop, DecodeStop::Damaged);
    const Damage& damage = decoded.result.damage;
    EXPECT_EQ(damage.kind, expected.kind);
    EXPECT_EQ(damage.line, expected.line);
    EXPECT_EQ(damage.held, expected.held);
    EXPECT_EQ(damage.asked, expected.asked);
    EXPECT_EQ(damage.column, expected.column);
    // The body it is in is never whole.
    if (!decoded.files.empty()) {
        EXPECT_FALSE(decoded.files.back().whole) << decoded.files.back();
    }
}

// A short line is damage only when a grave accent stands in it or earlier in the text, even if
// that was just the terminator of an earlier body. Such a text writes zero as a visible character,
// so what is missing cannot be blanks that a mailer dropped. Without a grave accent the missing
// characters are taken for blanks, as the decoded text TailBlanksDropped shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindsDamage,
    ::testing::Values(
        DamageCase{"EmptyInput", "", DamageKind::NoBeginLine, 0, 0, 0, 0},
        DamageCase{"NoBeginLine", "hello\nworld\n", DamageKind::NoBeginLine, 0, 0, 0, 0},
        DamageCase{"BeginWithoutMode", "begin cat\n#0V%T\n`\nend\n", DamageKind::NoBeginLine, 0, 0, 0, 0},
        DamageCase{"LetterInData", "begin 644 a\n#0v%T\n`\nend\n", DamageKind::OutsideAlphabet, 2, 0, 0, 3},
        DamageCase{"LengthOutsideAlphabet", "begin 644 a\n~0V%T\n`\nend\n", DamageKind::OutsideAlphabet, 2, 0, 0, 1},
        DamageCase{"HighByteInLastGroup", "begin 644 a\n!0P`\xe9\n`\nend\n", DamageKind::OutsideAlphabet, 2, 0, 0, 5},
        // Written with grave accents: a short line lost characters that
        // cannot be put back.
        DamageCase{"ShortAfterGraves", "begin 644 a\n#````\n#0V\n`\nend\n", DamageKind::ShortLine, 3, 3, 5, 0},
        DamageCase{"ShortHoldingAGrave", "begin 644 a\n#`\n`\nend\n", DamageKind::ShortLine, 2, 2, 5, 0},
        DamageCase{"GravesInAnEarlierBody", "begin 644 a\n`\nend\nbegin 644 b\n#0V\n \nend\n", DamageKind::ShortLine, 5,
                   3, 5, 0},
        DamageCase{"EndWithoutTerminator", "begin 644 a\n#0V%T\nend\n", DamageKind::NoTerminator, 3, 0, 0, 0},
        DamageCase{"TerminatorWithoutEnd", "begin 644 a\n#0V%T\n`\nnot the end\n", DamageKind::NoEnd, 4, 0, 0, 0},
        DamageCase{"EndsInData", "begin 644 a\n#0V%T\n", DamageKind::TextEnds, 0, 0, 0, 0},
        DamageCase{"EndsAfterTerminator", "begin 644 a\n#0V%T\n`\n", DamageKind::TextEnds, 0, 0, 0, 0},
        // A blank line ends the data of a text that writes zero as a blank,
        // as a terminator a mailer emptied.
        DamageCase{"BlankLineInABlankText", "begin 644 a\n#0V%T\n\n#0V%T\n \nend\n", DamageKind::NoEnd, 4, 0, 0, 0},
        // Lines are counted as an editor counts them, whatever ends them.
        DamageCase{"LineNumberWithCrLf", "x\r\n\r\nbegin 644 a\r\n#0v%T\r\n", DamageKind::OutsideAlphabet, 4, 0, 0, 3},
        DamageCase{"LineNumberWithCr", "x\r\rbegin 644 a\r#0v%T\r", DamageKind::OutsideAlphabet, 4, 0, 0, 3},
        DamageCase{"LineNumberWithLfCr", "x\n\rbegin 644 a\n#0v%T\n", DamageKind::OutsideAlphabet, 4, 0, 0, 3}),
    CaseName());

// The first data line of a short line's body is full, so the short line is
// the last before the terminator: the count the message shows.
TEST(FindsDamage, CountsTheLinesOfALongText)
{
    Bytes text = bytes_of("begin 644 pic\n");
    const Bytes full = joined({bytes_of("M"), Bytes(60, '`'), bytes_of("\n")});
    // Counts as the text's lines do: the begin line is 1, the full lines are 2 to 1203, and the
    // short one after them is 1204.
    for (int line = 2; line < 1204; ++line) {
        text = joined({text, full});
    }
    // "M" and 39 characters make the 40 held, against the 61 that 45 bytes ask for: 1 for the
    // length and 60 for the data.
    text = joined({text, bytes_of("M"), Bytes(39, '`'), bytes_of("\n`\nend\n")});
    const Decoded decoded = decode(text, {100});
    EXPECT_EQ(decoded.result.damage.kind, DamageKind::ShortLine);
    EXPECT_EQ(decoded.result.damage.line, 1204U);
    EXPECT_EQ(decoded.result.damage.held, 40U);
    EXPECT_EQ(decoded.result.damage.asked, 61U);
}

// A long line cut by the reader goes on under its own number.
TEST(FindsDamage, NumbersALongLineOnce)
{
    const Bytes text = joined({bytes_of("begin 644 a\n"), Bytes(300, 'x'), bytes_of("\n#0v%T\n")});
    const Decoded decoded = decode(text);
    EXPECT_EQ(decoded.result.damage.kind, DamageKind::OutsideAlphabet);
    EXPECT_EQ(decoded.result.damage.line, 2U);
}

TEST(DecodesText, StopsAtTheFirstFailedCallOnItsFiles)
{
    const Bytes text = bytes_of("begin 644 a\n!00``\n`\nend\nbegin 644 b\n!0@``\n`\nend\n");
    // Two bodies of one byte make six calls, a begin, a write and an end for each, so every one of
    // them is made to fail once.
    for (int call = 1; call <= 6; ++call) {
        const Decoded decoded = decode(text, {}, call);
        EXPECT_EQ(decoded.result.stop, DecodeStop::FilesFailed) << call;
    }
    // A seventh call never comes, so nothing fails. This also proves that the loop above left no
    // call out.
    EXPECT_EQ(decode(text, {}, 7).result.stop, DecodeStop::Decoded);
}

// ---------------------------------------------------------------------------
// The pieces.

struct BeginCase {
    const char* name;
    const char* line;
    bool is_begin;
    // The mode and the name are compared only when the line is a begin line, so the refused cases
    // just fill them in.
    std::uint32_t mode;
    const char* file_name;
};

class ReadsBeginLine : public ::testing::TestWithParam<BeginCase> {};

TEST_P(ReadsBeginLine, ModeAndName)
{
    // Kept in a variable for as long as begin.name is read, which is a pointer and a size and not
    // a string of its own.
    LineText line = line_of(bytes_of(GetParam().line));
    BeginLine begin;
    ASSERT_EQ(read_begin_line(line.bytes(), begin), GetParam().is_begin);
    if (GetParam().is_begin) {
        EXPECT_EQ(begin.mode, GetParam().mode);
        EXPECT_EQ(std::string(begin.name.data, begin.name.data + begin.name.size), GetParam().file_name);
    }
}

// Exactly one blank stands on each side of the mode, which is octal. What follows the second blank
// is the name as it stands, with its blanks and slashes: judging whether it may be used as a file
// name is left to another check. A missing name is still a begin line, with an empty name.
INSTANTIATE_TEST_SUITE_P(Cases, ReadsBeginLine,
                         ::testing::Values(BeginCase{"Plain", "begin 644 cat.txt", true, 0644, "cat.txt"},
                                           BeginCase{"NameWithBlanks", "begin 600 my file ", true, 0600, "my file "},
                                           BeginCase{"FourDigits", "begin 4755 x", true, 04755, "x"},
                                           BeginCase{"OneDigit", "begin 0 x", true, 0, "x"},
                                           BeginCase{"NoName", "begin 644", true, 0644, ""},
                                           BeginCase{"EmptyName", "begin 644 ", true, 0644, ""},
                                           BeginCase{"NameWithSlash", "begin 644 ../x", true, 0644, "../x"},
                                           BeginCase{"EightIsNoOctalDigit", "begin 684 x", false, 0, ""},
                                           BeginCase{"TwoBlanks", "begin  644 x", false, 0, ""},
                                           BeginCase{"Word", "begin here", false, 0, ""},
                                           BeginCase{"Base64", "begin-base64 644 x", false, 0, ""},
                                           BeginCase{"CapitalB", "Begin 644 x", false, 0, ""},
                                           BeginCase{"TooManyDigits", "begin 12345670 x", false, 0, ""}),
                         CaseName());

struct GroupCase {
    const char* name;
    const char* characters;
    // Its size is also the count of bytes asked for, so it is filled in even where a character is
    // outside the alphabet and the bytes are not compared.
    Bytes bytes;
    bool outside;
    bool grave;
};

class DecodesGroups : public ::testing::TestWithParam<GroupCase> {};

// In every form this processor runs.
TEST_P(DecodesGroups, FourCharactersToThreeBytes)
{
    const Bytes characters = bytes_of(GetParam().characters);
    for (const chunk::VectorForm form :
         {chunk::VectorForm::Plain, chunk::VectorForm::Chunk16, chunk::VectorForm::Chunk32}) {
        // A form whose instructions this processor lacks must not be called at all.
        if (!chunk::runs_vector_form(form)) {
            continue;
        }
        // Filled with 0xEE, a value that no case expects, so a byte that a form leaves unwritten
        // shows up in the comparison.
        Bytes into(DecodeRoom, 0xEE);
        const DataCharacters found =
            decode_groups_forms.in(form)(characters.data(), GetParam().bytes.size(), into.data());
        EXPECT_EQ(found.outside_alphabet, GetParam().outside) << static_cast<int>(form);
        EXPECT_EQ(found.holds_grave, GetParam().grave) << static_cast<int>(form);
        // With a character outside the alphabet only the two flags count, as the bytes made from
        // it mean nothing.
        if (!GetParam().outside) {
            // Cut to the count before comparing, so what a form writes past it, within DecodeRoom,
            // makes no difference.
            into.resize(GetParam().bytes.size());
            EXPECT_EQ(hex(into), hex(GetParam().bytes)) << static_cast<int>(form);
        }
    }
}

// Each form against the plain one, on lines of every length, with a
// character outside the alphabet or a grave accent anywhere in some.
TEST(DecodesGroups, EveryFormAsThePlainOne)
{
    // A fixed start gives the same lines on every run, so a failing trial can be repeated.
    std::uint32_t state = 12345;
    const auto next = [&state]() {
        state = state * 1103515245U + 12345U;
        // The upper half is taken because the low bits of such a generator repeat after a few
        // steps. The unsigned arithmetic wraps around by definition.
        return state >> 16U;
    };
    for (int trial = 0; trial < 20000; ++trial) {
        const std::size_t count = next() % (MaxDecodedLineBytes + 1);
        // Filled to its full length whatever the count, so a form that reads whole chunks finds
        // characters there too.
        Bytes characters(MaxDataLineLength);
        for (unsigned char& character : characters) {
            // From the blank to "_", all within the alphabet and none of them a grave accent, so
            // the lines changed below are the ones that raise a flag.
            character = static_cast<unsigned char>(' ' + next() % 64);
        }
        if (next() % 4 == 0) {
            // The place may lie past the groups that the count asks for. A form that judged more
            // or fewer characters than the plain one would then give another flag.
            characters[next() % characters.size()] = static_cast<unsigned char>(next() % 256);
        }
        // Drawn anew, so some lines get both changes, and the grave accent may even replace the
        // stray character.
        if (next() % 4 == 0) {
            characters[next() % characters.size()] = '`';
        }
        Bytes plain(DecodeRoom);
        const DataCharacters expected = decode_groups_forms.plain(characters.data(), count, plain.data());
        plain.resize(count);
        for (const chunk::VectorForm form : {chunk::VectorForm::Chunk16, chunk::VectorForm::Chunk32}) {
            if (!chunk::runs_vector_form(form)) {
                continue;
            }
            Bytes into(DecodeRoom);
            const DataCharacters found = decode_groups_forms.in(form)(characters.data(), count, into.data());
            ASSERT_EQ(found.outside_alphabet, expected.outside_alphabet) << count << " " << hex(characters);
            ASSERT_EQ(found.holds_grave, expected.holds_grave) << count << " " << hex(characters);
            if (!expected.outside_alphabet) {
                into.resize(count);
                ASSERT_EQ(hex(into), hex(plain)) << count << " " << hex(characters);
            }
        }
    }
}

// "0V%T" stands for 16, 54, 5 and 52, each less the blank's 32. As six bits each, 010000 110110
// 000101 110100, they regroup into 0x43, 0x61 and 0x74, "Cat". The blank and the grave accent both
// mean zero, but only the grave accent is reported. The stray characters 0x1F and "a" lie directly
// below and above the alphabet, where a range check that is off by one would go wrong.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodesGroups,
    ::testing::Values(GroupCase{"Cat", "0V%T", {'C', 'a', 't'}, false, false},
                      GroupCase{"OneOfThree", "0P``", {'C'}, false, true},
                      GroupCase{"TwoOfThree", "0V$ ", {'C', 'a'}, false, false},
                      GroupCase{"AllOnes", "____", {0xFF, 0xFF, 0xFF}, false, false},
                      GroupCase{"BlankAndGraveAlike", " ` `", {0, 0, 0}, false, true},
                      GroupCase{"TwoGroups", "0V%T0V%T", {'C', 'a', 't', 'C', 'a', 't'}, false, false},
                      GroupCase{"BelowBlank", "0V%\x1f", {'C', 'a', 't'}, true, false},
                      GroupCase{"AboveGrave", "0Va%", {'C', 'a', 't'}, true, false},
                      GroupCase{"HighByte", "\xa0V%T", {'C', 'a', 't'}, true, false},
                      // Sixteen groups: a chunk of 32 characters and one of 16
                      // that overlaps it, its last group short.
                      GroupCase{"SixteenGroups", "0V%T0V%T0V%T0V%T0V%T0V%T0V%T0V%T0V%T0V%T0V%T0V%T0V%T0V%T0V%T0P``",
                                bytes_of("CatCatCatCatCatCatCatCatCatCatCatCatCatCatCatC"), false, true},
                      GroupCase{"OutsideInTheLastChunk", "0V%T0V%T0V%T0V%T0V%T0V%T0V%T0V%T0V%T0Va%",
                                bytes_of("CatCatCatCatCatCatCatCatCatCat"), true, false}),
    CaseName());

// The plain spelling, which processors without one of their own take.
TEST(PackedSextets, PlainChunkPacksEachGroupInOrder)
{
    // Values already freed from their characters, each below 64, in four groups of four.
    const Bytes sixes = {16, 54, 5, 52, 16, 54, 5, 52, 63, 63, 63, 63, 0, 0, 0, 1};
    Bytes packed(16);
    chunk::vector_detail::PlainChunk<16>::load(sixes.data()).packed_sextets().store(packed.data());
    // Sixteen values of six bits make 12 bytes. The chunk stores all 16, and the last four are not
    // part of the result.
    packed.resize(12);
    EXPECT_EQ(hex(packed), hex(Bytes{'C', 'a', 't', 'C', 'a', 't', 0xFF, 0xFF, 0xFF, 0, 0, 1}));
}

TEST(DataLine, LengthCharacterAsksForWholeGroups)
{
    // "M" is 77, 45 above the blank. The grave accent is 64 above it and still counts as zero, one
    // past "_" with its 63.
    EXPECT_EQ(byte_count_of('M'), 45U);
    EXPECT_EQ(byte_count_of('`'), 0U);
    EXPECT_EQ(byte_count_of(' '), 0U);
    EXPECT_EQ(byte_count_of('!'), 1U);
    EXPECT_EQ(byte_count_of('_'), 63U);
    // One length character and four for each group of three bytes begun: 45 bytes take 15 groups,
    // so 61, while 4 bytes already take two groups, so 9.
    EXPECT_EQ(characters_asked(45), 61U);
    EXPECT_EQ(characters_asked(1), 5U);
    EXPECT_EQ(characters_asked(3), 5U);
    EXPECT_EQ(characters_asked(4), 9U);
    EXPECT_FALSE(in_uuencode_alphabet(0x1F));
    EXPECT_TRUE(in_uuencode_alphabet(' '));
    EXPECT_TRUE(in_uuencode_alphabet('`'));
    EXPECT_FALSE(in_uuencode_alphabet('a'));
}

struct NumberCase {
    const char* name;
    const char* text;
    // One entry for each line the reader yields, not for each line of the text: a CR LF yields two
    // lines, and both have the same number.
    std::vector<std::uint64_t> numbers;
    std::vector<bool> blanks;
};

class NumbersLines : public ::testing::TestWithParam<NumberCase> {};

// The number and blankness of every line the reader yields.
TEST_P(NumbersLines, AsAnEditorShowsThem)
{
    FakeSource source(bytes_of(GetParam().text));
    InputReader reader(source);
    // The reader is driven by hand here, so it is primed before its first line is read.
    reader.prime();
    LineNumbers numbers;
    std::vector<std::uint64_t> seen;
    std::vector<bool> blanks;
    do {
        const LineBytes line = reader.read_line_in_place();
        seen.push_back(numbers.take(line, reader.line_end()));
        // Asked after take, as it tells of the line just taken.
        blanks.push_back(numbers.blank());
    } while (!reader.at_end());
    EXPECT_EQ(seen, GetParam().numbers);
    EXPECT_EQ(blanks, GetParam().blanks);
}

INSTANTIATE_TEST_SUITE_P(Cases, NumbersLines,
                         ::testing::Values(NumberCase{"Lf", "a\n\nb\n", {1, 2, 3}, {false, true, false}},
                                           NumberCase{"Cr", "a\r\rb", {1, 2, 3}, {false, true, false}},
                                           NumberCase{"CrLf",
                                                      "a\r\n\r\nb\r\n",
                                                      {1, 1, 2, 2, 3, 3},
                                                      {false, false, true, false, false, false}},
                                           NumberCase{"LfCr", "a\n\rb", {1, 2, 3}, {false, true, false}},
                                           NumberCase{"LastLineWithoutEnd", "a\nb", {1, 2}, {false, false}}),
                         CaseName());

TEST(InputReader, TellsWhatEndedEachLine)
{
    // A line within the block, one cut at the longest, one joined across two
    // blocks, an empty one, and the last without an end.
    const Bytes text =
        joined({bytes_of("ab\r"), Bytes(260, 'x'), bytes_of("\n"), bytes_of("cdefgh\r\n"), bytes_of("z")});
    // The first block of 270 bytes ends right after "cdefgh" (3 + 261 + 6), so the CR that ends
    // this line comes only with the second block.
    FakeSource source(text, {270, 3});
    InputReader reader(source);
    reader.prime();
    std::vector<int> ends;
    do {
        (void)reader.read_line_in_place();
        // Asked after each read, since it tells of the line read last.
        ends.push_back(reader.line_end());
    } while (!reader.at_end());
    // By line: "ab"; the first piece of the 260 characters, cut and so without an end; the rest of
    // them; "cdefgh"; the empty line between the CR and the LF; and "z", which the end of the text
    // closes.
    const std::vector<int> expected = {'\r', 0, '\n', '\r', '\n', 0};
    EXPECT_EQ(ends, expected);
}

}  // namespace
}  // namespace quorvel::testing
