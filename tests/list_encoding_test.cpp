// Lists of names as the tools of each system write them: UTF-8 with or without
// a byte-order mark, UTF-16 in either byte order with a mark or without one,
// and on a system whose shell writes names in a code page (Windows' cmd), the
// bytes of that code page; a list in an encoding that is not read is refused
// before any file is touched, naming the encoding.
#include "driver/list_encoding.h"
#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/fake_run.h"
#include "support/fake_system.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quorvel::testing {
namespace {

using Names = std::vector<std::string>;

// The text's UTF-16 units, each low byte first or high byte first.
std::string utf16(const std::u16string& units, bool big_endian)
{
    std::string bytes;
    for (const char16_t unit : units) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += big_endian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

std::string le(const std::u16string& units)
{
    return utf16(units, false);
}

std::string be(const std::u16string& units)
{
    return utf16(units, true);
}

const std::string Utf8Mark = "\xEF\xBB\xBF";
const std::string Utf16LeMark = "\xFF\xFE";
const std::string Utf16BeMark = "\xFE\xFF";

struct EncodedListCase {
    const char* name;
    std::string list;
    // The inputs there, by their names in UTF-8 (or as bytes).
    Names inputs;
    bool null_names;
    // The code page of a list that is not UTF-8; 0: none, as on POSIX.
    unsigned code_page;
    int status;
    // The outputs made, each from an input of the same stem.
    Names outputs;
    std::string errors;
};

class EncodedList : public ::testing::TestWithParam<EncodedListCase> {};

TEST_P(EncodedList, GivesTheNamesItHoldsOrIsRefused)
{
    const EncodedListCase& c = GetParam();
    FakeSystem system;
    system.code_page = c.code_page;
    system.add_file("list", bytes_of(c.list));
    for (const std::string& input : c.inputs) {
        system.add_file(input, bytes_of("begin 644 a\rKaz\r`\r"));
    }
    std::vector<const char*> arguments = {"-q", "--files-from", "list"};
    if (c.null_names) {
        arguments.push_back("--null");
    }
    const RunOfFake result = run_against(system, arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(std::string(system.standard_error.begin(), system.standard_error.end()), c.errors);
    for (const std::string& input : c.inputs) {
        const std::string output = input.substr(0, input.find('.')) + ".uue";
        const bool wanted = std::find(c.outputs.begin(), c.outputs.end(), output) != c.outputs.end();
        ASSERT_EQ(system.file(output).has_value(), wanted) << hex(bytes_of(output));
        if (wanted) {
            EXPECT_EQ(hex(*system.file(output)), hex(bytes_of("begin 644 a\r\nK!:\r\n`\r\n"))) << output;
        }
    }
    EXPECT_EQ(system.open_files(), 0U);
}

const std::string Cafe = "caf\xC3\xA9.TXT";
const std::string Nihon = "\xE6\x97\xA5\xE6\x9C\xAC.TXT";
// U+1D11E, a pair of surrogates in UTF-16.
const std::string Clef = "\xF0\x9D\x84\x9E.TXT";
const std::u16string AB = u"a.TXT\r\nb.TXT\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodedList,
    ::testing::Values(
        // Notepad's UTF-8: the mark is no part of the first name.
        EncodedListCase{
            "Utf8WithMark", Utf8Mark + "a.TXT\r\nb.TXT\r\n", {"a.TXT", "b.TXT"}, false, 0, 0, {"a.uue", "b.uue"}, ""},
        EncodedListCase{"Utf8WithMarkEndingInNul",
                        Utf8Mark + std::string("a.TXT\0b.TXT\0", 12),
                        {"a.TXT", "b.TXT"},
                        true,
                        0,
                        0,
                        {"a.uue", "b.uue"},
                        ""},
        // PowerShell 5's ">".
        EncodedListCase{
            "Utf16LeWithMark", Utf16LeMark + le(AB), {"a.TXT", "b.TXT"}, false, 0, 0, {"a.uue", "b.uue"}, ""},
        EncodedListCase{
            "Utf16BeWithMark", Utf16BeMark + be(AB), {"a.TXT", "b.TXT"}, false, 0, 0, {"a.uue", "b.uue"}, ""},
        // "cmd /u /c dir /b > names.lst".
        EncodedListCase{"Utf16LeWithoutMark", le(AB), {"a.TXT", "b.TXT"}, false, 0, 0, {"a.uue", "b.uue"}, ""},
        EncodedListCase{"Utf16BeWithoutMark", be(AB), {"a.TXT", "b.TXT"}, false, 0, 0, {"a.uue", "b.uue"}, ""},
        // Without a mark, the first NUL is a high byte although the first
        // unit's is not NUL.
        EncodedListCase{"Utf16LeWithoutMarkStartingBeyondLatin",
                        le(u"\u65E5\u672C.TXT\r\nb.TXT\r\n"),
                        {Nihon, "b.TXT"},
                        false,
                        0,
                        0,
                        {"\xE6\x97\xA5\xE6\x9C\xAC.uue", "b.uue"},
                        ""},
        EncodedListCase{"Utf16InEveryScript",
                        Utf16LeMark + le(u"caf\u00E9.TXT\r\n\u65E5\u672C.TXT\r\n\U0001D11E.TXT"),
                        {Cafe, Nihon, Clef},
                        false,
                        0,
                        0,
                        {"caf\xC3\xA9.uue", "\xE6\x97\xA5\xE6\x9C\xAC.uue", "\xF0\x9D\x84\x9E.uue"},
                        ""},
        EncodedListCase{"Utf16EndingInNul",
                        Utf16LeMark + le(std::u16string(u"a.TXT\0b.TXT\0", 12)),
                        {"a.TXT", "b.TXT"},
                        true,
                        0,
                        0,
                        {"a.uue", "b.uue"},
                        ""},
        // A NUL in a list of lines with no UTF-16 line end is no UTF-16.
        EncodedListCase{"NulAsAHighByteWithoutALineEndUnit",
                        std::string("a.TXT\0b.TXT\0", 12),
                        {"a.TXT", "b.TXT"},
                        false,
                        0,
                        87,
                        {},
                        "quorvel: list: holds a NUL byte: do its names end in NUL? then add --null\n"},
        EncodedListCase{"Utf16CutHalfwayThroughAUnit",
                        Utf16LeMark + le(u"a.TXT\r\nb.TXT") + "\n",
                        {"a.TXT", "b.TXT"},
                        false,
                        0,
                        87,
                        {},
                        "quorvel: list: is UTF-16 LE text that stops halfway through a character\n"},
        EncodedListCase{"Utf32LeRefused",
                        std::string("\xFF\xFE\0\0a\0\0\0\n\0\0\0", 12),
                        {"a"},
                        false,
                        0,
                        87,
                        {},
                        "quorvel: list: is UTF-32 LE text, which quorvel does not read: save it as UTF-8 or UTF-16\n"},
        EncodedListCase{"Utf32BeRefused",
                        std::string("\0\0\xFE\xFF\0\0\0a\0\0\0\n", 12),
                        {"a"},
                        false,
                        1252,
                        87,
                        {},
                        "quorvel: list: is UTF-32 BE text, which quorvel does not read: save it as UTF-8 or UTF-16\n"},
        // cmd's "dir /b > names.lst" on Windows: é as the code page has it.
        EncodedListCase{"NotUtf8InTheCodePage",
                        "b.TXT\r\ncaf\xE9.TXT\r\n",
                        {"b.TXT", Cafe},
                        false,
                        1252,
                        0,
                        {"b.uue", "caf\xC3\xA9.uue"},
                        ""},
        // One name that is not UTF-8 tells the whole list's encoding: the
        // bytes of é in UTF-8 are two letters of the code page.
        EncodedListCase{"OneNameTellsTheWholeList",
                        "caf\xC3\xA9.TXT\r\ncaf\xE9.TXT\r\n",
                        {Cafe, "caf\xC3\x83\xC2\xA9.TXT"},
                        false,
                        1252,
                        0,
                        {"caf\xC3\xA9.uue", "caf\xC3\x83\xC2\xA9.uue"},
                        ""},
        EncodedListCase{"Utf8WhereThereIsACodePage",
                        "b.TXT\r\n" + Cafe + "\r\n",
                        {"b.TXT", Cafe},
                        false,
                        1252,
                        0,
                        {"b.uue", "caf\xC3\xA9.uue"},
                        ""},
        EncodedListCase{"NoTextOfTheCodePage",
                        "b.TXT\r\ncaf\x81.TXT\r\n",
                        {"b.TXT"},
                        false,
                        1252,
                        87,
                        {},
                        "quorvel: list: is neither UTF-8 nor text of code page 1252\n"},
        // Where names are bytes, a list's are taken as they are.
        EncodedListCase{"BytesWithoutACodePage", "caf\xE9.TXT\n", {"caf\xE9.TXT"}, false, 0, 0, {"caf\xE9.uue"}, ""}),
    CaseName());

struct FormCase {
    const char* name;
    std::string bytes;
    bool null_names;
    ListEncoding encoding;
    std::size_t mark;
};

class ListFormOf : public ::testing::TestWithParam<FormCase> {};

TEST_P(ListFormOf, FirstBytes)
{
    const FormCase& c = GetParam();
    const ListForm form =
        list_form(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), c.null_names);
    EXPECT_EQ(static_cast<int>(form.encoding), static_cast<int>(c.encoding));
    EXPECT_EQ(form.mark, c.mark);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListFormOf,
    ::testing::Values(FormCase{"Empty", "", false, ListEncoding::Bytes, 0},
                      FormCase{"Plain", "a.TXT\r\n", false, ListEncoding::Bytes, 0},
                      FormCase{"HalfAUtf8Mark", "\xEF\xBB", false, ListEncoding::Bytes, 0},
                      FormCase{"Utf16LeMarkAlone", "\xFF\xFE", false, ListEncoding::Utf16Le, 2},
                      // UTF-32 LE's mark starts as UTF-16 LE's does.
                      FormCase{"Utf32LeMark", std::string("\xFF\xFE\0\0", 4), true, ListEncoding::Utf32Le, 4},
                      FormCase{"Utf16LeWithoutMarkEndingInNul", std::string("a\0\n\0", 4), true, ListEncoding::Bytes,
                               0},
                      FormCase{"LineEndUnitAtAnOddPlace", std::string("a\0b\n\0", 5), false, ListEncoding::Bytes, 0},
                      FormCase{"Utf16BeLineEndUnit", std::string("\0a\0\n", 4), false, ListEncoding::Utf16Be, 0}),
    CaseName());

// A unit, and a pair of surrogates, cut between two blocks anywhere give the
// same text as the whole; a surrogate alone gets its three-byte form.
TEST(Utf16Reader, CutAnywhereGivesTheWholeText)
{
    const std::string bytes = le(u"a\u00E9\u65E5\U0001D11E\xD800z\xDC00");
    const std::string expected = "a\xC3\xA9\xE6\x97\xA5\xF0\x9D\x84\x9E\xED\xA0\x80z\xED\xB0\x80";
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        Utf16Reader reader(false);
        std::string text(Utf16Reader::room_for(bytes.size()) * 2, '\0');
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        std::size_t written = reader.convert(data, cut, text.data());
        written += reader.convert(data + cut, bytes.size() - cut, text.data() + written);
        std::size_t held = 0;
        EXPECT_TRUE(reader.finish(text.data() + written, held));
        EXPECT_EQ(hex(bytes_of(text.substr(0, written + held))), hex(bytes_of(expected))) << "cut at " << cut;
    }
}

