// Every failure of every file call, in-process against a stand-in for the
// system: what the user is left with (the status, the console, standard error,
// the output file, the input) when one call fails, and what the console had
// shown when each call was made.
#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/fake_run.h"
#include "support/fake_system.h"
#include "support/large_texts.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace quorvel::testing {
namespace {

constexpr std::size_t Whole = 126023;
// The old file, untouched.
constexpr std::size_t TheOldFile = SIZE_MAX;

std::string dots(std::size_t count)
{
    return std::string(count, '.');
}

struct FailureCase {
    const char* name;
    PlannedFailure failure;
    int status;
    std::string console;
    std::size_t output_bytes;
};

class FailingCall : public ::testing::TestWithParam<std::tuple<FailureCase, Threads>> {};

TEST_P(FailingCall, EndsAsTheUserExpects)
{
    const FailureCase& c = std::get<0>(GetParam());
    const Threads threads = std::get<1>(GetParam());
    FakeSystem system;
    system.add_file("in.txt", bytes_of(large_uutool_input()));
    system.add_file("out", bytes_of(OldOutput));
    system.failures = {c.failure};
    const RunOfFake result = run_against(system, {"in.txt", "out"}, threads);
    // The emptying is the second thread's first call, when there is one.
    EXPECT_EQ(system.calls_off_the_first_thread() > 0,
              threads == Threads::Two && system.calls_of(FakeCall::Truncate) > 0)
        << "the output was not written where this run asked";
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(hex(result.console), hex(bytes_of(c.console)));
    const Bytes expected = c.output_bytes == TheOldFile ? bytes_of(OldOutput)
                                                        : bytes_of(large_standard_output().substr(0, c.output_bytes));
    EXPECT_EQ(hex(*system.file("out")), hex(expected));
    EXPECT_EQ(hex(*system.file("in.txt")), hex(bytes_of(large_uutool_input()))) << "the input changed";
    EXPECT_EQ(system.open_files(), 0U) << "a file was left open";
    const std::string told(system.standard_error.begin(), system.standard_error.end());
    const std::string named = c.failure.call == FakeCall::OpenInput || c.failure.call == FakeCall::LockForReading ||
                                      c.failure.call == FakeCall::Read || c.failure.call == FakeCall::CloseInput ||
                                      (c.failure.call == FakeCall::Stat && c.failure.which == 1)
                                  ? "in.txt"
                                  : "out";
    EXPECT_EQ(told, "quorvel: " + named + ": system error " + std::to_string(c.failure.outcome.system_code) + "\n");
}

constexpr int EIO_ = 5;

platform::Outcome failing(int error, int system_code)
{
    return {error, system_code, false};
}

// The first output block fills while the 390th data line is written, when the
// 391st has been recoded: 24 dots are out before that write.  The second block
// fills at the 780th line (48 dots), and the whole run makes 2,000 recodings,
// 125 dots.  By the second read the first 396 lines are recoded (24 dots).
const FailureCase FailureCases[] = {FailureCase{"InputRefused",
                                                {FakeCall::OpenInput, 1, failing(5, 13)},
                                                5,
                                                banner_then(failure_report("005", "0001:0001")),
                                                TheOldFile},
                                    FailureCase{"NoDescriptorForInput",
                                                {FakeCall::OpenInput, 1, failing(4, 24)},
                                                4,
                                                banner_then(failure_report("004", "0001:0001")),
                                                TheOldFile},
                                    FailureCase{"LookingAtInputFails",
                                                {FakeCall::Stat, 1, failing(161, EIO_)},
                                                161,
                                                banner_then(failure_report("161", "0001:0001")),
                                                TheOldFile},
                                    FailureCase{"LockingInputFails",
                                                {FakeCall::LockForReading, 1, failing(161, EIO_)},
                                                161,
                                                banner_then(failure_report("161", "0001:0001")),
                                                TheOldFile},
                                    FailureCase{"OutputNotFound",
                                                {FakeCall::FindOutput, 1, failing(3, 20)},
                                                3,
                                                banner_then(failure_report("003", "0001:0002")),
                                                TheOldFile},
                                    FailureCase{"OutputOnReadOnlyDisk",
                                                {FakeCall::OpenExisting, 1, failing(150, 30)},
                                                150,
                                                banner_then(failure_report("150", "0001:0002")),
                                                TheOldFile},
                                    FailureCase{"LookingAtOutputFails",
                                                {FakeCall::Stat, 2, failing(160, EIO_)},
                                                160,
                                                banner_then(failure_report("160", "0001:0002")),
                                                TheOldFile},
                                    FailureCase{"LockingFails",
                                                {FakeCall::LockForWriting, 1, failing(160, EIO_)},
                                                160,
                                                banner_then(failure_report("160", "0001:0002")),
                                                TheOldFile},
                                    FailureCase{"EmptyingFails",
                                                {FakeCall::Truncate, 1, failing(160, EIO_)},
                                                160,
                                                banner_then(failure_report("160", "0001:0002")),
                                                TheOldFile},
                                    FailureCase{"FirstReadFails",
                                                {FakeCall::Read, 1, failing(161, EIO_)},
                                                161,
                                                banner_then(failure_report("161", "0002:0001")),
                                                0},
                                    FailureCase{"SecondReadFails",
                                                {FakeCall::Read, 2, failing(161, EIO_)},
                                                161,
                                                banner_then(dots(24) + failure_report("161", "0002:0001")),
                                                24576},
                                    FailureCase{"DiskFullAtFirstWrite",
                                                {FakeCall::Write, 1, failing(101, 28)},
                                                101,
                                                banner_then(dots(24) + failure_report("101", "0001:0003")),
                                                0},
                                    FailureCase{"DeviceFailsSecondWrite",
                                                {FakeCall::Write, 2, failing(160, EIO_)},
                                                160,
                                                banner_then(dots(48) + failure_report("160", "0001:0003")),
                                                24576},
                                    FailureCase{"LastBlockAtCloseFails",
                                                {FakeCall::Write, 6, failing(101, 28)},
                                                101,
                                                banner_then(dots(125) + failure_report("101", "0001:0003")),
                                                122880},
                                    FailureCase{"ClosingInputFails",
                                                {FakeCall::CloseInput, 1, failing(161, EIO_)},
                                                161,
                                                banner_then(dots(125) + failure_report("161", "0001:0004")),
                                                122880},
                                    FailureCase{"ClosingOutputFails",
                                                {FakeCall::CloseOutput, 1, failing(160, EIO_)},
                                                160,
                                                banner_then(dots(125) + failure_report("160", "0001:0005")),
                                                Whole}};

std::string case_and_threads(const ::testing::TestParamInfo<std::tuple<FailureCase, Threads>>& info)
{
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == Threads::One ? "OnOneThread" : "OnTwoThreads");
}

