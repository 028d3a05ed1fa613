// What only the real system calls show, end to end: the real program with one
// call made to misbehave the way the system would (tests/fault_injection):
// interrupted calls, short writes, a console that goes away, a file system
// without locks, names that change between the look and the open, no thread
// given, Ctrl-C at a chosen call, and a console that stops taking bytes; and
// whether a run starts a second thread.
// Each failure's own path is tested in-process, in failing_call_test.cpp.
#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/large_texts.h"
#include "support/sanitized_build.h"
#include "support/scratch_directory.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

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

// The same, for what counts the threads a run starts or interrupts one while
// it has two.
class WithFaultsAndThreads : public WithFaults {
protected:
    void SetUp() override
    {
        if (ThreadSanitizedBuild) {
            GTEST_SKIP() << "the ThreadSanitizer run time starts threads, and reports the helper that Ctrl-C leaves";
        }
        WithFaults::SetUp();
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

// The output a link to a name that is missing when the walk looks at it, and
// made just after: the link is not looked up again by its name, which would
// let the system follow it to whatever appeared there meanwhile.
TEST_F(NameChangesMeanwhile, TargetOfALinkAppearingAfterTheLookIsNotFollowed)
{
    write_file(at("in.txt"), bytes_of("begin line\r"));
    fs::create_symlink("target", at("out"));
    // The first look is at the link, the second at its target.
    const RunResult result = run({"in.txt", "out"}, planning("lstat:2:file=target"));
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(failure_report("005", "0001:0002")))));
    EXPECT_EQ(std::string(result.errors.begin(), result.errors.end()), "quorvel: out: a symbolic link to nothing\n");
    EXPECT_EQ(hex(read_file(at("target"))), "") << "written through the link";
}

// A list whose close fails is a list that was not read as it should have
// been: the run fails with the device's status before any file is touched.
TEST_F(WithFaults, FailedCloseOfTheListFailsTheRun)
{
    write_file(at("in.txt"), bytes_of("begin line\r"));
    write_file(at("list"), bytes_of("in.txt\n"));
    // The list is the first file opened, so the first closed.
    const RunResult result = run({"--files-from", "list"}, planning("close:1:EIO"));
    EXPECT_TRUE(result.exited) << "ended by signal " << result.status;
    EXPECT_EQ(result.status, 161);
    EXPECT_EQ(std::string(result.errors.begin(), result.errors.end()).rfind("quorvel: list: ", 0), 0U);
    EXPECT_FALSE(fs::exists(at("in.uue"))) << "a file converted after the list failed";
}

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

// A folder that the system cannot tell of may be one everyone writes to:
// an existing output there is written only when it is the user's own, and
// another user's is refused as a plant in a shared folder would be.
struct UnknownFolderCase {
    const char* name;
    uid_t owner;
    int status;
    const char* errors;
};

class UnknownFolder : public WithFaults, public ::testing::WithParamInterface<UnknownFolderCase> {};