// The last unit of each length of UTF-8 and the first of the next.
TEST(Utf16Reader, EachLengthOfUtf8EndsWhereItShould)
{
    const std::string bytes = be(u"\u007F\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF");
    Utf16Reader reader(true);
    std::string text(Utf16Reader::room_for(bytes.size()), '\0');
    const std::size_t written =
        reader.convert(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), text.data());
    EXPECT_EQ(hex(bytes_of(text.substr(0, written))),
              hex(bytes_of("\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF")));
}

TEST(Utf16Reader, HighSurrogateLastIsKeptAndAByteLastIsNoText)
{
    const std::string bytes = le(u"a\xD83D");
    Utf16Reader reader(false);
    std::string text(16, '\0');
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t written = reader.convert(data, bytes.size(), text.data());
    std::size_t held = 0;
    EXPECT_TRUE(reader.finish(text.data() + written, held));
    EXPECT_EQ(hex(bytes_of(text.substr(0, written + held))), hex(bytes_of("a\xED\xA0\xBD")));

    Utf16Reader odd(true);
    written = odd.convert(data, 3, text.data());
    EXPECT_FALSE(odd.finish(text.data() + written, held));
}

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool utf8;
};

class Utf8Check : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Check, TellsUtf8FromOtherBytes)
{
    EXPECT_EQ(is_utf8(GetParam().bytes.data(), GetParam().bytes.size()), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Check,
                         ::testing::Values(Utf8Case{"Ascii", "a.TXT", true}, Utf8Case{"TwoBytes", "caf\xC3\xA9", true},
                                           Utf8Case{"FourBytes", "\xF0\x9D\x84\x9E", true},
                                           Utf8Case{"SurrogateAlone", "\xED\xA0\x80", true},
                                           Utf8Case{"Latin1", "caf\xE9", false}, Utf8Case{"CutOff", "caf\xC3", false},
                                           Utf8Case{"Overlong", "\xC0\xAF", false},
                                           Utf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", false},
                                           Utf8Case{"BeyondU10FFFF", "\xF4\x90\x80\x80", false},
                                           Utf8Case{"LastOfU10FFFF", "\xF4\x8F\xBF\xBF", true},
                                           Utf8Case{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", false},
                                           Utf8Case{"LeadOfNoSequence", "\xF5\x80\x80\x80", false},
                                           Utf8Case{"LoneContinuation", "\x80", false},
                                           Utf8Case{"BadSecondContinuation", "\xE6\x97\x41", false}),
                         CaseName());

}  // namespace
}  // namespace quorvel::testing