INSTANTIATE_TEST_SUITE_P(Cases, FailingCall,
                         ::testing::Combine(::testing::ValuesIn(FailureCases),
                                            ::testing::Values(Threads::One, Threads::Two)),
                         case_and_threads);

// Another run holding the output: the file is left to it, and the user is
// told in words what happened, not the system's.
TEST(FailingCall, LockedOutputIsLeftToItsHolder)
{
    FakeSystem system;
    system.add_file("in.txt", bytes_of(large_uutool_input()));
    system.add_file("out", bytes_of(OldOutput));
    system.failures = {{FakeCall::LockForWriting, 1, failing(32, 11)}};
    const RunOfFake result = run_against(system, {"in.txt", "out"});
    EXPECT_EQ(result.status, 32);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(failure_report("032", "0001:0002")))));
    EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(OldOutput)));
    EXPECT_EQ(std::string(system.standard_error.begin(), system.standard_error.end()),
              "quorvel: out: the file is locked by another run or program\n");
}

// A new output that another run opened and locked between its making and this
// run's lock (two runs on one name at once): the file is that run's now, which
// writes it, and is neither written nor removed here, by a conversion or a
// decoding.
TEST(FailingCall, NewOutputLockedFirstByAnotherRunIsLeftToIt)
{
    struct LockedCase {
        std::vector<const char*> arguments;
        std::string told;
    };
    for (const LockedCase& c :
         {LockedCase{{"in.txt", "out"}, "quorvel: out: the file is locked by another run or program\n"},
          LockedCase{{"-d", "in.txt", "out"},
                     "quorvel: out, the output of in.txt: the file is locked by another run or program\n"}}) {
        FakeSystem system;
        system.add_file("in.txt", bytes_of("begin 644 cat\n#0V%T\n`\nend\n"));
        system.failures = {{FakeCall::LockForWriting, 1, failing(32, 11)}};
        const RunOfFake result = run_against(system, c.arguments);
        EXPECT_EQ(result.status, 32) << c.arguments[0];
        EXPECT_EQ(std::string(system.standard_error.begin(), system.standard_error.end()), c.told);
        EXPECT_EQ(system.calls_of(FakeCall::RemoveNew), 0) << c.arguments[0] << ": the other run's file was removed";
        EXPECT_TRUE(system.file("out").has_value()) << c.arguments[0];
        EXPECT_EQ(system.calls_of(FakeCall::Write), 0) << c.arguments[0];
    }
}

