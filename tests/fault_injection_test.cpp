// Every failure path of every file call, end to end: the real program with one
// call made to fail the way the system would (tests/fault_injection), and what
// the user is left with: the status, the console, and the output file.
#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/sanitized_build.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace quorvel::testing {
namespace {

// Runs the real program with the library that fails calls on demand.  The
// sanitizers' run time stands in front of the same calls from inside the
// program, where a preloaded library cannot come before it.
class WithFaults : public ScratchDirectory {
protected:
    void SetUp() override
    {
        if (SanitizedBuild) {
            GTEST_SKIP() << "the sanitizer run time intercepts the calls first";
        }
        ScratchDirectory::SetUp();
    }

    // The options that plan the fault, and take the notes where it says so.
    [[nodiscard]] RunOptions planning(const std::string& fault) const
    {
        RunOptions options;
        options.environment = {std::string("LD_PRELOAD=") + QUORVEL_FAIL_ON_DEMAND, "QUORVEL_FAULT=" + fault,
                               "QUORVEL_FAULT_NOTES=" + at("notes").string()};
        return options;
    }
};

// A UUTool text of 2,000 full data lines with CR line ends: 124,020 bytes, read
// in five full blocks of 24,576 bytes and a last one of 1,140.
std::string uutool_input()
{
    std::string text = "begin 644 big\r";
    for (int line = 0; line < 2000; ++line) {
        text += "M" + std::string(60, 'a') + "\r";
    }
    return text + "`\rend\r";
}

// What it becomes: 126,023 bytes, written as five blocks of 24,576 bytes and a
// last one of 3,143 at the close.
std::string standard_output()
{
    std::string text = "begin 644 big\r\n";
    for (int line = 0; line < 2000; ++line) {
        text += "M" + std::string(60, '!') + "\r\n";
    }
    return text + "`\r\nend\r\n";
}

const std::string OldOutput = "an older file of this name\r\n";

// What the output file holds afterwards: the old file untouched, or the first
// so many bytes of the conversion.
struct Holds {
    bool old;
    std::size_t converted_bytes;
};
constexpr Holds TheOldFile{true, 0};
constexpr Holds Converted(std::size_t bytes)
{
    return {false, bytes};
}
constexpr std::size_t Whole = 126023;

struct FaultCase {
    const char* name;
    const char* fault;
    // Started with standard input and output closed.
    bool streams_closed;
    int status;
    std::string console;
    Holds output;
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.name << " (" << c.fault << ")";
}

std::string dots(std::size_t count)
{
    return std::string(count, '.');
}

class FailingCall : public WithFaults, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FailingCall, EndsAsTheUserExpects)
{
    const FaultCase& c = GetParam();
    write_file(at("in.txt"), bytes_of(uutool_input()));
    write_file(at("out"), bytes_of(OldOutput));
    RunOptions options = planning(c.fault);
    options.standard_streams_closed = c.streams_closed;
    const RunResult result = run({"in.txt", "out"}, options);
    EXPECT_TRUE(result.exited) << "ended by signal " << result.status;
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(hex(result.console), hex(bytes_of(c.console)));
    const Bytes expected =
        c.output.old ? bytes_of(OldOutput) : bytes_of(standard_output().substr(0, c.output.converted_bytes));
    EXPECT_EQ(hex(read_file(at("out"))), hex(expected));
    EXPECT_EQ(hex(read_file(at("in.txt"))), hex(bytes_of(uutool_input()))) << "the input changed";
}

// The first output block fills while the 390th data line is written, when the
// 391st has been recoded: 24 dots are out before that write.  The second block
// fills at the 780th line (48 dots), and the whole run makes 2,000 recodings,
// 125 dots.  By the second read the first 396 lines are recoded (24 dots).
// How many console bytes were out at a given call: every byte made before a
// read, write or close is out before it starts, and nothing at all is shown
// before the output has been opened and compared with standard output.
struct NoteCase {
    const char* name;
    const char* call;
    const char* console_bytes;
};

