// The Windows side of the platform layer: how last-error codes become the DOS
// error numbers that users see, how names cross between UTF-16 and UTF-8 and
// take their long form, what the calls on files tell, and what the system
// tells of the processors a run may use.
#include "platform/platform.h"
#include "platform/threads.h"
#include "platform/wide_text.h"
#include "platform/windows_looks.h"
#include "platform/windows_names.h"
#include "platform/windows_process.h"
#include "platform/windows_writes.h"
#include "support/bytes.h"
#include "support/name_cases.h"
#include "support/scratch_directory.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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
                      LastErrorCase{"InvalidParameter", 87, 162}, LastErrorCase{"BrokenPipe", 109, 109},
                      LastErrorCase{"NoData", 232, 109}, LastErrorCase{"PipeNotConnected", 233, 109},
                      LastErrorCase{"BeyondTheCriticalErrors", 18, 162}, LastErrorCase{"Zero", 0, 162}),
    CaseName());

struct TextCase {
    const char* name;
    std::u16string units;
    std::string bytes;
};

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
    ::testing::Values(
        TextCase{"Empty", u"", ""}, TextCase{"Ascii", u"PIC.HQX", "PIC.HQX"},
        TextCase{"TwoByte", u"caf\u00e9.txt", "caf\xc3\xa9.txt"},
        TextCase{"ThreeByte", u"\u65e5\u672c.txt", "\xe6\x97\xa5\xe6\x9c\xac.txt"},
        TextCase{"LastOfEachLength", u"\u007f\u07ff\uffff", "\x7f\xdf\xbf\xef\xbf\xbf"},
        TextCase{"FirstOfEachLength", u"\u0080\u0800\U00010000", "\xc2\x80\xe0\xa0\x80\xf0\x90\x80\x80"},
        TextCase{"SurrogatePair", u"\U0001F600", "\xf0\x9f\x98\x80"},
        TextCase{"LastCodePoint", u"\U0010FFFF", "\xf4\x8f\xbf\xbf"},
        TextCase{"LoneHighSurrogate", std::u16string{u'a', char16_t{0xD83D}, u'b'},
                 "a\xed\xa0\xbd"
                 "b"},
        TextCase{"LoneLowSurrogate", std::u16string{char16_t{0xDE00}}, "\xed\xb8\x80"},
        TextCase{"LowBeforeHigh", std::u16string{char16_t{0xDE00}, char16_t{0xD83D}}, "\xed\xb8\x80\xed\xa0\xbd"},
        // A low surrogate is no high one: two of them are two units.
        TextCase{"TwoLowSurrogates", std::u16string{char16_t{0xDE00}, char16_t{0xDE01}}, "\xed\xb8\x80\xed\xb8\x81"},
        TextCase{"LowBeforeAPair", std::u16string{char16_t{0xDC00}, char16_t{0xD83D}, char16_t{0xDE00}},
                 "\xed\xb0\x80\xf0\x9f\x98\x80"}),
    CaseName());

struct BadTextCase {
    const char* name;
    std::string bytes;
};

class NotUtf8 : public ::testing::TestWithParam<BadTextCase> {};

TEST_P(NotUtf8, IsRefused)
{
    std::u16string units(64, u'x');
    EXPECT_EQ(platform::utf16_from_utf8(GetParam().bytes.c_str(), units.data(), units.size()), units.size());
}

// Refused for want of room, the text writes nothing past it, not even its NUL:
// a unit after the room keeps its value.
TEST(WideTextRoom, NothingIsWrittenPastTheRoom)
{
    std::u16string units(3, u'x');
    EXPECT_EQ(platform::utf16_from_utf8("ab", units.data(), 2), 2U);
    EXPECT_EQ(units[2], u'x');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotUtf8,
    ::testing::Values(BadTextCase{"StrayContinuation", "a\x80"}, BadTextCase{"CutSequence", "\xc3"},
                      BadTextCase{"CutBeforeAnother", "\xe6\x97"
                                                      "a"},
                      BadTextCase{"OverlongSlash", "\xc0\xaf"}, BadTextCase{"OverlongThreeByte", "\xe0\x80\xaf"},
                      BadTextCase{"BeyondUnicode", "\xf4\x90\x80\x80"},
                      BadTextCase{"FiveByteLead", "\xf8\x88\x80\x80\x80"}, BadTextCase{"ByteFF", "\xff"},
                      // F8 leads no sequence, even one whose bits would make a code point.
                      BadTextCase{"F8LeadWithThreeMore", "\xf8\x90\x80\x80"}),
    CaseName());

// The console's bytes as UTF-16, in pieces cut anywhere: whatever the cut,
// the units are those of the whole.
struct StreamedTextCase {
    const char* name;
    std::string bytes;
    std::u16string units;
};

std::u16string streamed(platform::Utf16Stream& text, const std::string& bytes)
{
    std::u16string units(bytes.size() * 2 + platform::Utf16Stream::LeastRoom, u'x');
    std::size_t taken = 0;
    const std::size_t count = text.convert(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                           units.data(), units.size(), taken);
    EXPECT_EQ(taken, bytes.size()) << "room for every byte was given";
    units.resize(count);
    return units;
}

std::string hex_units(const std::u16string& units)
{
    std::string text;
    for (const char16_t unit : units) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04x ", static_cast<unsigned>(unit));
        text += digits;
    }
    return text;
}

class Utf16Stream : public ::testing::TestWithParam<StreamedTextCase> {};

TEST_P(Utf16Stream, GivesTheUnitsOfTheWholeWhereverTheBytesAreCut)
{
    const StreamedTextCase& c = GetParam();
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
        platform::Utf16Stream text;
        std::u16string units = streamed(text, c.bytes.substr(0, cut));
        units += streamed(text, c.bytes.substr(cut));
        EXPECT_EQ(hex_units(units), hex_units(c.units)) << "cut after " << cut << " bytes";
    }
}

TEST_P(Utf16Stream, GivesTheUnitsOfTheWholeByteByByte)
{
    const StreamedTextCase& c = GetParam();
    platform::Utf16Stream text;
    std::u16string units;
    for (const char byte : c.bytes) {
        units += streamed(text, std::string(1, byte));
    }
    EXPECT_EQ(hex_units(units), hex_units(c.units));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16Stream,
    ::testing::Values(StreamedTextCase{"ConsoleText", "Quorvel 0.3\r\n\n..\r\n", u"Quorvel 0.3\r\n\n..\r\n"},
                      StreamedTextCase{"TwoByte", "caf\xc3\xa9.txt: ", u"caf\u00e9.txt: "},
                      StreamedTextCase{"ThreeByte", "\xe6\x97\xa5\xe6\x9c\xac.txt", u"\u65e5\u672c.txt"},
                      StreamedTextCase{"FourByte",
                                       "a\xf0\x9f\x98\x80"
                                       "b",
                                       u"a\U0001F600b"},
                      StreamedTextCase{"LoneLowSurrogate", "\xed\xb8\x80\xed\xb8\x81", std::u16string{0xDE00, 0xDE01}},
                      StreamedTextCase{"StrayContinuation",
                                       "a\x80"
                                       "b",
                                       u"a\ufffdb"},
                      StreamedTextCase{"BrokenOff",
                                       "\xe6\x97"
                                       "a",
                                       u"\ufffda"},
                      StreamedTextCase{"BrokenOffByALead", "\xe6\xc3\xa9", u"\ufffd\u00e9"},
                      StreamedTextCase{"Overlong", "\xc0\xaf.", u"\ufffd."},
                      StreamedTextCase{"BeyondUnicode", "\xf4\x90\x80\x80.", u"\ufffd."},
                      StreamedTextCase{"NoLead", "\xff\xf8.", u"\ufffd\ufffd."},
                      StreamedTextCase{"F8LeadWithThreeMore", "\xf8\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"}),
    CaseName());