// Standard output sent into a file that another run reads, or holds: "-" as
// the output is left to it as a named output is, nothing appended.
TEST(FailingCall, LockedStandardOutputIsLeftToItsHolder)
{
    FakeSystem system;
    system.add_file("in.txt", bytes_of(large_uutool_input()));
    system.add_file("out", bytes_of(OldOutput));
    system.standard_output_file = "out";
    system.failures = {{FakeCall::LockForWriting, 1, failing(32, 11)}};
    const RunOfFake result = run_against(system, {"in.txt", "-"});
    EXPECT_EQ(result.status, 32);
    EXPECT_EQ(hex(result.console), hex(bytes_of("")));
    EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(OldOutput)));
    EXPECT_EQ(std::string(system.standard_error.begin(), system.standard_error.end()),
              "quorvel: standard output: the file is locked by another run or program\n");
    EXPECT_EQ(system.calls_of(FakeCall::Write), 0);
    EXPECT_EQ(system.open_files(), 0U);
}

// Another run writing the input: it is not read, as its text may be half
// written, and the output is left as it was.
TEST(FailingCall, InputLockedByAWriterIsNotRead)
{
    FakeSystem system;
    system.add_file("in.txt", bytes_of(large_uutool_input()));
    system.add_file("out", bytes_of(OldOutput));
    system.failures = {{FakeCall::LockForReading, 1, failing(32, 11)}};
    const RunOfFake result = run_against(system, {"in.txt", "out"});
    EXPECT_EQ(result.status, 32);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(failure_report("032", "0001:0001")))));
    EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(OldOutput)));
    EXPECT_EQ(system.calls_of(FakeCall::Read), 0);
    EXPECT_EQ(system.calls_of(FakeCall::FindOutput), 0) << "the output was looked for";
    EXPECT_EQ(std::string(system.standard_error.begin(), system.standard_error.end()),
              "quorvel: in.txt: the file is locked by another run or program\n");
}

// A failure the system gives no words for (a write that stored nothing, a
// name whose links go round, a name Windows refuses): standard error tells
// its status in words, and a number without words of its own as "failed".
struct WordsCase {
    const char* name;
    PlannedFailure failure;
    std::string told;
};

class WordsOfTheStatus : public ::testing::TestWithParam<WordsCase> {};

