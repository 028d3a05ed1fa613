// What only the real system calls show, end to end: the real program with one
// call made to misbehave the way the system would (tests/fault_injection):
// interrupted calls, short writes, a console that goes away, a file system
// without locks, and names that change between the look and the open.  Each
// failure's own path is tested in-process, in failing_call_test.cpp.
#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/large_texts.h"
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
    // What standard error must say, word for word, where the case says.
    const char* errors = nullptr;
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
    write_file(at("in.txt"), bytes_of(large_uutool_input()));
    write_file(at("out"), bytes_of(OldOutput));
    RunOptions options = planning(c.fault);
    options.standard_streams_closed = c.streams_closed;
    const RunResult result = run({"in.txt", "out"}, options);
    EXPECT_TRUE(result.exited) << "ended by signal " << result.status;
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(hex(result.console), hex(bytes_of(c.console)));
    if (c.errors != nullptr) {
        EXPECT_EQ(own_errors(std::string(result.errors.begin(), result.errors.end())), c.errors);
    }
    const Bytes expected =
        c.output.old ? bytes_of(OldOutput) : bytes_of(large_standard_output().substr(0, c.output.converted_bytes));
    EXPECT_EQ(hex(read_file(at("out"))), hex(expected));
    EXPECT_EQ(hex(read_file(at("in.txt"))), hex(bytes_of(large_uutool_input()))) << "the input changed";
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

class NameChangesMeanwhile : public WithFaults, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(NameChangesMeanwhile, NeverHurtsAFile)
{
    const RaceCase& c = GetParam();
    write_file(at("in.txt"), bytes_of(large_uutool_input()));
    fs::create_directory(at("elsewhere"));
    const RunResult result = run({"in.txt", "out"}, planning(c.fault));
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(hex(result.console), hex(bytes_of(c.console)));
    EXPECT_EQ(hex(read_file(at("in.txt"))), hex(bytes_of(large_uutool_input()))) << "the input changed";
    EXPECT_FALSE(fs::exists(at("elsewhere/new"))) << "a link planted meanwhile was followed";
    if (std::string(c.converted).empty()) {
        return;
    }
    EXPECT_EQ(hex(read_file(at(c.converted))), hex(bytes_of(large_standard_output())));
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
// link between the look at it (the second look: the first is at the folder)
// and the open must not be followed.
TEST_F(NameChangesMeanwhile, ForeignLinkSwappedInIsNotFollowed)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to be the victim of another user's link";
    }
    write_file(at("in.txt"), bytes_of(large_uutool_input()));
    fs::create_directory(at("shared"));
    fs::permissions(at("shared"), fs::perms::all | fs::perms::sticky_bit);
    write_file(at("shared/out"), bytes_of(OldOutput));
    const Bytes precious = bytes_of("root's own file\n");
    write_file(at("precious"), precious);
    const RunResult result =
        run({"in.txt", "shared/out"}, planning("lstat:2:foreignlink=" + at("precious").string() + "=shared/out"));
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(failure_report("005", "0001:0002")))));
    EXPECT_EQ(hex(read_file(at("precious"))), hex(precious));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingCall,
    ::testing::Values(
        FaultCase{"LockFailsOtherwise", "lock:1:EIO", false, 160, banner_then(failure_report("160", "0001:0002")),
                  TheOldFile},
        FaultCase{"FileSystemWithoutLocks", "lock:1:ENOLCK", false, 0, banner_then(dots(125) + "\r\n"),
                  Converted(Whole)},
        // The other holder's lock refused as POSIX allows, with EACCES.
        FaultCase{"LockRefusedWithAccessDenied", "lock:1:EACCES", false, 32,
                  banner_then(failure_report("032", "0001:0002")), TheOldFile,
                  "quorvel: out: the file is locked by another run or program\n"},
        // A write that stores nothing has no system error to tell.
        FaultCase{"WriteStoresNothing", "write:1:zero", false, 101,
                  banner_then(dots(24) + failure_report("101", "0001:0003")), Converted(0),
                  "quorvel: out: no room left on the device\n"},
        // All was written, but the close of the output tells of a failure.
        FaultCase{"ClosingOutputFails", "close:2:EIO", false, 160,
                  banner_then(dots(125) + failure_report("160", "0001:0005")), Converted(Whole),
                  "quorvel: out: Input/output error\n"},
        FaultCase{"ShortWritesAreContinued", "write:*:short", false, 0, banner_then(dots(125) + "\r\n"),
                  Converted(Whole)},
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
        FaultCase{"LockingInterrupted", "lock:1:EINTR", false, 0, banner_then(dots(125) + "\r\n"), Converted(Whole)},
        FaultCase{"EmptyingInterrupted", "ftruncate:1:EINTR", false, 0, banner_then(dots(125) + "\r\n"),
                  Converted(Whole)},
        FaultCase{"ReadInterrupted", "read:1:EINTR", false, 0, banner_then(dots(125) + "\r\n"), Converted(Whole)},
        FaultCase{"WriteInterrupted", "write:1:EINTR", false, 0, banner_then(dots(125) + "\r\n"), Converted(Whole)},
        FaultCase{"ConsoleWriteInterrupted", "console:1:EINTR", false, 0, banner_then(dots(125) + "\r\n"),
                  Converted(Whole)},
        FaultCase{"ClosingOutputInterrupted", "close:2:EINTR", false, 0, banner_then(dots(125) + "\r\n"),
                  Converted(Whole)},
        // No placeholder for the closed streams: nothing may be opened then.
        FaultCase{"PlaceholderRefused", "dup2:1:EBADF", true, 6, "", TheOldFile},
        // The banner is lost with the first write; the rest still comes.
        FaultCase{"ConsoleFailsFirst", "console:1:EIO", false, 0, dots(125) + "\r\n", Converted(Whole)}),
    CaseName());

}  // namespace
}  // namespace quorvel::testing