TEST_P(UnknownFolder, TrustsOnlyTheUsersOwnFile)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give the output to another user";
    }
    const UnknownFolderCase& c = GetParam();
    write_file(at("in.txt"), bytes_of(large_uutool_input()));
    fs::create_directory(at("plain"));
    write_file(at("plain/out"), bytes_of(OldOutput));
    ASSERT_EQ(::chown(at("plain/out").c_str(), c.owner, c.owner), 0);
    const RunResult result = run({"in.txt", "plain/out"}, planning("folderstat:*:EIO"));
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(own_errors(std::string(result.errors.begin(), result.errors.end())), c.errors);
    if (c.status != 0) {
        EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(failure_report("005", "0001:0002")))));
        EXPECT_EQ(hex(read_file(at("plain/out"))), hex(bytes_of(OldOutput)));
    } else {
        EXPECT_EQ(hex(read_file(at("plain/out"))), hex(bytes_of(large_standard_output())));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnknownFolder,
    ::testing::Values(UnknownFolderCase{"AnotherUsersFileIsRefused", NobodyId, 5,
                                        "quorvel: plain/out: another user's link or file in a shared folder\n"},
                      UnknownFolderCase{"TheUsersOwnFileIsReplaced", 0, 0, ""}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingCall,
    ::testing::Values(
        // The first lock is the input's, the second the output's.
        FaultCase{"InputLockFailsOtherwise", "lock:1:EIO", false, 161, banner_then(failure_report("161", "0001:0001")),
                  TheOldFile, "quorvel: in.txt: Input/output error\n"},
        FaultCase{"InputLockedByAWriter", "lock:1:EAGAIN", false, 32, banner_then(failure_report("032", "0001:0001")),
                  TheOldFile, "quorvel: in.txt: the file is locked by another run or program\n"},
        FaultCase{"InputOnAFileSystemWithoutLocks", "lock:1:ENOLCK", false, 0, banner_then(dots(125) + "\r\n"),
                  Converted(Whole)},
        FaultCase{"LockingTheInputInterrupted", "lock:1:EINTR", false, 0, banner_then(dots(125) + "\r\n"),
                  Converted(Whole)},
        FaultCase{"LockFailsOtherwise", "lock:2:EIO", false, 160, banner_then(failure_report("160", "0001:0002")),
                  TheOldFile},
        FaultCase{"FileSystemWithoutLocks", "lock:*:ENOLCK", false, 0, banner_then(dots(125) + "\r\n"),
                  Converted(Whole)},
        // The other holder's lock refused as POSIX allows, with EACCES.
        FaultCase{"LockRefusedWithAccessDenied", "lock:2:EACCES", false, 32,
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
        FaultCase{"LockingInterrupted", "lock:2:EINTR", false, 0, banner_then(dots(125) + "\r\n"), Converted(Whole)},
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
        FaultCase{"ConsoleFailsFirst", "console:1:EIO", false, 0, dots(125) + "\r\n", Converted(Whole)},
        // No second thread: the first does all, as when one is not worth it.
        FaultCase{"NoThreadGiven", "thread:1:EAGAIN", false, 0, banner_then(dots(125) + "\r\n"), Converted(Whole)}),
    CaseName());

// Ctrl-C while the console is a pipe that nobody reads, full from the start,
// and no write of it under way (sent at the emptying, before which the banner
// is held): the run still ends at once, by the signal and with no message, its
// last word left unsaid rather than waiting for ever.  The output was there
// before the run: it is left as the interrupt found it.
TEST_F(WithFaultsAndThreads, InterruptEndsAtOnceWhenTheConsoleIsFull)
{
    write_file(at("in.txt"), bytes_of("begin line\r"));
    write_file(at("out"), bytes_of(OldOutput));
    RunOptions options = planning("ftruncate:1:sigint");
    options.console_full = true;
    const std::optional<RunResult> result = finish_without_reading(start({"in.txt", "out"}, options));
    ASSERT_TRUE(result.has_value()) << "the run did not end after Ctrl-C";
    EXPECT_FALSE(result->exited) << "exited with status " << result->status;
    EXPECT_EQ(result->status, SIGINT) << "the signal that ended it";
    EXPECT_EQ(std::string(result->errors.begin(), result->errors.end()), "");
    ASSERT_TRUE(fs::exists(at("out"))) << "the older file was removed";
    EXPECT_EQ(hex(read_file(at("out"))), hex(bytes_of(OldOutput)));
}

// Ctrl-C that comes as a write of the console begins, too late to break it
// off, while the console is a pipe that nobody reads, full from the start:
// the write then waits for ever, and the run still ends within moments (5 s
// here), by the signal and with no message, the new output removed.
TEST_F(WithFaultsAndThreads, InterruptJustBeforeAConsoleWriteThatWaitsEndsTheRun)
{
    write_file(at("in.txt"), bytes_of(large_uutool_input()));
    RunOptions options = planning("console:1:sigint");
    options.console_full = true;
    const std::optional<RunResult> result =
        finish_without_reading(start({"in.txt", "out"}, options), std::chrono::seconds(5));
    ASSERT_TRUE(result.has_value()) << "the run did not end within 5 s of Ctrl-C";
    EXPECT_FALSE(result->exited) << "exited with status " << result->status;
    EXPECT_EQ(result->status, SIGINT) << "the signal that ended it";
    EXPECT_EQ(std::string(result->errors.begin(), result->errors.end()), "");
    EXPECT_FALSE(fs::exists(at("out"))) << "the output made by the run was left";
}

// Each thread the run starts is noted, one line each.
class SecondThread : public WithFaultsAndThreads {
protected:
    [[nodiscard]] std::size_t threads_started() const
    {
        const Bytes notes = read_file(at("notes"));
        return static_cast<std::size_t>(std::count(notes.begin(), notes.end(), '\n'));
    }
};

// Built without Linux's affinity calls, the program counts the processors
// online, whatever its own set.
#if defined(QUORVEL_PORTABLE_POSIX)
constexpr bool RunSeesItsAffinity = false;
#else
constexpr bool RunSeesItsAffinity = true;
#endif

bool tests_may_use_several_processors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 1;
}

// As under taskset -c 0: the output of a file of more than four blocks is
// written on the first thread, with no second one to take turns with it.
TEST_F(SecondThread, IsNotStartedOnOneProcessor)
{
    if (!RunSeesItsAffinity) {
        GTEST_SKIP() << "this build counts the processors online";
    }
    write_file(at("in.txt"), bytes_of(large_uutool_input()));
    RunOptions options = planning("thread:*:note");
    options.one_processor = true;
    const RunResult result = run({"in.txt", "out"}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(dots(125) + "\r\n"))));
    EXPECT_EQ(hex(read_file(at("out"))), hex(bytes_of(large_standard_output())));
    EXPECT_EQ(threads_started(), 0U) << "a second thread was started on one processor";
}