void PrintTo(const NoteCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConsoleAtCall : public WithFaults, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(ConsoleAtCall, EverythingMadeIsOut)
{
    write_file(at("in.txt"), bytes_of(uutool_input()));
    write_file(at("out"), bytes_of(OldOutput));
    const RunResult result = run({"in.txt", "out"}, planning(std::string(GetParam().call) + ":note"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(read_file(at("notes"))), hex(bytes_of(GetParam().console_bytes)));
}

// The banner and its LF are 46 bytes; then one byte a dot.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleAtCall,
    ::testing::Values(NoteCase{"OpeningTheOutput", "open:2", "0\n"}, NoteCase{"LockingTheOutput", "flock:1", "0\n"},
                      NoteCase{"EmptyingTheOutput", "ftruncate:1", "0\n"}, NoteCase{"FirstRead", "read:1", "46\n"},
                      NoteCase{"SecondRead", "read:2", "70\n"}, NoteCase{"FirstWrite", "write:1", "70\n"},
                      NoteCase{"SecondWrite", "write:2", "94\n"}, NoteCase{"ClosingTheInput", "close:1", "171\n"},
                      NoteCase{"ClosingTheOutput", "close:2", "171\n"}),
    CaseName());

// A last line without a line end is recoded after the last read: its dot must
// still be out before the input is closed.
TEST_F(ConsoleAtCall, DotOfTheLastLineIsOutBeforeTheInputIsClosed)
{
    std::string input;
    for (int line = 0; line < 16; ++line) {
        input += (line == 0 ? "" : "\r") + ("M" + std::string(60, 'a'));
    }
    write_file(at("in.txt"), bytes_of(input));
    EXPECT_EQ(run({"in.txt", "out"}, planning("close:1:note")).status, 0);
    EXPECT_EQ(hex(read_file(at("notes"))), hex(bytes_of("47\n")));
}

// Another process changes the output's name between the program's look at it
// and its open: whatever appears there, the program must not follow a link
// that was not there when it looked, nor empty the input.
struct RaceCase {
    const char* name;
    const char* fault;
    int status;
    std::string console;
    // The file that must hold the conversion, or "" for none.
    const char* converted;
};

void PrintTo(const RaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class NameChangesMeanwhile : public WithFaults, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(NameChangesMeanwhile, NeverHurtsAFile)
{
    const RaceCase& c = GetParam();
    write_file(at("in.txt"), bytes_of(uutool_input()));
    fs::create_directory(at("elsewhere"));
    const RunResult result = run({"in.txt", "out"}, planning(c.fault));
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(hex(result.console), hex(bytes_of(c.console)));
    EXPECT_EQ(hex(read_file(at("in.txt"))), hex(bytes_of(uutool_input()))) << "the input changed";
    EXPECT_FALSE(fs::exists(at("elsewhere/new"))) << "a link planted meanwhile was followed";
    if (std::string(c.converted).empty()) {
        return;
    }
    EXPECT_EQ(hex(read_file(at(c.converted))), hex(bytes_of(standard_output())));
}

INSTANTIATE_TEST_SUITE_P(Cases, NameChangesMeanwhile,
                         ::testing::Values(RaceCase{"HardLinkToTheInputAppears", "lstat:1:hardlink=in.txt=out", 5,
                                                    banner_then(WouldOverwriteInput), ""},
                                           RaceCase{"DanglingLinkAppears", "lstat:1:symlink=elsewhere/new=out", 5,
                                                    banner_then(failure_report("005", "0001:0002")), ""},
                                           RaceCase{"FileAppears", "lstat:1:file=out", 0,
                                                    banner_then(dots(125) + "\r\n"), "out"}),
                         CaseName());

// In a shared sticky folder, an existing output swapped for another user's
// link between the look and the open must not be followed.
TEST_F(NameChangesMeanwhile, ForeignLinkSwappedInIsNotFollowed)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to be the victim of another user's link";
    }
    write_file(at("in.txt"), bytes_of(uutool_input()));
    fs::create_directory(at("shared"));
    fs::permissions(at("shared"), fs::perms::all | fs::perms::sticky_bit);
    write_file(at("shared/out"), bytes_of(OldOutput));
    const Bytes precious = bytes_of("root's own file\n");
    write_file(at("precious"), precious);
    const RunResult result =
        run({"in.txt", "shared/out"}, planning("lstat:1:foreignlink=" + at("precious").string() + "=shared/out"));
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(failure_report("005", "0001:0002")))));
    EXPECT_EQ(hex(read_file(at("precious"))), hex(precious));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingCall,
    ::testing::Values(
        FaultCase{"InputRefused", "open:1:EACCES", false, 5, banner_then(failure_report("005", "0001:0001")),
                  TheOldFile},
        FaultCase{"NoDescriptorForInput", "open:1:EMFILE", false, 4, banner_then(failure_report("004", "0001:0001")),
                  TheOldFile},
        FaultCase{"OutputOnReadOnlyDisk", "open:2:EROFS", false, 150, banner_then(failure_report("150", "0001:0002")),
                  TheOldFile},
        FaultCase{"OutputHeldByAnotherRun", "flock:1:EWOULDBLOCK", false, 32,
                  banner_then(failure_report("032", "0001:0002")), TheOldFile},
        FaultCase{"FileSystemWithoutLocks", "flock:1:ENOLCK", false, 0, banner_then(dots(125) + "\r\n"),
                  Converted(Whole)},
        FaultCase{"EmptyingFails", "ftruncate:1:EIO", false, 160, banner_then(failure_report("160", "0001:0002")),
                  TheOldFile},
        FaultCase{"FirstReadFails", "read:1:EIO", false, 161, banner_then(failure_report("161", "0002:0001")),
                  Converted(0)},
        FaultCase{"SecondReadFails", "read:2:EIO", false, 161,
                  banner_then(dots(24) + failure_report("161", "0002:0001")), Converted(24576)},
        FaultCase{"DiskFullAtFirstWrite", "write:1:ENOSPC", false, 101,
                  banner_then(dots(24) + failure_report("101", "0001:0003")), Converted(0)},
        FaultCase{"DeviceFailsSecondWrite", "write:2:EIO", false, 160,
                  banner_then(dots(48) + failure_report("160", "0001:0003")), Converted(24576)},
        FaultCase{"WriteStoresNothing", "write:1:zero", false, 101,
                  banner_then(dots(24) + failure_report("101", "0001:0003")), Converted(0)},
        FaultCase{"ShortWritesAreContinued", "write:*:short", false, 0, banner_then(dots(125) + "\r\n"),
                  Converted(Whole)},
        FaultCase{"LastBlockAtCloseFails", "write:6:ENOSPC", false, 101,
                  banner_then(dots(125) + failure_report("101", "0001:0003")), Converted(122880)},
        FaultCase{"ClosingInputFails", "close:1:EIO", false, 161,
                  banner_then(dots(125) + failure_report("161", "0001:0004")), Converted(122880)},
        FaultCase{"ClosingOutputFails", "close:2:EIO", false, 160,
                  banner_then(dots(125) + failure_report("160", "0001:0005")), Converted(Whole)},
        FaultCase{"ConsoleTakesEightBytesAWrite", "console:*:short", false, 0, banner_then(dots(125) + "\r\n"),
                  Converted(Whole)},
        // A console whose reader has gone: the system's SIGPIPE must not end
        // the run, and nothing more is shown.
        FaultCase{"ConsolePipeClosed", "console:*:epipe", false, 0, "", Converted(Whole)},
        // An interrupted call is made again, and the run goes on as if nothing
        // had happened; an interrupted close has closed all the same.
        FaultCase{"OpeningInputInterrupted", "open:1:EINTR", false, 0, banner_then(dots(125) + "\r\n"),
                  Converted(Whole)},
        FaultCase{"OpeningOutputInterrupted", "open:2:EINTR", false, 0, banner_then(dots(125) + "\r\n"),
                  Converted(Whole)},
        FaultCase{"LockingInterrupted", "flock:1:EINTR", false, 0, banner_then(dots(125) + "\r\n"), Converted(Whole)},
        FaultCase{"EmptyingInterrupted", "ftruncate:1:EINTR", false, 0, banner_then(dots(125) + "\r\n"),
                  Converted(Whole)},
        FaultCase{"ReadInterrupted", "read:1:EINTR", false, 0, banner_then(dots(125) + "\r\n"), Converted(Whole)},
        FaultCase{"WriteInterrupted", "write:1:EINTR", false, 0, banner_then(dots(125) + "\r\n"), Converted(Whole)},
        FaultCase{"ConsoleWriteInterrupted", "console:1:EINTR", false, 0, banner_then(dots(125) + "\r\n"),
                  Converted(Whole)},
        FaultCase{"ClosingOutputInterrupted", "close:2:EINTR", false, 0, banner_then(dots(125) + "\r\n"),
                  Converted(Whole)},
        FaultCase{"LookingAtInputFails", "fstat:1:EIO", false, 161, banner_then(failure_report("161", "0001:0001")),
                  TheOldFile},
        // No placeholder for the closed streams: nothing may be opened then.
        FaultCase{"PlaceholderRefused", "dup2:1:EBADF", true, 6, "", TheOldFile},
        // The banner is lost with the first write; the rest still comes.
        FaultCase{"ConsoleFailsFirst", "console:1:EIO", false, 0, dots(125) + "\r\n", Converted(Whole)}),
    CaseName());

}  // namespace
}  // namespace quorvel::testing