TEST_P(WordsOfTheStatus, AreToldWhenTheSystemHasNone)
{
    FakeSystem system;
    system.add_file("in.txt", bytes_of(large_uutool_input()));
    system.add_file("out", bytes_of(OldOutput));
    system.failures = {GetParam().failure};
    const RunOfFake result = run_against(system, {"in.txt", "out"});
    EXPECT_EQ(result.status, GetParam().failure.outcome.error);
    EXPECT_EQ(std::string(system.standard_error.begin(), system.standard_error.end()), GetParam().told);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordsOfTheStatus,
    ::testing::Values(
        WordsCase{"FileNotFound", {FakeCall::OpenInput, 1, failing(2, 0)}, "quorvel: in.txt: no such file\n"},
        WordsCase{"PathNotFound", {FakeCall::FindOutput, 1, failing(3, 0)}, "quorvel: out: path not found\n"},
        WordsCase{
            "TooManyOpenFiles", {FakeCall::OpenInput, 1, failing(4, 0)}, "quorvel: in.txt: too many open files\n"},
        WordsCase{"AccessDenied", {FakeCall::OpenInput, 1, failing(5, 0)}, "quorvel: in.txt: access denied\n"},
        WordsCase{"InvalidHandle", {FakeCall::Stat, 1, failing(6, 0)}, "quorvel: in.txt: invalid handle\n"},
        WordsCase{"NotEnoughMemory", {FakeCall::OpenInput, 1, failing(8, 0)}, "quorvel: in.txt: not enough memory\n"},
        WordsCase{"SharingViolation", {FakeCall::OpenInput, 1, failing(32, 0)}, "quorvel: in.txt: sharing violation\n"},
        WordsCase{"InvalidParameter", {FakeCall::OpenInput, 1, failing(87, 0)}, "quorvel: in.txt: invalid parameter\n"},
        WordsCase{
            "WriteStoresNothing", {FakeCall::Write, 1, failing(101, 0)}, "quorvel: out: no room left on the device\n"},
        WordsCase{"WriteProtected", {FakeCall::OpenExisting, 1, failing(150, 0)}, "quorvel: out: write-protected\n"},
        WordsCase{
            "DriveNotReady", {FakeCall::OpenInput, 1, failing(152, 0)}, "quorvel: in.txt: the device is not there\n"},
        WordsCase{"WriteFault", {FakeCall::Write, 2, failing(160, 0)}, "quorvel: out: write fault\n"},
        WordsCase{"ReadFault", {FakeCall::Read, 1, failing(161, 0)}, "quorvel: in.txt: read fault\n"},
        WordsCase{"GeneralFailure", {FakeCall::CloseOutput, 1, failing(162, 0)}, "quorvel: out: failed\n"},
        // A critical error of Windows' that has no name of its own.
        WordsCase{"UnlistedCriticalError", {FakeCall::OpenInput, 1, failing(155, 0)}, "quorvel: in.txt: failed\n"}),
    CaseName());

// How many console bytes were out when a call was made: every byte made before
// a read, write or close is out before it starts, and nothing at all is shown
// before the output has been opened and compared with standard output.  The
// banner and its LF are 46 bytes; then one byte a dot.
struct NoteCase {
    const char* name;
    FakeCall call;
    std::vector<std::size_t> console_bytes;
};

class ConsoleAtCall : public ::testing::TestWithParam<NoteCase> {};

