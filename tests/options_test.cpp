// The options and the standard streams in-process, against the stand-in for
// the system, on one thread and two: -k, -q, "-", and the standard-error line
// that never loses its reason.
#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/fake_run.h"
#include "support/fake_system.h"
#include "support/large_texts.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quorvel::testing {
namespace {

// 2001-02-03 04:14:56 UTC and a fraction, as a system tells it.
constexpr platform::FileTime InputTime{981173696, 123456789};

const std::string WholeRun = banner_then(std::string(125, '.') + "\r\n");

bool same_time(const platform::FileTime& left, const platform::FileTime& right)
{
    return left.seconds == right.seconds && left.nanoseconds == right.nanoseconds;
}

std::string errors_of(const FakeSystem& system)
{
    return {system.standard_error.begin(), system.standard_error.end()};
}

class Options : public ::testing::TestWithParam<Threads> {
protected:
    void SetUp() override
    {
        system_.add_file("in.txt", bytes_of(large_uutool_input()));
        system_.set_time("in.txt", InputTime);
        system_.add_file("out", bytes_of(OldOutput));
    }

    FakeSystem system_;
};

// The time is set after the last write, which would give the file a time of
// its own, and before the close.
TEST_P(Options, KeepDateGivesTheOutputTheInputsTime)
{
    const RunOfFake result = run_against(system_, {"-k", "in.txt", "out"}, GetParam());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(result.console), hex(bytes_of(WholeRun)));
    EXPECT_EQ(hex(*system_.file("out")), hex(bytes_of(large_standard_output())));
    EXPECT_TRUE(same_time(system_.time_of("out"), InputTime));
    EXPECT_TRUE(same_time(system_.time_of("in.txt"), InputTime));
    EXPECT_EQ(system_.calls_of(FakeCall::SetModified), 1);
    EXPECT_EQ(system_.open_files(), 0U);
}

TEST_P(Options, WithoutKeepDateTheTimeIsLeftAlone)
{
    const RunOfFake result = run_against(system_, {"in.txt", "out"}, GetParam());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(system_.calls_of(FakeCall::SetModified), 0);
    EXPECT_TRUE(same_time(system_.time_of("out"), FakeSystem::WriteTime));
}

// A date that cannot be set fails the close's step, after the whole output is
// stored; the file is closed all the same.
TEST_P(Options, DateNotKeptIsToldAtTheClose)
{
    system_.failures = {{FakeCall::SetModified, 1, {5, 1, false}}};
    const RunOfFake result = run_against(system_, {"--keep-date", "in.txt", "out"}, GetParam());
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console),
              hex(bytes_of(banner_then(std::string(125, '.') + failure_report("005", "0001:0005")))));
    EXPECT_EQ(errors_of(system_), "quorvel: out: the input's date was not kept: system error 1\n");
    EXPECT_EQ(hex(*system_.file("out")), hex(bytes_of(large_standard_output())));
    EXPECT_EQ(system_.calls_of(FakeCall::CloseOutput), 1);
    EXPECT_EQ(system_.open_files(), 0U);
}

// Standard output is written where the shell left it, locked while it is
// written but neither emptied nor read; standard input is not locked; the
// console stays out of both.
TEST_P(Options, DashIsAFilter)
{
    system_.standard_input_file = "in.txt";
    system_.standard_output_file = "out";
    const RunOfFake result = run_against(system_, {"-k", "-"}, GetParam());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(result.console), hex(bytes_of("")));
    EXPECT_EQ(hex(*system_.file("out")), hex(bytes_of(OldOutput + large_standard_output())));
    EXPECT_EQ(system_.calls_of(FakeCall::DuplicateStandard), 2);
    EXPECT_EQ(system_.calls_of(FakeCall::LockForWriting), 1);
    EXPECT_EQ(system_.calls_of(FakeCall::Unlock), 1);
    for (const FakeCall call : {FakeCall::OpenInput, FakeCall::FindOutput, FakeCall::LockForReading, FakeCall::Truncate,
                                FakeCall::ReadAt, FakeCall::SetModified}) {
        EXPECT_EQ(system_.calls_of(call), 0) << "call " << static_cast<int>(call);
    }
    EXPECT_EQ(system_.open_files(), 0U);
}