// A sequence that the piece cuts is held back, not shown half: the next piece
// finishes it.
TEST(Utf16StreamCut, HoldsTheCutSequenceBack)
{
    platform::Utf16Stream text;
    EXPECT_EQ(hex_units(streamed(text, "\xe2\x82")), hex_units(u""));
    EXPECT_EQ(hex_units(streamed(text, "\xac!")), hex_units(u"\u20ac!"));
}

// Little room: only as many bytes are taken as their units fit, and the rest
// waits for the next call.
TEST(Utf16StreamRoom, TakesNoMoreBytesThanTheRoomFits)
{
    platform::Utf16Stream text;
    const std::string bytes = "ab\xf0\x9f\x98\x80"
                              "cd";
    const auto* next = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    std::u16string all;
    while (left > 0) {
        char16_t units[platform::Utf16Stream::LeastRoom] = {};
        std::size_t taken = 0;
        const std::size_t count = text.convert(next, left, units, platform::Utf16Stream::LeastRoom, taken);
        ASSERT_GT(taken, 0U);
        all.append(units, count);
        next += taken;
        left -= taken;
    }
    EXPECT_EQ(hex_units(all), hex_units(u"ab\U0001F600cd"));
}

// --- the loop over short writes ---------------------------------------------

// A call of the system's that stores at most so many units, as a pipe that
// does not wait stores what its room takes; every call is noted.
struct ShortStore {
    ShortStore(std::size_t most_units, std::size_t stores, bool failing = false)
        : most(most_units), stores_before_nothing(stores), fails(failing)
    {
    }

    std::size_t most;
    std::size_t stores_before_nothing;
    bool fails;
    std::vector<platform::StoreCount> asked;
    std::string stored;

    template <typename Unit>
    bool operator()(const Unit* units, platform::StoreCount count, platform::StoreCount& done)
    {
        asked.push_back(count);
        if (fails) {
            return false;
        }
        done = 0;
        if (stores_before_nothing > 0) {
            --stores_before_nothing;
            done = static_cast<platform::StoreCount>(std::min<std::size_t>(count, most));
        }
        for (platform::StoreCount unit = 0; unit < done; ++unit) {
            stored += static_cast<char>(units[unit]);
        }
        return true;
    }
};

const std::string TenBytes = "0123456789";

platform::WriteEnd written_through(ShortStore& store)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(TenBytes.data());
    return platform::write_whole(bytes, TenBytes.size(), std::ref(store));
}

// Each short write is followed by one of the rest, until all is stored.
TEST(WriteWhole, GivesTheRestAgainAfterAShortWrite)
{
    ShortStore store{3, 100};
    EXPECT_EQ(written_through(store), platform::WriteEnd::Whole);
    EXPECT_EQ(store.stored, "0123456789");
    EXPECT_EQ(store.asked, (std::vector<platform::StoreCount>{10, 7, 4, 1}));
}

// A console takes UTF-16 units, and may store fewer of them too.
TEST(WriteWhole, GivesTheRestOfTheUnitsAgain)
{
    ShortStore store{2, 100};
    const std::u16string units = u"a\u00e9b";
    EXPECT_EQ(platform::write_whole(units.data(), units.size(), std::ref(store)), platform::WriteEnd::Whole);
    EXPECT_EQ(store.asked, (std::vector<platform::StoreCount>{3, 1}));
    EXPECT_EQ(hex(bytes_of(store.stored)), hex(bytes_of("a\xe9"
                                                        "b")));
}

// A call that stores nothing, as a full pipe that does not wait, ends it.
TEST(WriteWhole, CallThatStoresNothingEndsIt)
{
    ShortStore store{4, 1};
    EXPECT_EQ(written_through(store), platform::WriteEnd::StoredNothing);
    EXPECT_EQ(store.stored, "0123");
    EXPECT_EQ(store.asked, (std::vector<platform::StoreCount>{10, 6}));
}

TEST(WriteWhole, FailedCallEndsIt)
{
    ShortStore store{4, 100, true};
    EXPECT_EQ(written_through(store), platform::WriteEnd::Failed);
    EXPECT_EQ(store.asked, (std::vector<platform::StoreCount>{10}));
}

// --- the long form of names ------------------------------------------------

std::string narrow(const std::wstring& wide)
{
    return {wide.begin(), wide.end()};
}

struct WholeFormCase {
    const char* name;
    std::wstring full;
    std::wstring expected;
};

class WholeNameForm : public ::testing::TestWithParam<WholeFormCase> {};

TEST_P(WholeNameForm, PutsThePrefixThatLiftsTheLimit)
{
    std::wstring into(platform::SystemNameRoom, L'x');
    const std::size_t length = platform::whole_name_form(GetParam().full.c_str(), into.data(), into.size());
    ASSERT_LT(length, into.size());
    EXPECT_EQ(narrow(into.substr(0, length)), narrow(GetParam().expected));
    EXPECT_EQ(into[length], L'\0');
}

INSTANTIATE_TEST_SUITE_P(Cases, WholeNameForm,
                         ::testing::Values(WholeFormCase{"DriveLetter", L"C:\\dir\\pic.hqx",
                                                         L"\\\\?\\C:\\dir\\pic.hqx"},
                                           WholeFormCase{"NetworkShare", L"\\\\server\\share\\pic.hqx",
                                                         L"\\\\?\\UNC\\server\\share\\pic.hqx"},
                                           WholeFormCase{"AlreadyWhole", L"\\\\?\\C:\\pic.hqx", L"\\\\?\\C:\\pic.hqx"},
                                           WholeFormCase{"Device", L"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"}),
                         CaseName());

TEST(WholeNameFormRoom, OneUnitTooFewIsRefused)
{
    const std::wstring full = L"C:\\x";
    // The prefix, the name and the NUL: 4 + 4 + 1.
    std::wstring into(8, L'x');
    EXPECT_EQ(platform::whole_name_form(full.c_str(), into.data(), into.size()), into.size());
}