TEST_P(ConsoleAtCall, EverythingMadeIsOut)
{
    FakeSystem system;
    system.add_file("in.txt", bytes_of(large_uutool_input()));
    system.add_file("out", bytes_of(OldOutput));
    EXPECT_EQ(run_against(system, {"in.txt", "out"}).status, 0);
    std::vector<std::size_t> seen = system.console_at_call[GetParam().call];
    seen.resize(std::min(seen.size(), GetParam().console_bytes.size()));
    EXPECT_EQ(seen, GetParam().console_bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConsoleAtCall,
                         ::testing::Values(NoteCase{"OpeningTheOutput", FakeCall::OpenExisting, {0}},
                                           NoteCase{"LockingTheInput", FakeCall::LockForReading, {0}},
                                           NoteCase{"LockingTheOutput", FakeCall::LockForWriting, {0}},
                                           NoteCase{"EmptyingTheOutput", FakeCall::Truncate, {0}},
                                           NoteCase{"Reads", FakeCall::Read, {46, 70}},
                                           NoteCase{"Writes", FakeCall::Write, {70, 94}},
                                           NoteCase{"ClosingTheInput", FakeCall::CloseInput, {171}},
                                           NoteCase{"ClosingTheOutput", FakeCall::CloseOutput, {171}}),
                         CaseName());

// A last line without a line end is recoded after the last read: its dot must
// still be out before the input is closed.
TEST(ConsoleAtCall, DotOfTheLastLineIsOutBeforeTheInputIsClosed)
{
    std::string input;
    for (int line = 0; line < 16; ++line) {
        input += (line == 0 ? "" : "\r") + ("M" + std::string(60, 'a'));
    }
    FakeSystem system;
    system.add_file("in.txt", bytes_of(input));
    EXPECT_EQ(run_against(system, {"in.txt", "out"}).status, 0);
    EXPECT_EQ(system.console_at_call[FakeCall::CloseInput], std::vector<std::size_t>{47});
}

// A batch's small file between two files waits on nothing: its line is shown
// at the batch's turn, after the file, never before the file's one read as a
// single file's console is.  However the pace falls, the name the line starts
// with is not out when its file is read.
TEST(ConsoleAtCall, SmallFileOfABatchIsReadBeforeItsLineIsShown)
{
    constexpr int Files = 10;
    FakeSystem system;
    std::vector<std::string> names;
    std::string lines;
    for (int file = 0; file < Files; ++file) {
        names.push_back("f" + std::to_string(10 + file) + ".txt");
        system.add_file(names.back(), bytes_of("line\r"));
        lines += names.back() + ": \r\n";
    }
    std::vector<const char*> arguments{"--each"};
    for (const std::string& name : names) {
        arguments.push_back(name.c_str());
    }
    const RunOfFake result = run_against(system, arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(result.console), hex(bytes_of(Banner + lines)));
    const std::vector<std::size_t>& at_read = system.console_at_call[FakeCall::Read];
    ASSERT_EQ(at_read.size(), static_cast<std::size_t>(Files));
    for (std::size_t file = 0; file < at_read.size(); ++file) {
        // The banner, the lines of the files before, and "fNN.txt: ".
        const std::size_t through_its_name = Banner.size() + 11 * file + 9;
        EXPECT_LT(at_read[file], through_its_name) << names[file] << "'s name was out before its read";
    }
}

// The output's name changes between the look and the open, again and again:
// after a few turns the output is refused rather than fought over.
TEST(FailingCall, NameThatKeepsChangingIsRefused)
{
    FakeSystem system;
    system.add_file("in.txt", bytes_of("line\r"));
    platform::Outcome changed = failing(2, 2);
    changed.name_changed = true;
    for (int turn = 1; turn <= 8; ++turn) {
        system.failures.push_back({FakeCall::CreateNew, turn, changed});
    }
    const RunOfFake result = run_against(system, {"in.txt", "out"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(failure_report("005", "0001:0002")))));
    EXPECT_FALSE(system.file("out").has_value());

    FakeSystem settles;
    settles.add_file("in.txt", bytes_of("line\r"));
    settles.failures = {{FakeCall::CreateNew, 1, changed}};
    EXPECT_EQ(run_against(settles, {"in.txt", "out"}).status, 0) << "one change is looked at again";
    EXPECT_EQ(hex(*settles.file("out")), hex(bytes_of("line\r\n")));
}

// A hard link to the input that appears as the output's name: refused before
// anything is written, both when it is there at the look and when the file
// opened turns out to be the input.
TEST(FailingCall, InputUnderAnotherNameIsRefused)
{
    FakeSystem system;
    system.add_file("in.txt", bytes_of(large_uutool_input()));
    system.add_link("out", "in.txt");
    const RunOfFake result = run_against(system, {"in.txt", "out"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(WouldOverwriteInput))));
    EXPECT_EQ(hex(*system.file("in.txt")), hex(bytes_of(large_uutool_input())));
    EXPECT_EQ(std::string(system.standard_error.begin(), system.standard_error.end()),
              "quorvel: out: the output would overwrite the input; to write another file: quorvel in.txt OUTPUT\n");
    EXPECT_EQ(system.open_files(), 0U);
}