TEST_P(Options, QuietShowsNoReportButTellsTheFailure)
{
    system_.failures = {{FakeCall::Write, 2, {101, 28, false}}};
    const RunOfFake result = run_against(system_, {"in.txt", "out", "-q"}, GetParam());
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(hex(result.console), hex(bytes_of("")));
    EXPECT_EQ(errors_of(system_), "quorvel: out: system error 28\n");
}

INSTANTIATE_TEST_SUITE_P(Threads, Options, ::testing::Values(Threads::One, Threads::Two));

// A name too long for the line keeps its start and its end, and the reason
// is whole.
TEST(ErrorLine, ShortensALongNameInItsMiddle)
{
    const std::string name = "s" + std::string(199998, 'n') + "e";
    FakeSystem system;
    system.failures = {{FakeCall::OpenInput, 1, {3, 36, false}}};
    const RunOfFake result = run_against(system, {name.c_str(), "out"});
    EXPECT_EQ(result.status, 3);
#if defined(_WIN32)
    const std::string shortened = "s" + std::string(49647, 'n') + "..." + std::string(49647, 'n') + "e";
#else
    const std::string shortened = "s" + std::string(2544, 'n') + "..." + std::string(2544, 'n') + "e";
#endif
    EXPECT_EQ(errors_of(system), "quorvel: " + shortened + ": system error 36\n");
}

// The line's room for a name beside "quorvel: ", ": system error 36" and
// the line end: the longest name the system opens and room for words.
#if defined(_WIN32)
constexpr std::size_t NameShare = 99299;
#else
constexpr std::size_t NameShare = 5093;
#endif

// A name of exactly its share is whole; one byte more and it loses its middle.
TEST(ErrorLine, NameOfExactlyItsShareIsWhole)
{
    const std::string name = "s" + std::string(NameShare - 2, 'n') + "e";
    FakeSystem system;
    system.failures = {{FakeCall::OpenInput, 1, {3, 36, false}}};
    run_against(system, {name.c_str(), "out"});
    EXPECT_EQ(errors_of(system), "quorvel: " + name + ": system error 36\n");
    const std::string longer = name + "x";
    FakeSystem again;
    again.failures = {{FakeCall::OpenInput, 1, {3, 36, false}}};
    run_against(again, {longer.c_str(), "out"});
    const std::size_t half = (NameShare - 3) / 2;
    EXPECT_EQ(errors_of(again), "quorvel: s" + std::string(half - 1, 'n') + "..." +
                                    std::string(NameShare - 3 - half - 2, 'n') + "ex: system error 36\n");
}

// Neither cut splits a character: an "é" across the first cut goes with the
// middle, and so does a "€" across the second.
TEST(ErrorLine, CutsFallBetweenCharacters)
{
    const std::size_t half = (NameShare - 2) / 2;
    // One byte too long; the first cut falls after the é's first byte, the
    // second after the €'s first byte.
    const std::string name = std::string(half - 1, 'a') + "\xc3\xa9" + "bb" + "\xe2\x82\xac" +
                             std::string(NameShare + 1 - (half - 1) - 2 - 2 - 3, 'z');
    ASSERT_EQ(name.size(), NameShare + 1);
    FakeSystem system;
    system.failures = {{FakeCall::OpenInput, 1, {3, 36, false}}};
    run_against(system, {name.c_str(), "out"});
    const std::string told = errors_of(system);
    EXPECT_EQ(told, "quorvel: " + std::string(half - 1, 'a') + "..." +
                        std::string(NameShare + 1 - (half - 1) - 2 - 2 - 3, 'z') + ": system error 36\n");
}

// A name's bytes that would act on a terminal or are no part of UTF-8 are
// shown as escapes; its characters of UTF-8 as they are.
struct ShownNameCase {
    const char* name;
    std::string typed;
    std::string shown;
};