// Refused for want of room, the form writes nothing past it, not even its NUL:
// a unit after the room keeps its value.
TEST(WholeNameFormRoom, NothingIsWrittenPastTheRoom)
{
    const std::wstring full = L"C:\\x";
    std::wstring into(9, L'x');
    EXPECT_EQ(platform::whole_name_form(full.c_str(), into.data(), 8), 8U);
    EXPECT_EQ(into[8], L'x');
}

struct NameLengthCase {
    const char* name;
    std::size_t length;
    bool whole;
};

// A full name of length characters: a drive, a folder of 200 and the rest.
std::string full_name_of_length(std::size_t length)
{
    const std::string folder = "C:\\" + std::string(200, 'a') + "\\";
    return folder + std::string(length - folder.size(), 'b');
}

class SystemName : public ::testing::TestWithParam<NameLengthCase> {};

// The ordinary form ends at 259 characters and the NUL: from 260 on, only the
// prefixed form opens the name whole.
TEST_P(SystemName, TakesTheWholeFormPastTheOrdinaryLength)
{
    const std::string name = full_name_of_length(GetParam().length);
    std::wstring into(platform::SystemNameRoom, L'x');
    ASSERT_TRUE(platform::system_name(name.c_str(), into.data(), into.size()));
    const std::string expected = (GetParam().whole ? "\\\\?\\" : "") + name;
    EXPECT_EQ(narrow(into.substr(0, into.find(L'\0'))), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemName,
    ::testing::Values(NameLengthCase{"Length259", 259, false}, NameLengthCase{"Length260", 260, true},
                      NameLengthCase{"Length261", 261, true}, NameLengthCase{"Length262", 262, true},
                      NameLengthCase{"Length300", 300, true}, NameLengthCase{"Length358", 358, true},
                      NameLengthCase{"Length359", 359, true}, NameLengthCase{"Length360", 360, true}),
    CaseName());

struct RefusedNameCase {
    const char* name;
    std::string text;
};

class SystemNameRefused : public ::testing::TestWithParam<RefusedNameCase> {};

TEST_P(SystemNameRefused, NamesNoFile)
{
    std::wstring into(platform::SystemNameRoom, L'x');
    EXPECT_FALSE(platform::system_name(GetParam().text.c_str(), into.data(), into.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemNameRefused,
                         ::testing::Values(RefusedNameCase{"PartOf256", "C:\\" + std::string(256, 'p')},
                                           RefusedNameCase{"NotUtf8", "pic\xff.hqx"}),
                         CaseName());

class SystemNameAccepted : public ::testing::TestWithParam<RefusedNameCase> {};

// Such names may be files: they are given to the system.
TEST_P(SystemNameAccepted, IsGivenAsItIs)
{
    std::wstring into(platform::SystemNameRoom, L'x');
    EXPECT_TRUE(platform::system_name(GetParam().text.c_str(), into.data(), into.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemNameAccepted,
                         ::testing::Values(RefusedNameCase{"PartOf255", "C:\\" + std::string(255, 'p')},
                                           RefusedNameCase{"PartsOf255", std::string(255, 'p') + "\\" +
                                                                             std::string(255, 'q') + "\\x"},
                                           RefusedNameCase{"LoneLowSurrogate", "x\xed\xb8\x80.txt"}),
                         CaseName());

// A pattern's folder part ends at its last '\\', '/' or drive colon.
struct FolderPartCase {
    const char* name;
    const char* pattern;
    std::size_t length;
};

class FolderPartLength : public ::testing::TestWithParam<FolderPartCase> {};

TEST_P(FolderPartLength, EndsAtTheLastSeparatorOrDrive)
{
    EXPECT_EQ(platform::folder_part_length(GetParam().pattern), GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderPartLength,
                         ::testing::Values(FolderPartCase{"NoFolder", "*.txt", 0},
                                           FolderPartCase{"Drive", "Z:*.txt", 2},
                                           FolderPartCase{"Backslash", "sub\\*.txt", 4},
                                           FolderPartCase{"Slash", "sub/*.txt", 4},
                                           FolderPartCase{"DriveAndFolders", "C:\\a.b/c\\?.txt", 9}),
                         CaseName());

// --- the calls on files ----------------------------------------------------

platform::System& real()
{
    return platform::this_system();
}

class WindowsFiles : public ScratchDirectory {
protected:
    [[nodiscard]] std::string name_of(const std::string& name) const { return at(name).u8string(); }

    platform::OutputPlace found_output(const std::string& name)
    {
        platform::OutputPlace place;
        EXPECT_FALSE(real().find_output(name_of(name).c_str(), place).failed()) << name;
        return place;
    }
};

TEST_F(WindowsFiles, WriteThatStoresNothingIsDiskFull)
{
    // A pipe that does not wait, with nobody reading it: once its room is
    // taken, a write returns at once having stored nothing.
    const std::wstring name = L"\\\\.\\pipe\\quorvel-full-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE writer =
        CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 1, 1, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const HANDLE reader = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    const Bytes block = repeated('x', 1 << 20);
    const platform::Outcome outcome =
        real().write_all(platform::File{reinterpret_cast<std::intptr_t>(writer)}, block.data(), block.size());
    EXPECT_EQ(outcome.error, 101);
    EXPECT_EQ(outcome.system_code, 0);
    CloseHandle(reader);
    CloseHandle(writer);
}

TEST_F(WindowsFiles, FailedCloseIsTold)
{
    const HANDLE handle = CreateFileW(at("f").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    const platform::File file{reinterpret_cast<std::intptr_t>(handle)};
    ASSERT_FALSE(real().close(file, platform::Direction::Writing).failed());
    // The handle is gone: closing it again is refused by the system.
    const platform::Outcome again = real().close(file, platform::Direction::Writing);
    EXPECT_EQ(again.error, 6);
    EXPECT_EQ(again.system_code, 6);
}

// An output that went between the look and the open is a name that changed:
// the caller looks again, and does not report it gone.
TEST_F(WindowsFiles, OutputGoneBeforeItsOpenIsAChangedName)
{
    write_file(at("out"), bytes_of("an older output"));
    const platform::OutputPlace place = found_output("out");
    ASSERT_EQ(place.kind, platform::EntryKind::Present);
    fs::remove(at("out"));
    platform::File file{};
    const platform::Outcome opened = real().open_existing(place, platform::Access::ReadingAndWriting, file);
    EXPECT_EQ(opened.error, 2);
    EXPECT_TRUE(opened.name_changed);
}

// The first block is read at the file's start, and the next write still goes
// there: the read by offset moved the file's pointer, which is put back.
TEST_F(WindowsFiles, FirstBlockReadLeavesTheNextWriteAtTheStart)
{
    write_file(at("out"), bytes_of("an older text"));
    const platform::OutputPlace place = found_output("out");
    platform::File file{};
    ASSERT_FALSE(real().open_existing(place, platform::Access::ReadingAndWriting, file).failed());
    Bytes block(64, 'x');
    std::size_t delivered = 0;
    EXPECT_FALSE(real().read_at(file, 0, block.data(), block.size(), delivered).failed());
    block.resize(delivered);
    EXPECT_EQ(hex(block), hex(bytes_of("an older text")));
    const Bytes written = bytes_of("new");
    EXPECT_FALSE(real().write_all(file, written.data(), written.size()).failed());
    EXPECT_FALSE(real().close(file, platform::Direction::Writing).failed());
    EXPECT_EQ(hex(read_file(at("out"))), hex(bytes_of("newolder text")));
}

// A file that another program emptied after the look: its first block is
// nothing, which the system tells as the end of the file, no failure.
TEST_F(WindowsFiles, FirstBlockOfAnEmptyFileIsNothing)
{
    write_file(at("out"), bytes_of(""));
    const platform::OutputPlace place = found_output("out");
    platform::File file{};
    ASSERT_FALSE(real().open_existing(place, platform::Access::ReadingAndWriting, file).failed());
    Bytes block(64, 'x');
    std::size_t delivered = 64;
    const platform::Outcome read = real().read_at(file, 0, block.data(), block.size(), delivered);
    EXPECT_FALSE(read.failed()) << read.system_code;
    EXPECT_EQ(delivered, 0U);
    EXPECT_FALSE(real().close(file, platform::Direction::Writing).failed());
}

struct LookCase {
    const char* name;
    // Opens what is looked at, in the test's folder.
    std::function<HANDLE(const fs::path&)> open;
    platform::FileKind kind;
    bool has_identity;
};

class Stat : public WindowsFiles, public ::testing::WithParamInterface<LookCase> {};

TEST_P(Stat, TellsTheKindAndWhetherItHasAnIdentity)
{
    const HANDLE handle = GetParam().open(directory_);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    platform::FileFacts facts;
    const platform::Outcome outcome = real().stat(platform::File{reinterpret_cast<std::intptr_t>(handle)}, facts);
    CloseHandle(handle);
    EXPECT_FALSE(outcome.failed()) << outcome.system_code;
    EXPECT_EQ(static_cast<int>(facts.kind), static_cast<int>(GetParam().kind));
    EXPECT_EQ(facts.has_identity, GetParam().has_identity);
    EXPECT_FALSE(facts.placeholder);
}

HANDLE open_new_file(const fs::path& directory)
{
    return CreateFileW((directory / "f").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
}

HANDLE open_folder(const fs::path& directory)
{
    return CreateFileW(directory.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

HANDLE open_pipe_end(const fs::path& /*directory*/)
{
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    if (CreatePipe(&reading, &writing, nullptr, 0) == 0) {
        return INVALID_HANDLE_VALUE;
    }
    CloseHandle(writing);
    return reading;
}

HANDLE open_null_device(const fs::path& /*directory*/)
{
    return CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, Stat,
                         ::testing::Values(LookCase{"File", open_new_file, platform::FileKind::Regular, true},
                                           LookCase{"Folder", open_folder, platform::FileKind::Directory, true},
                                           LookCase{"Pipe", open_pipe_end, platform::FileKind::Pipe, false},
                                           LookCase{"NullDevice", open_null_device, platform::FileKind::CharacterDevice,
                                                    false}),
                         CaseName());

TEST_F(WindowsFiles, TwoNamesOfOneFileHaveOneIdentity)
{
    write_file(at("pic.uue"), bytes_of("x"));
    write_file(at("other"), bytes_of("x"));
    platform::FileFacts first;
    platform::FileFacts same;
    platform::FileFacts other;
    ASSERT_FALSE(real().stat_name(name_of("pic.uue").c_str(), first).failed());
    ASSERT_FALSE(real().stat_name(name_of("PIC.UUE").c_str(), same).failed());
    ASSERT_FALSE(real().stat_name(name_of("other").c_str(), other).failed());
    EXPECT_TRUE(first.identity == same.identity);
    EXPECT_FALSE(first.identity == other.identity);
    EXPECT_EQ(first.size, 1U);
}

// --- patterns --------------------------------------------------------------

class Gathered final : public platform::Texts::NameVisitor {
public:
    void visit(const char* name) override { names.emplace_back(name); }
    std::vector<std::string> names;
};

struct PatternCase {
    const char* name;
    // Files and folders (ending in "/") made in the test's folder first.
    std::vector<std::string> made;
    // The pattern after the test's folder.
    std::string pattern;
    // What is visited, after the test's folder, in any order.
    std::vector<std::string> expected;
};

class Expand : public WindowsFiles, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(Expand, VisitsTheFilesTheLastPartMatches)
{
    const PatternCase& c = GetParam();
    for (const std::string& made : c.made) {
        const fs::path path = directory_ / fs::u8path(made);
        fs::create_directories(made.back() == '/' ? path : path.parent_path());
        if (made.back() != '/') {
            write_file(path, bytes_of("x"));
        }
    }
    const std::string folder = name_of("");
    Gathered gathered;
    (void)real().expand((folder + c.pattern).c_str(), gathered);
    std::vector<std::string> expected;
    for (const std::string& name : c.expected) {
        expected.push_back(folder + name);
    }
    std::sort(gathered.names.begin(), gathered.names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(gathered.names, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Expand,
    ::testing::Values(
        PatternCase{"StarMatchesInAnyCase", {"a.txt", "B.TXT", "c.doc", "d.txt/"}, "*.TXT", {"a.txt", "B.TXT"}},
        PatternCase{"QuestionMarkIsOneCharacter", {"a.txt", "bb.txt"}, "?.txt", {"a.txt"}},
        PatternCase{"InAFolderKeepsItAsTyped", {"sub/x.txt", "y.txt"}, "sub\\*.txt", {"sub\\x.txt"}},
        PatternCase{"NoMatchVisitsNothing", {"a.txt"}, "*.none", {}},
        PatternCase{"PlainNameIsItselfEvenMissing", {}, "missing.txt", {"missing.txt"}},
        PatternCase{"NonAsciiNameComesBackInUtf8", {"caf\xc3\xa9.txt"}, "*.txt", {"caf\xc3\xa9.txt"}},
        // The system matches the short name A~1.TXT too; the user sees a.txtx.
        PatternCase{"ShortNameMatchIsLeftOut", {"a.txtx", "b.txt"}, "*.TXT", {"b.txt"}},
        PatternCase{"StarDotStarIsEveryName", {"README", "a.txt"}, "*.*", {"README", "a.txt"}}),
    CaseName());

// A pattern that matches nothing is no failure: the batch tells it.
TEST_F(WindowsFiles, PatternThatMatchesNothingIsNoFailure)
{
    write_file(at("a.txt"), bytes_of("x"));
    Gathered gathered;
    const platform::Outcome outcome = real().expand(name_of("*.none").c_str(), gathered);
    EXPECT_FALSE(outcome.failed()) << outcome.system_code;
    EXPECT_EQ(gathered.names, std::vector<std::string>{});
}

// As dir lists a folder: hidden and system files are no match of a pattern,
// and a name given whole is itself whatever its attributes.
struct AttributeCase {
    const char* name;
    DWORD attributes;
    std::string pattern;
    bool visited;
};

class ExpandAttributes : public WindowsFiles, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(ExpandAttributes, VisitsOnlyWhatDirLists)
{
    const AttributeCase& c = GetParam();
    write_file(at("f.txt"), bytes_of("x"));
    ASSERT_NE(SetFileAttributesW(at("f.txt").c_str(), c.attributes), 0);
    Gathered gathered;
    (void)real().expand(name_of(c.pattern).c_str(), gathered);
    SetFileAttributesW(at("f.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(gathered.names, c.visited ? std::vector<std::string>{name_of("f.txt")} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, ExpandAttributes,
                         ::testing::Values(AttributeCase{"Plain", FILE_ATTRIBUTE_NORMAL, "*.txt", true},
                                           AttributeCase{"ReadOnly", FILE_ATTRIBUTE_READONLY, "*.txt", true},
                                           AttributeCase{"Archive", FILE_ATTRIBUTE_ARCHIVE, "?.txt", true},
                                           AttributeCase{"Hidden", FILE_ATTRIBUTE_HIDDEN, "*.txt", false},
                                           AttributeCase{"System", FILE_ATTRIBUTE_SYSTEM, "*", false},
                                           AttributeCase{"HiddenSystem", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
                                                         "f.*", false},
                                           AttributeCase{"HiddenGivenWhole", FILE_ATTRIBUTE_HIDDEN, "f.txt", true},
                                           AttributeCase{"SystemGivenWhole", FILE_ATTRIBUTE_SYSTEM, "f.txt", true}),
                         CaseName());

struct ListedCase {
    const char* name;
    DWORD attributes;
    bool listed;
};

class IsListedByPatterns : public ::testing::TestWithParam<ListedCase> {};

TEST_P(IsListedByPatterns, LeavesOutFoldersHiddenAndSystemFiles)
{
    EXPECT_EQ(platform::is_listed_by_patterns(GetParam().attributes), GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(Cases, IsListedByPatterns,
                         ::testing::Values(ListedCase{"Normal", FILE_ATTRIBUTE_NORMAL, true},
                                           ListedCase{"ReadOnlyArchive",
                                                      FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, true},
                                           ListedCase{"Compressed", FILE_ATTRIBUTE_COMPRESSED, true},
                                           ListedCase{"Directory", FILE_ATTRIBUTE_DIRECTORY, false},
                                           ListedCase{"Hidden", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE, false},
                                           ListedCase{"System", FILE_ATTRIBUTE_SYSTEM, false}),
                         CaseName());

struct WildcardCase {
    const char* name;
    std::wstring pattern;
    std::wstring found;
    bool matches;
};

class MatchesPattern : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(MatchesPattern, TellsWhetherTheLongNameMatches)
{
    EXPECT_EQ(platform::matches_pattern(GetParam().pattern.c_str(), GetParam().found.c_str()), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchesPattern,
    ::testing::Values(WildcardCase{"StarAndExtension", L"*.TXT", L"a.txt", true},
                      WildcardCase{"LongerExtension", L"*.TXT", L"a.txtx", false},
                      WildcardCase{"ShorterExtension", L"*.TXT", L"a.tx", false},
                      WildcardCase{"StarTakesDots", L"*.txt", L"a.b.txt", true},
                      WildcardCase{"StarTakesNothing", L"*a.txt", L"a.txt", true},
                      WildcardCase{"StarRetriedFurtherOn", L"*ab", L"aabab", true},
                      WildcardCase{"TwoStars", L"a*b*c", L"axxbyyc", true},
                      WildcardCase{"TwoStarsOneMissing", L"a*b*c", L"axxcyyb", false},
                      WildcardCase{"StarAlone", L"*", L"anything.at.all", true},
                      WildcardCase{"QuestionMarkIsOne", L"?.txt", L"a.txt", true},
                      WildcardCase{"QuestionMarkIsNotTwo", L"?.txt", L"ab.txt", false},
                      WildcardCase{"QuestionMarkIsNotNone", L"?.txt", L".txt", false},
                      WildcardCase{"QuestionMarkTakesNonAscii", L"caf?.txt", L"caf\u00e9.txt", true},
                      WildcardCase{"UpperAsciiMatchesLower", L"PIC.HQX", L"pic.hqx", true},
                      WildcardCase{"NonAsciiInEitherCase", L"CAF\u00c9.*", L"caf\u00e9.txt", true},
                      WildcardCase{"CaseBitIsNoLetter", L"[.txt", L"{.txt", false},
                      WildcardCase{"OtherLetter", L"b.txt", L"a.txt", false},
                      WildcardCase{"NameLonger", L"a", L"ab", false}, WildcardCase{"PatternLonger", L"ab", L"a", false},
                      WildcardCase{"StarDotStarWithoutDot", L"*.*", L"README", true},
                      WildcardCase{"DotStarWithoutExtension", L"pic.*", L"pic", true},
                      WildcardCase{"DotWithoutStar", L"pic.", L"pic", false},
                      WildcardCase{"DotStarThenMore", L"pic.*x", L"pic", false}),
    CaseName());

// --- the rules of the looks, where Wine cannot reach them ---------------------

// FileIdInfo's 16 bytes: the low half, then the high half, each little-endian.
std::array<unsigned char, 16> file_id(std::uint64_t low, std::uint64_t high)
{
    std::array<unsigned char, 16> id{};
    std::memcpy(id.data(), &low, sizeof low);
    std::memcpy(id.data() + sizeof low, &high, sizeof high);
    return id;
}

std::uint64_t folded(std::uint64_t low, std::uint64_t high)
{
    return platform::folded_file_id(file_id(low, high).data());
}

// NTFS's ids have a high half of zero: the low half is the index as it is.
TEST(FoldedFileId, NtfsIdIsItsLowHalf)
{
    EXPECT_EQ(folded(0x0000000100000005U, 0), 0x0000000100000005U);
}

// ReFS's ids may differ in their high half alone: they stay apart.
TEST(FoldedFileId, IdsThatDifferOnlyInTheHighHalfStayApart)
{
    EXPECT_NE(folded(5, 1), folded(5, 0));
    EXPECT_NE(folded(5, 1), folded(5, 2));
    EXPECT_NE(folded(0, 1), folded(1, 0));
}

// FileIdInfo's volume serial number counts only where the ordinary call told
// the volume: without it the file is on the unknown volume, whatever number
// FileIdInfo gave.
TEST(IdentityFromFileId, TakesTheVolumeOnlyWhenItIsKnown)
{
    const std::array<unsigned char, 16> id = file_id(42, 0);
    const platform::FileIdentity known = platform::identity_from_file_id(true, 7, id.data());
    const platform::FileIdentity unknown = platform::identity_from_file_id(false, 7, id.data());
    EXPECT_EQ(known.volume, 7U);
    EXPECT_EQ(known.index, 42U);
    EXPECT_EQ(unknown.volume, 0U);
    EXPECT_EQ(unknown.index, 42U);
}

struct SameFileCase {
    const char* name;
    platform::DiskIdentity stream;
    platform::DiskIdentity file;
    bool same;
};

class SurelySameFile : public ::testing::TestWithParam<SameFileCase> {};

// Only a file known to be the stream's, on the same known volume, may be
// written through a copy of the stream.
TEST_P(SurelySameFile, NeedsBothVolumesKnownAndEqual)
{
    EXPECT_EQ(platform::surely_same_file(GetParam().stream, GetParam().file), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SurelySameFile,
    ::testing::Values(SameFileCase{"SameVolumeAndIndex", {true, {7, 42}}, {true, {7, 42}}, true},
                      SameFileCase{"OtherVolumeSameIndex", {true, {7, 42}}, {true, {8, 42}}, false},
                      SameFileCase{"SameVolumeOtherIndex", {true, {7, 42}}, {true, {7, 43}}, false},
                      SameFileCase{"StreamsVolumeUnknown", {false, {0, 42}}, {true, {0, 42}}, false},
                      SameFileCase{"FilesVolumeUnknown", {true, {0, 42}}, {false, {0, 42}}, false}),
    CaseName());

struct BesideCase {
    const char* name;
    platform::FileIdentity file;
    platform::DiskIdentity stream;
    platform::FileIdentity compared;
};

class IdentityBeside : public ::testing::TestWithParam<BesideCase> {};

// Beside a stream whose volume is unknown (Wine's handles of Unix
// descriptors), a file of its index takes that unknown volume; beside any
// other stream the file keeps its own identity.
TEST_P(IdentityBeside, TakesTheStreamsUnknownVolumeOnlyForItsIndex)
{
    const platform::FileIdentity compared = platform::identity_beside(GetParam().file, GetParam().stream);
    EXPECT_EQ(compared.volume, GetParam().compared.volume);
    EXPECT_EQ(compared.index, GetParam().compared.index);
}

INSTANTIATE_TEST_SUITE_P(Cases, IdentityBeside,
                         ::testing::Values(BesideCase{"UnknownVolumeSameIndex", {7, 42}, {false, {0, 42}}, {0, 42}},
                                           BesideCase{"UnknownVolumeOtherIndex", {7, 42}, {false, {0, 43}}, {7, 42}},
                                           BesideCase{"KnownVolumeSameIndex", {7, 42}, {true, {8, 42}}, {7, 42}}),
                         CaseName());

struct MissingCase {
    const char* name;
    DWORD attributes;
    platform::EntryKind kind;
};

class MissingEntryKind : public ::testing::TestWithParam<MissingCase> {};

// What a look that followed links did not find: a link there is a link to
// nothing, whose target must not be created.
TEST_P(MissingEntryKind, TellsALinkToNothing)
{
    EXPECT_EQ(static_cast<int>(platform::missing_entry_kind(GetParam().attributes)), static_cast<int>(GetParam().kind));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingEntryKind,
    ::testing::Values(MissingCase{"Nothing", INVALID_FILE_ATTRIBUTES, platform::EntryKind::Missing},
                      MissingCase{"FileLink", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE,
                                  platform::EntryKind::DanglingLink},
                      MissingCase{"FolderLink", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY,
                                  platform::EntryKind::DanglingLink},
                      MissingCase{"NoLink", FILE_ATTRIBUTE_NORMAL, platform::EntryKind::Missing}),
    CaseName());

struct BesideErrorCase {
    const char* name;
    DWORD error;
    bool beside;
};

class MayOpenBesideAStream : public ::testing::TestWithParam<BesideErrorCase> {};

// Only the refusal that the stream's own handle causes is gone round.
TEST_P(MayOpenBesideAStream, OnlyOnASharingViolation)
{
    EXPECT_EQ(platform::may_open_beside_a_stream(GetParam().error), GetParam().beside);
}

INSTANTIATE_TEST_SUITE_P(Cases, MayOpenBesideAStream,
                         ::testing::Values(BesideErrorCase{"SharingViolation", 32, true},
                                           BesideErrorCase{"AccessDenied", 5, false},
                                           BesideErrorCase{"WriteProtect", 19, false},
                                           BesideErrorCase{"LockViolation", 33, false},
                                           BesideErrorCase{"FileNotFound", 2, false}),
                         CaseName());

struct DeviceCase {
    const char* name;
    std::wstring full;
    bool device;
    platform::FileKind kind;
};

class IsDeviceName : public ::testing::TestWithParam<DeviceCase> {};

// A look by name must not open a pipe (it would connect in the program's
// place) or a device such as COM1.
TEST_P(IsDeviceName, TellsDevicesWithoutOpeningThem)
{
    platform::FileKind kind = platform::FileKind::Other;
    EXPECT_EQ(platform::is_device_name(GetParam().full.c_str(), kind), GetParam().device);
    if (GetParam().device) {
        EXPECT_EQ(static_cast<int>(kind), static_cast<int>(GetParam().kind));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsDeviceName,
    ::testing::Values(DeviceCase{"Pipe", L"\\\\.\\pipe\\quorvel", true, platform::FileKind::Pipe},
                      DeviceCase{"PipeInCapitals", L"\\\\.\\PIPE\\x", true, platform::FileKind::Pipe},
                      DeviceCase{"NullDevice", L"\\\\.\\NUL", true, platform::FileKind::CharacterDevice},
                      DeviceCase{"SerialPort", L"\\\\.\\COM1", true, platform::FileKind::CharacterDevice},
                      DeviceCase{"Volume", L"\\\\.\\C:", false, platform::FileKind::Other},
                      DeviceCase{"FileThroughTheDevices", L"\\\\.\\C:\\x.txt", false, platform::FileKind::Other},
                      DeviceCase{"File", L"C:\\x.txt", false, platform::FileKind::Other},
                      DeviceCase{"WholeForm", L"\\\\?\\C:\\x.txt", false, platform::FileKind::Other}),
    CaseName());

// A look by the name of a named pipe leaves the pipe to its reader.
TEST_F(WindowsFiles, LookAtAPipesNameLeavesItsReaderWaiting)
{
    const std::wstring name = L"\\\\.\\pipe\\quorvel-look-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE pipe =
        CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 16, 16, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    platform::FileFacts facts;
    const std::string utf8(name.begin(), name.end());
    EXPECT_FALSE(real().stat_name(utf8.c_str(), facts).failed());
    EXPECT_EQ(static_cast<int>(facts.kind), static_cast<int>(platform::FileKind::Pipe));
    // Not waiting, the pipe tells at once whether a client came.
    EXPECT_EQ(ConnectNamedPipe(pipe, nullptr), FALSE);
    // ERROR_PIPE_LISTENING: no client has come.
    EXPECT_EQ(GetLastError(), 536U) << "the look connected to the pipe";
    CloseHandle(pipe);
}

// The same pipe named with '/' for each '\\', as the system reads that name
// too: the name is known for a pipe by its full form, and is not opened.
TEST_F(WindowsFiles, LookAtAPipesNameWithSlashesLeavesItsReaderWaiting)
{
    const std::string tail = "quorvel-slashes-" + std::to_string(GetCurrentProcessId());
    const std::wstring name = L"\\\\.\\pipe\\" + std::wstring(tail.begin(), tail.end());
    const HANDLE pipe =
        CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 16, 16, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    platform::FileFacts facts;
    EXPECT_FALSE(real().stat_name(("//./pipe/" + tail).c_str(), facts).failed());
    EXPECT_EQ(static_cast<int>(facts.kind), static_cast<int>(platform::FileKind::Pipe));
    EXPECT_EQ(ConnectNamedPipe(pipe, nullptr), FALSE);
    // ERROR_PIPE_LISTENING: no client has come.
    EXPECT_EQ(GetLastError(), 536U) << "the look connected to the pipe";
    CloseHandle(pipe);
}

struct EventCase {
    const char* name;
    DWORD event;
    bool interrupt;
};

class IsInterrupt : public ::testing::TestWithParam<EventCase> {};

// Wine cannot send Ctrl-Break, nor close a console: the handlers' rule is
// tested here.  A closed window or a shutdown would end the run anyway; as an
// interrupt, the output the run made goes with it.
TEST_P(IsInterrupt, CtrlCAndCtrlBreakEndTheRun)
{
    EXPECT_EQ(platform::is_interrupt(GetParam().event), GetParam().interrupt);
}

INSTANTIATE_TEST_SUITE_P(Cases, IsInterrupt,
                         ::testing::Values(EventCase{"CtrlC", CTRL_C_EVENT, true},
                                           EventCase{"CtrlBreak", CTRL_BREAK_EVENT, true},
                                           EventCase{"Close", CTRL_CLOSE_EVENT, true},
                                           EventCase{"Logoff", CTRL_LOGOFF_EVENT, false},
                                           EventCase{"Shutdown", CTRL_SHUTDOWN_EVENT, true}),
                         CaseName());

// --- the standard streams and the sharing, in this process ---------------------

// The platform takes the standard handles at the start: each test sets this
// process's own, has the platform take them, and gives them back after.
class StandardStreams : public WindowsFiles {
protected:
    void SetUp() override
    {
        WindowsFiles::SetUp();
        output_ = GetStdHandle(STD_OUTPUT_HANDLE);
        error_ = GetStdHandle(STD_ERROR_HANDLE);
    }

    void TearDown() override
    {
        SetStdHandle(STD_OUTPUT_HANDLE, output_);
        SetStdHandle(STD_ERROR_HANDLE, error_);
        take_standard_handles();
        for (const HANDLE handle : opened_) {
            CloseHandle(handle);
        }
        WindowsFiles::TearDown();
    }

    static void take_standard_handles()
    {
        platform::Arguments arguments{};
        ASSERT_FALSE(platform::prepare_process(0, nullptr, InterruptedStatus, arguments).failed());
    }

    // Opened as cmd opens a file for "> file": writing, others only reading.
    HANDLE opened_as_cmd_does(const std::string& name)
    {
        return kept(CreateFileW(at(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    }

    HANDLE kept(HANDLE handle)
    {
        EXPECT_NE(handle, INVALID_HANDLE_VALUE);
        opened_.push_back(handle);
        return handle;
    }

    static constexpr int InterruptedStatus = 255;
    HANDLE output_ = INVALID_HANDLE_VALUE;
    HANDLE error_ = INVALID_HANDLE_VALUE;
    std::vector<HANDLE> opened_;
};

// A parent may pass a handle number that is not open here; a file opened later
// could get that number, and the console's texts would land in it.
TEST_F(StandardStreams, StaleHandleIsNoStream)
{
    const HANDLE live = opened_as_cmd_does("live");
    // Closed last, so that no handle opened since has its number.
    const HANDLE closed = CreateFileW(at("gone").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(closed, INVALID_HANDLE_VALUE);
    CloseHandle(closed);
    SetStdHandle(STD_OUTPUT_HANDLE, closed);
    SetStdHandle(STD_ERROR_HANDLE, live);
    take_standard_handles();
    EXPECT_EQ(platform::standard_handle(platform::Stream::Output),
              reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE));
    EXPECT_EQ(platform::standard_handle(platform::Stream::Error), reinterpret_cast<std::intptr_t>(live));
    platform::FileFacts facts;
    EXPECT_FALSE(real().stat_stream(platform::Stream::Output, facts));
}

// A drive with no medium or a failing device is told by its error number,
// never by a dialog box waiting for a user who may not be there.
TEST_F(StandardStreams, NoDialogBoxForADiskError)
{
    SetErrorMode(0);
    take_standard_handles();
    const UINT mode = GetErrorMode();
    EXPECT_NE(mode & SEM_FAILCRITICALERRORS, 0U);
    EXPECT_NE(mode & SEM_NOOPENFILEERRORBOX, 0U);
}

// Which stream, if any, writes to the file that a name reaches.
TEST_F(StandardStreams, StreamOfANameIsTheOneWritingToIt)
{
    SetStdHandle(STD_OUTPUT_HANDLE, opened_as_cmd_does("out.txt"));
    SetStdHandle(STD_ERROR_HANDLE, opened_as_cmd_does("errors.txt"));
    write_file(at("other.txt"), bytes_of("x"));
    take_standard_handles();
    platform::Stream stream = platform::Stream::Output;
    EXPECT_TRUE(platform::standard_stream_of(at("OUT.TXT").c_str(), stream));
    EXPECT_EQ(stream, platform::Stream::Output);
    EXPECT_TRUE(platform::standard_stream_of(at("errors.txt").c_str(), stream));
    EXPECT_EQ(stream, platform::Stream::Error);
    EXPECT_FALSE(platform::standard_stream_of(at("other.txt").c_str(), stream));
    EXPECT_FALSE(platform::standard_stream_of(at("missing.txt").c_str(), stream));
}

// The output that cmd's "2> out" holds, letting others only read, is written
// through a copy of standard error: the run's bytes land in the file.
TEST_F(StandardStreams, OutputHeldByAStreamIsWrittenThroughIt)
{
    SetStdHandle(STD_ERROR_HANDLE, opened_as_cmd_does("out"));
    take_standard_handles();
    const platform::OutputPlace place = found_output("out");
    platform::File file{};
    ASSERT_FALSE(real().open_existing(place, platform::Access::Writing, file).failed());
    const Bytes bytes = bytes_of("converted");
    EXPECT_FALSE(real().truncate(file).failed());
    EXPECT_FALSE(real().write_all(file, bytes.data(), bytes.size()).failed());
    EXPECT_FALSE(real().close(file, platform::Direction::Writing).failed());
    EXPECT_EQ(hex(read_file(at("out"))), hex(bytes));
}

// Refused for another reason than the stream's own sharing (here a folder,
// which no open for writing takes; on Windows also a read-only way to the
// file), the refusal stands: the stream's handle is no way round it.
TEST_F(StandardStreams, OutputRefusedForAnotherReasonIsNotWrittenThroughAStream)
{
    fs::create_directories(at("folder"));
    SetStdHandle(STD_OUTPUT_HANDLE,
                 kept(CreateFileW(at("folder").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
    take_standard_handles();
    const platform::OutputPlace place = found_output("folder");
    platform::File file{};
    EXPECT_EQ(real().open_existing(place, platform::Access::Writing, file).error, 5);
}

// The input and the output are shared for reading only: no other program may
// write to them meanwhile, one that would gets "sharing violation", and
// anyone may read them.
struct HeldFileCase {
    const char* name;
    std::function<platform::Outcome(platform::System&, const std::string&, platform::File&)> open;
    // The file opened: one made before, or a new one.
    const char* file;
};

class HeldWhileConverted : public WindowsFiles, public ::testing::WithParamInterface<HeldFileCase> {};

TEST_P(HeldWhileConverted, OthersMayReadButNotWrite)
{
    write_file(at("existing"), bytes_of("x"));
    platform::File file{};
    ASSERT_FALSE(GetParam().open(real(), name_of(GetParam().file), file).failed());
    constexpr DWORD ShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const fs::path held = at(GetParam().file);
    const HANDLE writer = CreateFileW(held.c_str(), GENERIC_WRITE, ShareEverything, nullptr, OPEN_EXISTING, 0, nullptr);
    const DWORD writer_error = GetLastError();
    const HANDLE reader = CreateFileW(held.c_str(), GENERIC_READ, ShareEverything, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(writer_error, 32U) << "ERROR_SHARING_VIOLATION";
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    for (const HANDLE handle : {writer, reader}) {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
    EXPECT_FALSE(real().close(file, platform::Direction::Reading).failed());
}

platform::Outcome open_as_input(platform::System& system, const std::string& name, platform::File& file)
{
    return system.open_input(name.c_str(), file);
}

platform::Outcome open_as_existing_output(platform::System& system, const std::string& name, platform::File& file)
{
    platform::OutputPlace place;
    const platform::Outcome found = system.find_output(name.c_str(), place);
    return found.failed() ? found : system.open_existing(place, platform::Access::Writing, file);
}

platform::Outcome open_as_new_output(platform::System& system, const std::string& name, platform::File& file)
{
    platform::OutputPlace place;
    const platform::Outcome found = system.find_output(name.c_str(), place);
    return found.failed() ? found : system.create_new(place, platform::FileFacts{}, file);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldWhileConverted,
                         ::testing::Values(HeldFileCase{"Input", open_as_input, "existing"},
                                           HeldFileCase{"ExistingOutput", open_as_existing_output, "existing"},
                                           HeldFileCase{"NewOutput", open_as_new_output, "new"}),
                         CaseName());

// --- the system's words ----------------------------------------------------

struct WordsCase {
    const char* name;
    int code;
};

class Describe : public ::testing::TestWithParam<WordsCase> {};

// The words go on a line of their own making: no line end or full stop of the
// system's is kept.
TEST_P(Describe, GivesTheSystemsWordsWithoutTheirEnd)
{
    std::string text(256, 'x');
    real().describe_error(GetParam().code, text.data(), text.size());
    text.resize(text.find('\0'));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << hex(bytes_of(text));
    EXPECT_NE(text.back(), '.') << text;
    EXPECT_NE(text.back(), ' ') << text;
}

// The words as the system writes them, a sentence's capital first: fitting
// them to the line after "NAME: " is the driver's.
TEST_P(Describe, KeepsTheSystemsCapital)
{
    std::string text(256, 'x');
    real().describe_error(GetParam().code, text.data(), text.size());
    ASSERT_NE(text[0], '\0');
    EXPECT_TRUE(text[0] >= 'A' && text[0] <= 'Z') << text.c_str();
}

TEST_P(Describe, CutsWordsTooLongForTheRoomAndEndsThemWithNul)
{
    std::string text(8, 'x');
    real().describe_error(GetParam().code, text.data(), text.size());
    EXPECT_NE(text.find('\0'), std::string::npos) << hex(bytes_of(text));
}

INSTANTIATE_TEST_SUITE_P(Cases, Describe,
                         ::testing::Values(WordsCase{"FileNotFound", 2}, WordsCase{"AccessDenied", 5},
                                           WordsCase{"SharingViolation", 32}, WordsCase{"DiskFull", 112}),
                         CaseName());

// What the platform says with the process's set of processors narrowed to the
// first so many of its own, given back at once.
struct NarrowedAnswer {
    bool narrowed = false;
    bool several = false;
};

NarrowedAnswer answer_on_processors(int count)
{
    NarrowedAnswer answer;
    DWORD_PTR own = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &own, &system) == FALSE) {
        return answer;
    }
    DWORD_PTR chosen = 0;
    int taken = 0;
    for (DWORD_PTR rest = own; rest != 0 && taken < count; ++taken) {
        const DWORD_PTR lowest = rest & (~rest + 1);
        chosen |= lowest;
        rest &= ~lowest;
    }
    if (taken < count || SetProcessAffinityMask(GetCurrentProcess(), chosen) == FALSE) {
        return answer;
    }
    answer.narrowed = true;
    answer.several = platform::may_use_several_processors();
    EXPECT_NE(SetProcessAffinityMask(GetCurrentProcess(), own), FALSE) << "the set could not be given back";
    return answer;
}

TEST(MayUseSeveralProcessors, NotWithOneProcessor)
{
    const NarrowedAnswer answer = answer_on_processors(1);
    ASSERT_TRUE(answer.narrowed) << "the process's set of processors could not be narrowed";
    EXPECT_FALSE(answer.several);
}

TEST(MayUseSeveralProcessors, WithTwoProcessors)
{
    const NarrowedAnswer answer = answer_on_processors(2);
    if (!answer.narrowed) {
        GTEST_SKIP() << "the tests may use only one processor";
    }
    EXPECT_TRUE(answer.several);
}

// '\\' ends a folder as '/' does, and a drive may lead the name.
INSTANTIATE_TEST_SUITE_P(WindowsCases, DeriveOutputName,
                         ::testing::Values(NameCase{"DotInDosDirectory", "C:\\OLD.DIR\\PIC.HQX",
                                                    "C:\\OLD.DIR\\PIC.uue"},
                                           NameCase{"DosParentDirectory", "..\\PIC.HQX", "..\\PIC.uue"},
                                           NameCase{"DriveWithoutDirectory", "C:PIC.HQX", "C:PIC.uue"},
                                           NameCase{"DriveThenHiddenFile", "C:.profile", "C:.profile.uue"},
                                           NameCase{"LastDriveLetter", "Z:.profile", "Z:.profile.uue"},
                                           NameCase{"LowerCaseDrive", "a:.pic", "a:.pic.uue"},
                                           NameCase{"DigitIsNoDrive", "1:.pic", "1:.uue"}),
                         CaseName());

}  // namespace
}  // namespace quorvel::testing