// A batch reaches its outputs' folder once and looks at each output there
// once: the conversion stands on that look and does not make another.
TEST(BatchCalls, EachOutputIsLookedAtOnce)
{
    FakeSystem system;
    system.add_file("a.txt", bytes_of("a\r"));
    system.add_file("b.txt", bytes_of("b\r"));
    system.add_file("c.txt", bytes_of("c\r"));
    system.add_file("a.uue", bytes_of("an older and longer output\r\nbegin 644 a\r\n`\r\nend\r\n"));
    const RunOfFake result = run_against(system, {"--each", "a.txt", "b.txt", "c.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(*system.file("a.uue")), hex(bytes_of("a\r\n")));
    EXPECT_EQ(hex(*system.file("b.uue")), hex(bytes_of("b\r\n")));
    EXPECT_EQ(hex(*system.file("c.uue")), hex(bytes_of("c\r\n")));
    EXPECT_EQ(system.calls_of(FakeCall::FindFolder), 1);
    EXPECT_EQ(system.calls_of(FakeCall::FindOutput), 3);
    EXPECT_EQ(system.open_files(), 0U) << "a file or the folder was left open";
}

// An output that appears between the batch's look and its creation is looked
// at again, by its whole name, and then written.
TEST(BatchCalls, OutputChangedSinceTheLookIsLookedAtAgain)
{
    FakeSystem system;
    system.add_file("a.txt", bytes_of("a\r"));
    platform::Outcome changed = failing(5, 17);
    changed.name_changed = true;
    system.failures = {{FakeCall::CreateNew, 1, changed}};
    const RunOfFake result = run_against(system, {"--each", "a.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(*system.file("a.uue")), hex(bytes_of("a\r\n")));
    EXPECT_EQ(system.calls_of(FakeCall::FindOutput), 2);
    EXPECT_EQ(system.open_files(), 0U);
}

// A folder that cannot be held (a system that finds every name whole, or a
// link of another user's on the way): each output is then found by its whole
// name, and the batch is converted all the same.
TEST(BatchCalls, FolderNotHeldLeavesEachNameWhole)
{
    FakeSystem system;
    system.add_file("sub/a.txt", bytes_of("a\r"));
    system.add_file("sub/b.txt", bytes_of("b\r"));
    system.add_file("sub/b.uue", bytes_of("begin 644 b\r\n`\r\nend\r\n"));
    system.failures = {{FakeCall::FindFolder, 1, failing(5, 13)}};
    const RunOfFake result = run_against(system, {"--each", "sub/a.txt", "sub/b.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(*system.file("sub/a.uue")), hex(bytes_of("a\r\n")));
    EXPECT_EQ(hex(*system.file("sub/b.uue")), hex(bytes_of("b\r\n")));
    EXPECT_EQ(system.calls_of(FakeCall::FindFolder), 1) << "tried once, not again for each file";
    EXPECT_EQ(system.calls_of(FakeCall::FindOutput), 2);
    EXPECT_EQ(system.open_files(), 0U);
}

// Two inputs that make one output in the held folder: the batch is refused
// before any file is touched.  An output there that is another input, its
// own output too, is left out, and kept as any plain file is.
TEST(BatchCalls, CollisionsInTheHeldFolderAreRefused)
{
    FakeSystem same;
    same.add_file("sub/r.v1.txt", bytes_of("a\r"));
    same.add_file("sub/r.v2.txt", bytes_of("b\r"));
    EXPECT_EQ(run_against(same, {"--each", "sub/r.v1.txt", "sub/r.v2.txt"}).status, 5);
    EXPECT_FALSE(same.file("sub/r.uue").has_value());
    EXPECT_EQ(std::string(same.standard_error.begin(), same.standard_error.end()),
              "quorvel: sub/r.v2.txt: would make sub/r.uue, the output of sub/r.v1.txt\n");

    FakeSystem another;
    another.add_file("sub/p.uue", bytes_of("p\r"));
    another.add_file("sub/p.txt", bytes_of("q\r"));
    EXPECT_EQ(run_against(another, {"--each", "sub/p.uue", "sub/p.txt"}).status, 5);
    EXPECT_EQ(hex(*another.file("sub/p.uue")), hex(bytes_of("p\r")));
    EXPECT_EQ(another.open_files(), 0U);
}

// When the input is at its end: a regular file that its first read delivers
// whole, in a short read of the size seen at its look, with no read more; a
// longer one, or one whose size has changed since, at the first read that
// delivers nothing.
struct InputEndCase {
    const char* name;
    std::string input;
    // The size the look at the input tells, as if the file changed after it.
    std::uint64_t size_seen;
    std::string output;
    int reads;
};

void PrintTo(const InputEndCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string times(int count, const std::string& line)
{
    std::string lines;
    for (int made = 0; made < count; ++made) {
        lines += line;
    }
    return lines;
}

class InputEnd : public ::testing::TestWithParam<InputEndCase> {};

TEST_P(InputEnd, ComesWithNoReadForNothing)
{
    const InputEndCase& c = GetParam();
    FakeSystem system;
    system.add_file("in.txt", bytes_of(c.input));
    system.tell_size("in.txt", c.size_seen);
    EXPECT_EQ(run_against(system, {"in.txt", "out"}).status, 0);
    EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(c.output)));
    EXPECT_EQ(system.calls_of(FakeCall::Read), c.reads);
}

INSTANTIATE_TEST_SUITE_P(Cases, InputEnd,
                         ::testing::Values(InputEndCase{"ShortReadToTheSizeSeen", "line\r", 5, "line\r\n", 1},
                                           // 24,576 bytes: exactly one block.
                                           InputEndCase{"WholeBlockToTheSizeSeen", times(4096, "lines\r"), 24576,
                                                        times(4096, "lines\r\n"), 2},
                                           InputEndCase{"MoreThanABlock", times(4097, "lines\r"), 24582,
                                                        times(4097, "lines\r\n"), 3},
                                           InputEndCase{"GrownSinceTheLook", "line\r", 3, "line\r\n", 2},
                                           InputEndCase{"ShrunkSinceTheLook", "line\r", 9, "line\r\n", 2},
                                           InputEndCase{"SeenEmptyButHoldingBytes", "line\r", 0, "line\r\n", 2},
                                           InputEndCase{"Empty", "", 0, "", 1}),
                         CaseName());

// What an interrupt would remove, as the run tells the system in turn: only an
// output that the run made itself, from its making until its close, or until
// its conversion gave up and closed it; in a batch each file's before the
// next file is opened.  An output that was there before, never.
struct RemovalCase {
    const char* name;
    std::vector<std::string> existing;
    std::vector<const char*> arguments;
    std::vector<PlannedFailure> failures;
    Threads threads;
    std::vector<std::string> told;
};

class RemovedOnInterrupt : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(RemovedOnInterrupt, OnlyTheOutputTheRunMade)
{
    const RemovalCase& c = GetParam();
    FakeSystem system;
    system.add_file("in.txt", bytes_of(large_uutool_input()));
    for (const std::string& name : c.existing) {
        const bool output = name.size() > 4 && name.compare(name.size() - 4, 4, ".uue") == 0;
        system.add_file(name, bytes_of(output ? OldOutput : "line\r"));
    }
    system.failures = c.failures;
    (void)run_against(system, c.arguments, c.threads);
    EXPECT_EQ(system.on_interrupt, c.told);
    EXPECT_EQ(system.open_files(), 0U) << "a file was left open";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemovedOnInterrupt,
    ::testing::Values(RemovalCase{"NewOutputUntilItsClose",
                                  {},
                                  {"in.txt", "out"},
                                  {},
                                  Threads::One,
                                  {"remove out", "keep out after its close"}},
                      RemovalCase{"NewOutputOnTwoThreads",
                                  {},
                                  {"in.txt", "out"},
                                  {},
                                  Threads::Two,
                                  {"remove out", "keep out after its close"}},
                      RemovalCase{"ExistingOutputNever", {"old.uue"}, {"in.txt", "old.uue"}, {}, Threads::One, {}},
                      RemovalCase{"NewOutputWhoseWriteFailsUntilTheConversionGivesUp",
                                  {},
                                  {"in.txt", "out"},
                                  {{FakeCall::Write, 2, failing(101, 28)}},
                                  Threads::Two,
                                  {"remove out", "keep out after its close"}},
                      RemovalCase{"NewOutputWhoseCloseFails",
                                  {},
                                  {"in.txt", "out"},
                                  {{FakeCall::CloseOutput, 1, failing(160, EIO_)}},
                                  Threads::One,
                                  {"remove out", "keep out after its close"}},
                      RemovalCase{"NewOutputThatCannotBeMade",
                                  {},
                                  {"in.txt", "out"},
                                  {{FakeCall::CreateNew, 1, failing(5, 13)}},
                                  Threads::One,
                                  {}},
                      RemovalCase{"EachNewOutputOfABatchInTurn",
                                  {"a.txt", "b.txt", "b.uue", "c.txt"},
                                  {"--each", "a.txt", "b.txt", "c.txt"},
                                  {},
                                  Threads::One,
                                  {"remove a.uue", "keep a.uue after its close", "remove c.uue",
                                   "keep c.uue after its close"}}),
    CaseName());

}  // namespace
}  // namespace quorvel::testing