class ShownName : public ::testing::TestWithParam<ShownNameCase> {};

TEST_P(ShownName, IsSafeOnATerminal)
{
    FakeSystem system;
    system.failures = {{FakeCall::OpenInput, 1, {3, 36, false}}};
    run_against(system, {GetParam().typed.c_str(), "out"});
    EXPECT_EQ(errors_of(system), "quorvel: " + GetParam().shown + ": system error 36\n");
}

// The batch's console line names each file as standard error does.
TEST_P(ShownName, IsSafeOnTheBatchsConsole)
{
    FakeSystem system;
    system.failures = {{FakeCall::OpenInput, 1, {3, 36, false}}};
    const RunOfFake result = run_against(system, {"--each", GetParam().typed.c_str()});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(hex(result.console), hex(bytes_of(Banner + GetParam().shown + ": Runtime error 003 at 0001:0001.\r\n")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownName,
    ::testing::Values(ShownNameCase{"Escape", "no\033[31mx", "no\\033[31mx"},
                      ShownNameCase{"CarriageReturn", "a\rb", "a\\015b"}, ShownNameCase{"LineFeed", "a\nb", "a\\012b"},
                      ShownNameCase{"Tab", "a\tb", "a\\011b"}, ShownNameCase{"Delete", "del\x7f", "del\\177"},
                      ShownNameCase{"UnitSeparator", "\x1f.txt", "\\037.txt"}, ShownNameCase{"Blank", "a b", "a b"},
                      ShownNameCase{"Tilde", "a~", "a~"}, ShownNameCase{"Backslash", "a\\b", "a\\b"},
                      ShownNameCase{"LoneContinuationByte", "bad\x80", "bad\\x80"},
                      ShownNameCase{"LatinOne", "caf\xe9.txt", "caf\\xe9.txt"},
                      ShownNameCase{"TwoByteCharacter", "caf\xc3\xa9", "caf\xc3\xa9"},
                      ShownNameCase{"ThreeByteCharacter", "\xe2\x82\xac", "\xe2\x82\xac"},
                      ShownNameCase{"FourByteCharacter", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
                      ShownNameCase{"BrokenOff", "\xe2\x82", "\\xe2\\x82"},
                      ShownNameCase{"BrokenOffBeforeAByte", "\xe2\x82z", "\\xe2\\x82z"},
                      ShownNameCase{"Overlong", "\xc0\xaf", "\\xc0\\xaf"},
                      ShownNameCase{"OverlongOfThree", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
                      ShownNameCase{"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
                      ShownNameCase{"LastCodePoint", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
                      ShownNameCase{"PastTheLastCodePoint", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
                      ShownNameCase{"NeverALead", "\xff\xfe", "\\xff\\xfe"}),
    CaseName());

// A list longer than a block of 24,576 bytes, read a block at a time: the
// names that cross from one block into the next are whole, and a CR that ends
// a block is dropped when the LF of its CR LF begins the next.
struct ListCase {
    const char* name;
    std::vector<const char*> arguments;
    // What ends each name.
    std::string line_end;
    // Where in a line of "f", five digits, ".txt" and its end the first
    // block ends, and the two bytes there.
    std::size_t offset;
    std::string across;
};

class ListAcrossBlocks : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListAcrossBlocks, GivesEveryNameWhole)
{
    constexpr std::size_t Block = 24576;
    const ListCase& c = GetParam();
    const std::size_t line = 10 + c.line_end.size();
    // A first name of the length that puts the block's end at the offset.
    std::size_t first = (Block - 1 - c.offset) % line;
    while (first < c.line_end.size() + 6) {
        first += line;
    }
    std::vector<std::string> names = {"p" + std::string(first - c.line_end.size() - 5, 'x') + ".txt"};
    std::string list = names.back() + c.line_end;
    for (int number = 10000; list.size() < 3 * Block; ++number) {
        names.push_back("f" + std::to_string(number) + ".txt");
        list += names.back() + c.line_end;
    }
    ASSERT_EQ(hex(bytes_of(list.substr(Block - 1, 2))), hex(bytes_of(c.across)));
    FakeSystem system;
    system.add_file("list", bytes_of(list));
    for (const std::string& name : names) {
        system.add_file(name, bytes_of("line\r"));
    }
    std::vector<const char*> arguments = c.arguments;
    arguments.push_back("-q");
    const RunOfFake result = run_against(system, arguments);
    EXPECT_EQ(result.status, 0) << errors_of(system).substr(0, 200);
    for (const std::string& name : names) {
        const std::string output = name.substr(0, name.find('.')) + ".uue";
        ASSERT_TRUE(system.file(output).has_value()) << output;
        EXPECT_EQ(hex(*system.file(output)), hex(bytes_of("line\r\n"))) << output;
    }
    // The list, then each input once: no name made of pieces or with a CR.
    EXPECT_EQ(system.calls_of(FakeCall::OpenInput), static_cast<int>(names.size()) + 1);
    EXPECT_EQ(system.open_files(), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListAcrossBlocks,
    ::testing::Values(ListCase{"CrLfSplitByTheBlock", {"--files-from", "list"}, "\r\n", 10, "\r\n"},
                      ListCase{"NameSplitByTheBlock", {"--files-from=list"}, "\n", 7, "tx"},
                      ListCase{"NulEndedNameSplitByTheBlock",
                               {"--null", "--files-from", "list"},
                               std::string(1, '\0'),
                               9,
                               std::string("t\0", 2)}),
    CaseName());

// A CR that ends a block but is no part of a CR LF is a byte of the name, as
// any CR not before an LF is, and so is one that ends the list.
TEST(ListFile, LoneCrIsPartOfTheName)
{
    constexpr std::size_t Block = 24576;
    // "pxxxxx.txt\n" then "f10000.txt\n"...: the next name starts two bytes
    // before the first block's end, its CR the block's last byte.
    std::string list = "p" + std::string(5, 'x') + ".txt\n";
    for (int number = 10000; list.size() < Block - 2; ++number) {
        list += "f" + std::to_string(number) + ".txt\n";
    }
    ASSERT_EQ(list.size(), Block - 2);
    list += "g\rh.txt\nlast.txt\r";
    FakeSystem system;
    system.add_file("list", bytes_of(list));
    for (const char* name : {"g\rh.txt", "last.txt\r"}) {
        system.add_file(name, bytes_of("line\r"));
    }
    const RunOfFake result = run_against(system, {"-q", "--files-from", "list"});
    // The names before have no file: each is "no such file", the run goes on.
    EXPECT_EQ(result.status, 2);
    ASSERT_TRUE(system.file("g\rh.uue").has_value()) << errors_of(system).substr(errors_of(system).size() - 200);
    EXPECT_EQ(hex(*system.file("g\rh.uue")), hex(bytes_of("line\r\n")));
    ASSERT_TRUE(system.file("last.uue").has_value());
    EXPECT_EQ(hex(*system.file("last.uue")), hex(bytes_of("line\r\n")));
    EXPECT_EQ(system.open_files(), 0U);
}

// A list that cannot be read fails the run before any file is touched.
TEST(ListFile, ThatCannotBeReadTouchesNoFile)
{
    FakeSystem system;
    system.add_file("list", bytes_of("a.txt\n"));
    system.add_file("a.txt", bytes_of("line\r"));
    system.failures = {{FakeCall::Read, 1, {161, 5, false}}};
    const RunOfFake result = run_against(system, {"--files-from", "list"});
    EXPECT_EQ(result.status, 161);
    EXPECT_EQ(hex(result.console), hex(bytes_of(Banner + failure_report("161", "0002:0001"))));
    EXPECT_EQ(errors_of(system), "quorvel: list: system error 5\n");
    EXPECT_FALSE(system.file("a.uue").has_value());
    EXPECT_EQ(system.open_files(), 0U);
}

}  // namespace
}  // namespace quorvel::testing