// The same run, with the processors the tests may use: the notes do see the
// second thread started.
TEST_F(SecondThread, IsStartedWithSeveralProcessors)
{
    if (!tests_may_use_several_processors()) {
        GTEST_SKIP() << "the tests may use only one processor";
    }
    write_file(at("in.txt"), bytes_of(large_uutool_input()));
    const RunResult result = run({"in.txt", "out"}, planning("thread:*:note"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(read_file(at("out"))), hex(bytes_of(large_standard_output())));
    EXPECT_EQ(threads_started(), 1U);
}

// Ctrl-C while a batch's file holds its dots back, the console idle: the
// interrupt's last word shows the file's name and its dots, but the console,
// a terminal that nobody reads, takes a few of those bytes and then nothing
// more.  The run still ends within moments (5 s here), by the signal, with no
// message and the new output removed.  The banner is out before the first
// write of the output, where Ctrl-C comes.
TEST_F(WithFaultsAndThreads, InterruptWhoseLastWordTheConsoleStopsTakingEndsTheRun)
{
    if (!RunSeesItsAffinity) {
        GTEST_SKIP() << "this build counts the processors online, and a second thread shows the dots at their pace";
    }
    write_file(at("in.txt"), bytes_of(large_uutool_input()));
    const std::string shown = Banner + "in.txt: ....";
    RunOptions options = planning("write:1:sigint");
    options.one_processor = true;
    options.console_file = at("console").string();
    options.environment.push_back("QUORVEL_CONSOLE_ROOM=" + std::to_string(shown.size()));
    const std::optional<RunResult> result =
        finish_without_reading(start({"--each", "in.txt"}, options), std::chrono::seconds(5));
    ASSERT_TRUE(result.has_value()) << "the run did not end within 5 s of Ctrl-C";
    EXPECT_FALSE(result->exited) << "exited with status " << result->status;
    EXPECT_EQ(result->status, SIGINT) << "the signal that ended it";
    EXPECT_EQ(std::string(result->errors.begin(), result->errors.end()), "");
    EXPECT_EQ(hex(read_file(at("console"))), hex(bytes_of(shown)));
    EXPECT_FALSE(fs::exists(at("in.uue"))) << "the output made by the run was left";
}

// Ctrl-C in a batch, sent at a chosen call (or SIGTERM, SIGHUP): the run ends
// by that signal with no message, and the console shows a line for every file
// done before it, even those a batch holds back, and the name of the file it
// came in.  The outputs of the files done are kept whole; the output of the
// file in progress, made by the run, is removed.  The inputs and outputs are
// opened two by two, so the 5th open is the third file's input; each small
// file's output is one write, so the 3rd write is the third file's, made and
// empty by then.
struct InterruptCase {
    const char* name;
    std::vector<std::string> files;
    const char* fault;
    int signal;
    std::string console;
    // The outputs done, whole; and those that must not be there.
    std::vector<std::string> kept;
    std::vector<std::string> gone;
};

void PrintTo(const InterruptCase& c, std::ostream* out)
{
    *out << c.name << " (" << c.fault << ")";
}

class InterruptInABatch : public WithFaultsAndThreads, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(InterruptInABatch, EndsAtOnceShowingEveryFileDone)
{
    const InterruptCase& c = GetParam();
    std::vector<std::string> arguments{"--each"};
    for (const std::string& file : c.files) {
        write_file(at(file), file == "big.txt" ? bytes_of(large_uutool_input()) : bytes_of("begin line\r"));
        arguments.push_back(file);
    }
    const RunResult result = run(arguments, planning(c.fault));
    EXPECT_FALSE(result.exited) << "exited with status " << result.status;
    EXPECT_EQ(result.status, c.signal) << "the signal that ended it";
    EXPECT_EQ(hex(result.console), hex(bytes_of(c.console)));
    EXPECT_EQ(std::string(result.errors.begin(), result.errors.end()), "");
    for (const std::string& output : c.kept) {
        ASSERT_TRUE(fs::exists(at(output))) << output << " was removed";
        EXPECT_EQ(hex(read_file(at(output))),
                  hex(bytes_of(output == "big.uue" ? large_standard_output() : std::string("begin line\r\n"))))
            << output;
    }
    for (const std::string& output : c.gone) {
        EXPECT_FALSE(fs::exists(at(output))) << output << " was left";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptInABatch,
                         ::testing::Values(InterruptCase{"BetweenSmallFiles",
                                                         {"a.txt", "b.txt", "c.txt"},
                                                         "open:5:sigint",
                                                         SIGINT,
                                                         Banner + "a.txt: \r\nb.txt: \r\nc.txt: ",
                                                         {"a.uue", "b.uue"},
                                                         {"c.uue"}},
                                           InterruptCase{"AfterALargeFileOnTwoThreads",
                                                         {"big.txt", "a.txt", "b.txt"},
                                                         "open:5:sigint",
                                                         SIGINT,
                                                         Banner + "big.txt: " + dots(125) + "\r\na.txt: \r\nb.txt: ",
                                                         {"big.uue", "a.uue"},
                                                         {"b.uue"}},
                                           InterruptCase{"DuringTheThirdFile",
                                                         {"a.txt", "b.txt", "c.txt", "d.txt"},
                                                         "write:3:sigint",
                                                         SIGINT,
                                                         Banner + "a.txt: \r\nb.txt: \r\nc.txt: ",
                                                         {"a.uue", "b.uue"},
                                                         {"c.uue", "d.uue"}},
                                           InterruptCase{"TermDuringTheThirdFile",
                                                         {"a.txt", "b.txt", "c.txt", "d.txt"},
                                                         "write:3:sigterm",
                                                         SIGTERM,
                                                         Banner + "a.txt: \r\nb.txt: \r\nc.txt: ",
                                                         {"a.uue", "b.uue"},
                                                         {"c.uue", "d.uue"}},
                                           InterruptCase{"HangUpDuringTheThirdFile",
                                                         {"a.txt", "b.txt", "c.txt", "d.txt"},
                                                         "write:3:sighup",
                                                         SIGHUP,
                                                         Banner + "a.txt: \r\nb.txt: \r\nc.txt: ",
                                                         {"a.uue", "b.uue"},
                                                         {"c.uue", "d.uue"}}),
                         CaseName());

// Ctrl-C while a large file is written on the second thread, sent from that
// thread's third write: it reaches the first thread all the same, and the run
// ends by it with no message, after some of the file's dots and nothing else,
// the output it was making removed.
struct DuringCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string console_start;
};

void PrintTo(const DuringCase& c, std::ostream* out)
{
    *out << c.name;
}

class InterruptDuringTwoThreads : public WithFaultsAndThreads, public ::testing::WithParamInterface<DuringCase> {};

TEST_P(InterruptDuringTwoThreads, EndsTheRun)
{
    const DuringCase& c = GetParam();
    write_file(at("big.txt"), bytes_of(large_uutool_input()));
    write_file(at("a.txt"), bytes_of("begin line\r"));
    const RunResult result = run(c.arguments, planning("write:3:sigint"));
    EXPECT_FALSE(result.exited) << "exited with status " << result.status;
    EXPECT_EQ(result.status, SIGINT) << "the signal that ended it";
    const std::string shown(result.console.begin(), result.console.end());
    ASSERT_EQ(shown.substr(0, c.console_start.size()), c.console_start) << shown;
    EXPECT_EQ(shown.find_first_not_of('.', c.console_start.size()), std::string::npos)
        << "more than dots after the start: " << shown;
    EXPECT_EQ(std::string(result.errors.begin(), result.errors.end()), "");
    EXPECT_FALSE(fs::exists(at("a.uue"))) << "the batch went on after Ctrl-C";
    EXPECT_FALSE(fs::exists(at("big.uue"))) << "the output made by the run was left";
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptDuringTwoThreads,
                         ::testing::Values(DuringCase{"OneFile", {"big.txt", "big.uue"}, banner_then("")},
                                           DuringCase{"Batch", {"--each", "big.txt", "a.txt"}, Banner + "big.txt: "}),
                         CaseName());

}  // namespace
}  // namespace quorvel::testing
