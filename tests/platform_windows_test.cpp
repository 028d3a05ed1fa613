// The Windows side of the platform layer: how last-error codes become the DOS
// error numbers that users see, and how names cross between UTF-16 and UTF-8.
#include "platform/platform.h"
#include "platform/wide_text.h"
#include "support/bytes.h"

#include <gtest/gtest.h>
#include <string>

namespace quorvel::testing {
namespace {

struct LastErrorCase {
    const char* name;
    int error;
    int dos_error;
};

void PrintTo(const LastErrorCase& c, std::ostream* out)
{
    *out << c.name << " (" << c.error << ")";
}

class DosErrorFromLastError : public ::testing::TestWithParam<LastErrorCase> {};

TEST_P(DosErrorFromLastError, MapsToTheDosNumberWhicheverTheDirection)
{
    for (const platform::Direction direction : {platform::Direction::Reading, platform::Direction::Writing}) {
        EXPECT_EQ(platform::dos_error_from_system(GetParam().error, direction), GetParam().dos_error)
            << GetParam().name << " (" << GetParam().error << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DosErrorFromLastError,
    ::testing::Values(LastErrorCase{"FileNotFound", 2, 2}, LastErrorCase{"PathNotFound", 3, 3},
                      LastErrorCase{"TooManyOpenFiles", 4, 4}, LastErrorCase{"AccessDenied", 5, 5},
                      LastErrorCase{"InvalidHandle", 6, 6}, LastErrorCase{"WriteProtect", 19, 150},
                      LastErrorCase{"BadUnit", 20, 151}, LastErrorCase{"NotReady", 21, 152},
                      LastErrorCase{"BadCommand", 22, 153}, LastErrorCase{"Crc", 23, 154},
                      LastErrorCase{"BadLength", 24, 155}, LastErrorCase{"Seek", 25, 156},
                      LastErrorCase{"NotDosDisk", 26, 157}, LastErrorCase{"SectorNotFound", 27, 158},
                      LastErrorCase{"OutOfPaper", 28, 159}, LastErrorCase{"WriteFault", 29, 160},
                      LastErrorCase{"ReadFault", 30, 161}, LastErrorCase{"GenFailure", 31, 162},
                      LastErrorCase{"SharingViolation", 32, 32}, LastErrorCase{"LockViolation", 33, 162},
                      LastErrorCase{"HandleDiskFull", 39, 101}, LastErrorCase{"DiskFull", 112, 101},
                      LastErrorCase{"InvalidName", 123, 3}, LastErrorCase{"FilenameExcedRange", 206, 3},
                      LastErrorCase{"InvalidFunction", 1, 162}, LastErrorCase{"NotEnoughMemory", 8, 162},
                      LastErrorCase{"InvalidDrive", 15, 162}, LastErrorCase{"FileExists", 80, 162},
                      LastErrorCase{"InvalidParameter", 87, 162}, LastErrorCase{"BrokenPipe", 109, 162},
                      LastErrorCase{"BeyondTheCriticalErrors", 18, 162}, LastErrorCase{"Zero", 0, 162}),
    CaseName());

struct TextCase {
    const char* name;
    std::u16string units;
    std::string bytes;
};

void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.name;
}

Bytes bytes_in(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

class WideText : public ::testing::TestWithParam<TextCase> {};

TEST_P(WideText, Utf16BecomesUtf8)
{
    const TextCase& c = GetParam();
    std::string into(c.bytes.size() + 1, 'x');
    const std::size_t length = platform::utf8_from_utf16(c.units.data(), c.units.size(), into.data(), into.size());
    ASSERT_EQ(length, c.bytes.size());
    EXPECT_EQ(into[length], '\0');
    into.resize(length);
    EXPECT_EQ(hex(bytes_in(into)), hex(bytes_in(c.bytes)));
}

TEST_P(WideText, Utf8BecomesUtf16Again)
{
    const TextCase& c = GetParam();
    std::u16string into(c.units.size() + 1, u'x');
    const std::size_t length = platform::utf16_from_utf8(c.bytes.c_str(), into.data(), into.size());
    ASSERT_EQ(length, c.units.size());
    EXPECT_EQ(into[length], u'\0');
    into.resize(length);
    EXPECT_TRUE(into == c.units);
}

TEST_P(WideText, OneByteTooFewIsRefused)
{
    const TextCase& c = GetParam();
    std::string bytes(c.bytes.size(), 'x');
    EXPECT_EQ(platform::utf8_from_utf16(c.units.data(), c.units.size(), bytes.data(), bytes.size()), bytes.size());
    std::u16string units(c.units.size(), u'x');
    EXPECT_EQ(platform::utf16_from_utf8(c.bytes.c_str(), units.data(), units.size()), units.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WideText,
    ::testing::Values(TextCase{"Empty", u"", ""}, TextCase{"Ascii", u"PIC.HQX", "PIC.HQX"},
                      TextCase{"TwoByte", u"caf\u00e9.txt", "caf\xc3\xa9.txt"},
                      TextCase{"ThreeByte", u"\u65e5\u672c.txt", "\xe6\x97\xa5\xe6\x9c\xac.txt"},
                      TextCase{"LastOfEachLength", u"\u007f\u07ff\uffff", "\x7f\xdf\xbf\xef\xbf\xbf"},
                      TextCase{"SurrogatePair", u"\U0001F600", "\xf0\x9f\x98\x80"},
                      TextCase{"LastCodePoint", u"\U0010FFFF", "\xf4\x8f\xbf\xbf"},
                      TextCase{"LoneHighSurrogate", std::u16string{u'a', char16_t{0xD83D}, u'b'},
                               "a\xed\xa0\xbd"
                               "b"},
                      TextCase{"LoneLowSurrogate", std::u16string{char16_t{0xDE00}}, "\xed\xb8\x80"},
                      TextCase{"LowBeforeHigh", std::u16string{char16_t{0xDE00}, char16_t{0xD83D}},
                               "\xed\xb8\x80\xed\xa0\xbd"}),
    CaseName());

struct BadTextCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const BadTextCase& c, std::ostream* out)
{
    *out << c.name;
}

class NotUtf8 : public ::testing::TestWithParam<BadTextCase> {};

TEST_P(NotUtf8, IsRefused)
{
    std::u16string units(64, u'x');
    EXPECT_EQ(platform::utf16_from_utf8(GetParam().bytes.c_str(), units.data(), units.size()), units.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotUtf8,
    ::testing::Values(BadTextCase{"StrayContinuation", "a\x80"}, BadTextCase{"CutSequence", "\xc3"},
                      BadTextCase{"CutBeforeAnother", "\xe6\x97"
                                                      "a"},
                      BadTextCase{"OverlongSlash", "\xc0\xaf"}, BadTextCase{"OverlongThreeByte", "\xe0\x80\xaf"},
                      BadTextCase{"BeyondUnicode", "\xf4\x90\x80\x80"},
                      BadTextCase{"FiveByteLead", "\xf8\x88\x80\x80\x80"}, BadTextCase{"ByteFF", "\xff"}),
    CaseName());

}  // namespace
}  // namespace quorvel::testing
