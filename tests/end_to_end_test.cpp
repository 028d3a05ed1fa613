#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/emulated_program.h"
#include "support/end_to_end_cases.h"
#include "support/full_device.h"
#include "support/large_texts.h"
#include "support/program_run.h"
#include "support/sanitized_build.h"
#include "support/scratch_directory.h"
#include "support/shell_run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quorvel::testing {
namespace {

const fs::path Examples = QUORVEL_EXAMPLES;

using EndToEnd = ScratchDirectory;

TEST_F(EndToEnd, UsageTouchesNoFile)
{
    const std::vector<std::vector<std::string>> asks = {{}, {"/?"}, {"/?", "out.uue"}, {"/?", "a", "b", "c"}};
    for (const auto& arguments : asks) {
        const RunResult result = run(arguments);
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(hex(result.console), hex(bytes_of(Usage + Banner)));
        EXPECT_TRUE(entries().empty());
    }
}

// A Unix tool's help on POSIX; on Windows CR LF, cmd's ways and Windows' words.
TEST_F(EndToEnd, HelpIsThisSystemsHelpText)
{
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"--help"}, {"--help", "x", "y", "z"}}) {
        const RunResult result = run(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(hex(result.console), hex(bytes_of(Help)));
        EXPECT_TRUE(result.errors.empty());
        EXPECT_TRUE(entries().empty());
    }
}

// A shell expands "quorvel *.txt" into names: the second would be taken as the
// output and replaced.  More than two are refused before any file is touched.
TEST_F(EndToEnd, MoreThanTwoArgumentsAreRefused)
{
    for (const std::string name : {"s.txt", "t.txt", "u.txt"}) {
        write_file(at(name), text("begin line\r"));
    }
    const RunResult result = run({"s.txt", "t.txt", "u.txt"});
    EXPECT_EQ(result.status, 87);
    EXPECT_EQ(hex(result.console), hex(bytes_of("")));
    EXPECT_EQ(std::string(result.errors.begin(), result.errors.end()),
              "quorvel: u.txt: one name too many: quorvel converts INPUT into OUTPUT; to convert many files in one "
              "run, use quorvel --each FILE...\n");
    for (const std::string name : {"s.txt", "t.txt", "u.txt"}) {
        EXPECT_EQ(hex(read_file(at(name))), hex(text("begin line\r"))) << name;
    }
    EXPECT_EQ(entries().size(), 3U);
}

// A second name that is a plain file, no earlier output, is a slip: the file
// is kept whole, and -f replaces it.
TEST_F(EndToEnd, PlainFileAsTheOutputIsKeptUnlessForced)
{
    write_file(at("a.txt"), text("begin 644 a\rKaz\r`\rend\r"));
    const Bytes notes = text("Notes for the pictures\r\nthe first is the sea\r\n");
    write_file(at("notes.txt"), notes);
    const RunResult refused = run({"a.txt", "notes.txt"});
    EXPECT_EQ(refused.status, 5);
    EXPECT_EQ(hex(refused.console), hex(bytes_of(banner_then(failure_report("005", "0001:0002")))));
    EXPECT_EQ(std::string(refused.errors.begin(), refused.errors.end()),
              "quorvel: notes.txt: exists and holds no uuencode text; not replaced (-f replaces it)\n");
    EXPECT_EQ(hex(read_file(at("notes.txt"))), hex(notes));
    for (const char* force : {"-f", "--force"}) {
        write_file(at("notes.txt"), notes);
        const RunResult forced = run({force, "a.txt", "notes.txt"});
        EXPECT_EQ(forced.status, 0) << force;
        EXPECT_EQ(hex(read_file(at("notes.txt"))), hex(text("begin 644 a\r\nK!:\r\n`\r\nend\r\n"))) << force;
    }
}

// The look at an existing output reads past its first block: a UUTool text
// after a long first line is still seen, and kept.
TEST_F(EndToEnd, UutoolTextFarIntoTheOutputIsKept)
{
    write_file(at("a.txt"), text("begin 644 a\rKaz\r`\rend\r"));
    const Bytes second = joined({repeated('x', 30000), text("\rbegin 644 b\rKaz\r`\rend\r")});
    write_file(at("b.txt"), second);
    const RunResult result = run({"a.txt", "b.txt"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(std::string(result.errors.begin(), result.errors.end()),
              "quorvel: b.txt: is a UUTool text itself, not replaced; to convert several files, use quorvel --each\n");
    EXPECT_EQ(hex(read_file(at("b.txt"))), hex(second));
}

TEST_F(EndToEnd, VersionShowsTheBannerAndTheLicence)
{
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"--version"}, {"--version", "x"}}) {
        const RunResult result = run(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(hex(result.console), hex(bytes_of(Banner + Licence)));
        EXPECT_TRUE(entries().empty());
    }
}

TEST_F(EndToEnd, ConvertsTheSampleUnderItsDerivedName)
{
    fs::copy_file(Examples / "sample.txt", at("sample.txt"));
    const RunResult result = run({"sample.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(result.console), hex(banner_and(".\r\n")));
    EXPECT_EQ(hex(read_file(at("sample.uue"))), hex(read_file(Examples / "sample.uue")));
}

// A pattern run twice over a folder takes in the outputs of the first run:
// each is left out, and its input converted again into it, touching nothing
// else.  The shell expands the pattern on POSIX, the program on Windows.
TEST_F(EndToEnd, BatchRunTwiceLeavesOutItsOwnOutputs)
{
    fs::copy_file(Examples / "sample.txt", at("a.TXT"));
    fs::copy_file(Examples / "hello.txt", at("b.TXT"));
    const auto run_pattern = [this]() {
#if defined(_WIN32)
        return run({"--each", "*.*"});
#else
        const ShellResult result = shell(directory_, "quorvel --each *");
        return RunResult{true, result.status, result.console, result.errors};
#endif
    };
    const RunResult first = run_pattern();
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(hex(first.console), hex(text(Banner + "a.TXT: .\r\nb.TXT: \r\n")));
    const RunResult second = run_pattern();
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(hex(second.console), hex(text(Banner + "a.TXT: .\r\na.uue: left out, the output of a.TXT\r\n"
                                                     "b.TXT: \r\nb.uue: left out, the output of b.TXT\r\n")));
    EXPECT_EQ(std::string(second.errors.begin(), second.errors.end()), "");
    EXPECT_EQ(hex(read_file(at("a.uue"))), hex(read_file(Examples / "sample.uue")));
    EXPECT_EQ(hex(read_file(at("b.uue"))), hex(read_file(Examples / "hello.uue")));
    EXPECT_EQ(hex(read_file(at("a.TXT"))), hex(read_file(Examples / "sample.txt")));
    EXPECT_EQ(entries(), (std::set<std::string>{"a.TXT", "a.uue", "b.TXT", "b.uue"}));
}

#if !defined(_WIN32)
// A list's mark may come from a pipe a byte at a time: its form is told from
// a whole first block, or the whole list.
TEST_F(EndToEnd, ListsMarkFromAPipeInPiecesIsTold)
{
    write_file(at("a.TXT"), text("Kaz\r`\r"));
    const ShellResult result =
        shell(directory_, "{ printf '\\377'; sleep 0.2; printf '\\376a\\000.\\000T\\000X\\000T\\000\\n\\000'; } | "
                          "quorvel -q --files-from -");
    EXPECT_EQ(result.status, 0) << std::string(result.errors.begin(), result.errors.end());
    EXPECT_EQ(hex(read_file(at("a.uue"))), hex(text("K!:\r\n`\r\n")));
}
#endif

TEST_F(EndToEnd, EmptyInputGivesEmptyOutputAndEmptiesAnOldOne)
{
    write_file(at("in.txt"), text("\r\n\r\n"));
    write_file(at("out"), joined({text("begin 644 old\r\n"), repeated('M', 100000)}));
    const RunResult result = run({"in.txt", "out"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(result.console), hex(banner_and("\r\n")));
    EXPECT_EQ(fs::file_size(at("out")), 0U);
}

TEST_F(EndToEnd, OldLongerOutputIsReplacedWhole)
{
    write_file(at("in.txt"), text("Kaz\r`\r"));
    write_file(at("in.uue"), joined({text("begin 644 old\r\n"), repeated('M', 100000)}));
    EXPECT_EQ(run({"in.txt"}).status, 0);
    EXPECT_EQ(hex(read_file(at("in.uue"))), hex(text("K!:\r\n`\r\n")));
}

class OutputNaming : public EndToEnd, public ::testing::WithParamInterface<NamingCase> {};

TEST_P(OutputNaming, WritesWhereTheNameSays)
{
    const NamingCase& c = GetParam();
    fs::create_directories(at(c.input).parent_path());
    write_file(at(c.input), text("begin line\r"));
    EXPECT_EQ(run(c.arguments.in(directory_.u8string())).status, 0);
    EXPECT_EQ(hex(read_file(at(c.output))), hex(text("begin line\r\n")));
    EXPECT_EQ(entries().size(), std::set<std::string>({c.input, c.output}).size() +
                                    static_cast<std::size_t>(std::distance(fs::path(c.input).parent_path().begin(),
                                                                           fs::path(c.input).parent_path().end())));
}

const std::string LongDirectory(200, 'd');
const std::string LongFile(100, 'f');

INSTANTIATE_TEST_SUITE_P(Cases, OutputNaming,
                         ::testing::Values(NamingCase{"ExtensionReplaced", "PIC.HQX", {"PIC.HQX"}, "PIC.uue"},
                                           NamingCase{"ExtensionAdded", "PLAIN", {"PLAIN"}, "PLAIN.uue"},
                                           NamingCase{
                                               "DotInDirectoryKept", "a.b/pic.hqx", {"a.b/pic.hqx"}, "a.b/pic.uue"},
                                           NamingCase{"SecondArgumentUnchanged", "PIC.HQX", {"PIC.HQX", "OUT"}, "OUT"},
                                           NamingCase{"LongPathIsNotCut",
                                                      LongDirectory + "/" + LongFile + ".hqx",
                                                      {LongDirectory + "/" + LongFile + ".hqx"},
                                                      LongDirectory + "/" + LongFile + ".uue"}),
                         CaseName());

struct FailureCase {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    std::vector<std::string> arguments;
    RunOptions options;
    int status;
    const char* location;
};

std::string failure_report(int status, const char* location)
{
    const std::string digits = std::to_string(status);
    return quorvel::testing::failure_report(std::string(3 - digits.size(), '0') + digits, location);
}

class FailedOperation : public EndToEnd, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedOperation, ReportsTheDosErrorAndItsLocation)
{
    const FailureCase& c = GetParam();
    if (SanitizedBuild && c.options.open_files_limit) {
        GTEST_SKIP() << "the sanitizer run time cannot start under this descriptor limit";
    }
    for (const std::string& argument : c.arguments) {
        ASSERT_TRUE(argument != "/dev/full" || full_device_present())
            << "/dev/full is not the full device on this machine; the disk-full case cannot run";
    }
    write_file(at("in.txt"), text("Kaz\r`\r"));
    if (c.prepare) {
        c.prepare(directory_);
    }
    const std::set<std::string> before = entries();
    const RunResult result = run(c.arguments, c.options);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(hex(result.console), hex(banner_and(failure_report(c.status, c.location))));
    if (std::string(c.location) == OpenInput) {
        EXPECT_EQ(entries(), before) << "a refused input must leave the file system untouched";
    }
}

void make_directory_named_dir_txt(const fs::path& directory)
{
    fs::create_directory(directory / "dir.txt");
}

void make_directory_named_out(const fs::path& directory)
{
    fs::create_directory(directory / "out");
}

[[maybe_unused]] RunOptions file_size_limit(ResourceLimit bytes)
{
    RunOptions options;
    options.file_size_limit = bytes;
    return options;
}

[[maybe_unused]] RunOptions open_files_limit(ResourceLimit descriptors)
{
    RunOptions options;
    options.open_files_limit = descriptors;
    return options;
}

const std::string LongName(300, 'n');

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedOperation,
    ::testing::Values(FailureCase{"MissingInput", nullptr, {"missing.txt"}, {}, 2, OpenInput},
                      FailureCase{"MissingInRootDirectory", nullptr, {"/quorvel-no-such-file"}, {}, 2, OpenInput},
                      // Only the exact requests show the usage; anything else is a file name.
                      FailureCase{"HelpReachedAsFile", nullptr, {"./--help"}, {}, 2, OpenInput},
                      FailureCase{"InputInMissingDirectory", nullptr, {"nodir/in.txt"}, {}, 3, OpenInput},
                      FailureCase{"InputBehindAFile", nullptr, {"in.txt/in.txt"}, {}, 3, OpenInput},
                      FailureCase{"InputNameTooLong", nullptr, {LongName}, {}, 3, OpenInput},
                      FailureCase{"InputIsDirectory", make_directory_named_dir_txt, {"dir.txt"}, {}, 5, OpenInput},
                      FailureCase{"OutputInMissingDirectory", nullptr, {"in.txt", "nodir/out"}, {}, 3, CreateOutput},
                      FailureCase{"OutputNameTooLong", nullptr, {"in.txt", LongName}, {}, 3, CreateOutput},
                      FailureCase{
                          "OutputIsDirectory", make_directory_named_out, {"in.txt", "out"}, {}, 5, CreateOutput}),
    CaseName());

// Names, devices and limits that exist on POSIX only; Windows has its own in
// end_to_end_windows_test.cpp.
#if !defined(_WIN32)
INSTANTIATE_TEST_SUITE_P(
    PosixCases, FailedOperation,
    ::testing::Values(
        // Only the exact requests show the usage; anything else is a file name.
        FailureCase{"UsageRequestWithMore", nullptr, {"/?x"}, {}, 2, OpenInput},
        FailureCase{"DiskFull", nullptr, {"in.txt", "/dev/full"}, {}, 101, WriteOutput},
        // The kernel refuses to read a process's memory at address 0.
        FailureCase{"ReadFails", nullptr, {"/proc/self/mem", "out"}, {}, 161, ReadInput},
        FailureCase{"FileSizeLimit", nullptr, {"in.txt", "out"}, file_size_limit(3), 101, WriteOutput},
        // The program's own loader needs a descriptor too, so the limit that
        // leaves none for the input cannot be set from outside; the output's is.
        FailureCase{"NoDescriptorForOutput", nullptr, {"in.txt", "out"}, open_files_limit(4), 4, CreateOutput}),
    CaseName());
#endif

// File-size limits exist on POSIX only.
#if !defined(_WIN32)
// A failure in the middle of the run: the dots so far stay on the console, the
// blocks written so far stay in the file, and the rest is lost.
TEST_F(EndToEnd, FileSizeLimitKeepsWhatWasWritten)
{
    write_file(at("in.txt"), bytes_of(large_uutool_input()));
    const RunResult result = run({"in.txt", "out"}, file_size_limit(1000));
    EXPECT_EQ(result.status, 101);
    // The first block of 24,576 bytes is full when the 391st data line has been
    // read and recoded: 24 dots, then the write fails.
    EXPECT_EQ(hex(result.console), hex(banner_and(std::string(24, '.') + failure_report(101, WriteOutput))));
    const Bytes written = read_file(at("out"));
    ASSERT_EQ(written.size(), 1000U);
    EXPECT_EQ(hex(Bytes(written.begin(), written.begin() + 17)), hex(text("begin 644 big\r\nM!")));
}

// The README's figure: a limit of 1,024,000 bytes (ulimit -f 1000) leaves all
// of them, 41 whole blocks and the first 16,384 bytes of the 42nd.
TEST_F(EndToEnd, FileSizeLimitLeavesAllItAllows)
{
    write_file(at("in.txt"), bytes_of(full_lines_uutool_input(20000)));
    const RunResult result = run({"in.txt", "out"}, file_size_limit(1024000));
    EXPECT_EQ(result.status, 101);
    const Bytes written = read_file(at("out"));
    ASSERT_EQ(written.size(), 1024000U);
    const std::string whole = full_lines_standard_output(20000);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), whole.begin()))
        << "the output is not the conversion's start";
}
#endif

// Over the tables here and Windows' own, in end_to_end_windows_test.cpp.
TEST_P(OverwritingInput, IsRefusedAndChangesNothing)
{
    const Bytes original = text("begin 644 x\rKaz\r`\rend\r");
    write_file(at("pic.uue"), original);
    if (GetParam().prepare) {
        GetParam().prepare(directory_);
    }
    RunOptions options;
    if (GetParam().read_only) {
        fs::permissions(directory_, fs::perms::all);
        fs::permissions(at("pic.uue"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        options.as_unprivileged_user = true;
        if (!unprivileged_user_reaches_program()) {
            GTEST_SKIP() << "the unprivileged user cannot run the program from this build directory";
        }
    }
    const std::set<std::string> before = entries();
    // The folder as a full name, with its separator at the end (on Windows
    // with its drive letter and backslashes), for the names made from it.
    const RunResult result = run(GetParam().arguments.in(at("").make_preferred().u8string()), options);
    if (options.as_unprivileged_user && result.status == ExecFailedStatus) {
        GTEST_SKIP() << "the unprivileged user cannot run the program from this build directory";
    }
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console), hex(banner_and(WouldOverwriteInput)));
    EXPECT_EQ(hex(read_file(at("pic.uue"))), hex(original));
    EXPECT_EQ(entries(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, OverwritingInput,
                         ::testing::Values(SameFileCase{"DerivedNameIsTheInput", nullptr, {"pic.uue"}},
                                           SameFileCase{"SameNameTwice", nullptr, {"pic.uue", "pic.uue"}},
                                           SameFileCase{"OtherPathToIt", nullptr, {"pic.uue", "./pic.uue"}},
                                           SameFileCase{"HardLink",
                                                        [](const fs::path& d) {
                                                            fs::create_hard_link(d / "pic.uue", d / "link");
                                                        },
                                                        {"pic.uue", "link"}}),
                         CaseName());

// Another user, and symbolic links without a privilege, exist on POSIX only;
// Windows has its own cases in end_to_end_windows_test.cpp.
#if !defined(_WIN32)
INSTANTIATE_TEST_SUITE_P(
    PosixCases, OverwritingInput,
    ::testing::Values(SameFileCase{"ReadOnlyInputNamedTwice", nullptr, {"pic.uue", "pic.uue"}, true},
                      SameFileCase{"SymbolicLinkAsOutput",
                                   [](const fs::path& d) { fs::create_symlink("pic.uue", d / "sym"); },
                                   {"pic.uue", "sym"}},
                      SameFileCase{"SymbolicLinkAsInput",
                                   [](const fs::path& d) { fs::create_symlink("pic.uue", d / "sym.txt"); },
                                   {"sym.txt", "pic.uue"}}),
    CaseName());

TEST_F(EndToEnd, ReadOnlyInputIsConverted)
{
    // The unprivileged user must be able to reach the directory and write in it.
    fs::permissions(directory_, fs::perms::all);
    write_file(at("in.txt"), text("Kaz\r`\r"));
    fs::permissions(at("in.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    RunOptions unprivileged;
    unprivileged.as_unprivileged_user = true;
    if (!unprivileged_user_reaches_program()) {
        GTEST_SKIP() << "the unprivileged user cannot run the program from this build directory";
    }
    const RunResult result = run({"in.txt", "out"}, unprivileged);
    if (result.status == ExecFailedStatus) {
        GTEST_SKIP() << "the unprivileged user cannot run the program from this build directory";
    }
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(read_file(at("out"))), hex(text("K!:\r\n`\r\n")));
}
#endif

// With descriptors 0 and 1 closed, the input and output would otherwise be
// opened on them, and the banner and dots written into the output.
TEST_F(EndToEnd, ClosedStandardStreamsKeepTheConsoleOutOfTheOutput)
{
    fs::copy_file(Examples / "sample.txt", at("sample.txt"));
    RunOptions closed;
    closed.standard_streams_closed = true;
    EXPECT_EQ(run({"sample.txt", "out"}, closed).status, 0);
    EXPECT_EQ(hex(read_file(at("out"))), hex(read_file(Examples / "sample.uue")));
}

// FIFOs and signals exist on POSIX only; the Windows cases are in end_to_end_windows_test.cpp.
#if !defined(_WIN32)
// What is at the output's name when the interrupt comes.
enum class Before {
    // Nothing: the run makes the output.
    Nothing,
    // An older file, which the run empties and writes again.
    OlderFile,
    // Nothing; then, once the run has made the output, another file renamed
    // over its name, as someone else could do meanwhile.
    AnotherFileRenamedOverIt,
};

struct InterruptCase {
    const char* name;
    int signal;
    Before before;
};

class Interrupt : public EndToEnd, public ::testing::WithParamInterface<InterruptCase> {};

// Ctrl-C, SIGTERM or SIGHUP while the run waits for its input: it ends at once,
// by that very signal so that its shell knows, with no message and the console
// as it was.  The output it made is gone, not left holding part of a conversion;
// an older file it was replacing stays (emptied), and a file someone else put
// at the name meanwhile is theirs and stays too.
TEST_P(Interrupt, EndsByTheSignalRemovingOnlyTheOutputTheRunMade)
{
    const InterruptCase& c = GetParam();
    const std::string theirs = "another file's bytes\n";
    if (c.before == Before::OlderFile) {
        write_file(at("out"), text("begin 644 older\r\n`\r\nend\r\n"));
    }
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    const StartedRun started = start({"fifo", "out"});
    // The program blocks opening the FIFO until this end is open.
    const int writer = ::open(at("fifo").c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "begin line\r", 11), 11);
    // The banner comes out before the first read, after the output is open:
    // once it is there the program is reading, or waiting for more.
    const Bytes expected = banner_and("");
    const Bytes shown = read_console_until(started, banner_then(""));
    ASSERT_EQ(shown.size(), expected.size()) << "the console closed after " << shown.size() << " bytes";
    ASSERT_TRUE(fs::exists(at("out")));
    if (c.before == Before::AnotherFileRenamedOverIt) {
        write_file(at("theirs"), text(theirs));
        fs::rename(at("theirs"), at("out"));
    }
    ::kill(started.pid, c.signal);
    const RunResult result = finish_program(started);
    ::close(writer);
    EXPECT_FALSE(result.exited) << "exited with status " << result.status;
    EXPECT_EQ(result.status, c.signal) << "the signal that ended it";
    EXPECT_EQ(hex(joined({shown, result.console})), hex(expected));
    EXPECT_EQ(std::string(result.errors.begin(), result.errors.end()), "") << "a message on standard error";
    switch (c.before) {
    case Before::Nothing:
        EXPECT_FALSE(fs::exists(at("out"))) << "the output made by the run was left";
        break;
    case Before::OlderFile:
        ASSERT_TRUE(fs::exists(at("out"))) << "the older file was removed";
        EXPECT_EQ(hex(read_file(at("out"))), hex(text(""))) << "emptied, as a run replacing it leaves it";
        break;
    case Before::AnotherFileRenamedOverIt:
        ASSERT_TRUE(fs::exists(at("out"))) << "another's file was removed";
        EXPECT_EQ(hex(read_file(at("out"))), hex(text(theirs)));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Interrupt,
    ::testing::Values(InterruptCase{"CtrlCRemovesTheNewOutput", SIGINT, Before::Nothing},
                      InterruptCase{"CtrlCLeavesTheOlderFile", SIGINT, Before::OlderFile},
                      InterruptCase{"CtrlCLeavesAFileRenamedOverTheOutput", SIGINT, Before::AnotherFileRenamedOverIt},
                      InterruptCase{"TermRemovesTheNewOutput", SIGTERM, Before::Nothing},
                      InterruptCase{"TermLeavesTheOlderFile", SIGTERM, Before::OlderFile},
                      InterruptCase{"TermLeavesAFileRenamedOverTheOutput", SIGTERM, Before::AnotherFileRenamedOverIt},
                      InterruptCase{"HangUpRemovesTheNewOutput", SIGHUP, Before::Nothing},
                      InterruptCase{"HangUpLeavesTheOlderFile", SIGHUP, Before::OlderFile},
                      InterruptCase{"HangUpLeavesAFileRenamedOverTheOutput", SIGHUP, Before::AnotherFileRenamedOverIt},
                      // The run sets alarms of its own; one sent by someone
                      // else ends it as the alarm's default would.
                      InterruptCase{"AlarmRemovesTheNewOutput", SIGALRM, Before::Nothing}),
    CaseName());

// Whether the process's first thread waits in a write to standard output, as
// Linux tells in /proc; false while it runs, waits elsewhere, or is gone.
bool waits_writing_console(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long call = -1;
    std::string descriptor;
    file >> call >> descriptor;
    return !file.fail() && call == SYS_write && descriptor == "0x1";
}

// A console that is a pipe nobody reads fills up, and the program waits in its
// write (137,500 dots here, each line recoding the one before it), while a
// second thread writes the output: Ctrl-C still ends the run at once, by the
// signal, the write it broke off left undone and the new output removed.
TEST_F(EndToEnd, InterruptEndsAtOnceWhileTheConsoleIsAFullPipe)
{
    if (!fs::exists("/proc/self/syscall")) {
        GTEST_SKIP() << "the system does not tell where a process waits";
    }
    if (EmulatedProgram) {
        GTEST_SKIP() << "under the emulator the system tells the emulator's own call, by this machine's numbers, "
                        "not the program's";
    }
    if (ThreadSanitizedBuild) {
        GTEST_SKIP()
            << "the ThreadSanitizer run time reports the helper that Ctrl-C leaves, and ends with its own status";
    }
    constexpr std::size_t Lines = 2200000;
    write_file(at("dots.txt"), bytes_of(grave_accent_lines(Lines)));
    const StartedRun started = start({"dots.txt", "dots.uue"});
    bool waiting = false;
    int status = 0;
    while (!(waiting = waits_writing_console(started.pid)) && ::waitpid(started.pid, &status, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!waiting) {
        ::close(started.console_descriptor);
        ::close(started.errors_descriptor);
        FAIL() << "the run ended before its console was full";
    }
    ::kill(started.pid, SIGINT);
    const std::optional<RunResult> result = finish_without_reading(started);
    ASSERT_TRUE(result.has_value()) << "the run did not end after Ctrl-C";
    EXPECT_FALSE(result->exited) << "exited with status " << result->status;
    EXPECT_EQ(result->status, SIGINT) << "the signal that ended it";
    EXPECT_EQ(std::string(result->errors.begin(), result->errors.end()), "") << "a message on standard error";
    EXPECT_FALSE(fs::exists(at("dots.uue"))) << "the output made by the run was left";
}

// How the terminal that is the console is left while the run converts.
enum class Unread {
    // Nobody ever reads it.
    Never,
    // Read slowly for a while, then stopped as Ctrl-S stops it.
    StoppedByCtrlS,
};

struct UnreadTerminalCase {
    const char* name;
    int signal;
    Unread how;
};

class InterruptOnUnreadTerminal : public EndToEnd, public ::testing::WithParamInterface<UnreadTerminalCase> {};

// A pseudo-terminal, whose other side the run is given as its console.
class PseudoTerminal {
public:
    PseudoTerminal() : side_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        made_ = side_ >= 0 && ::grantpt(side_) == 0 && ::unlockpt(side_) == 0 && ::ptsname(side_) != nullptr;
        if (made_) {
            name_ = ::ptsname(side_);
        }
    }
    ~PseudoTerminal()
    {
        if (side_ >= 0) {
            ::close(side_);
        }
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    PseudoTerminal(PseudoTerminal&&) = delete;
    PseudoTerminal& operator=(PseudoTerminal&&) = delete;

    [[nodiscard]] bool made() const { return made_; }
    [[nodiscard]] const std::string& name() const { return name_; }
    // What the run shows, as it comes, until it holds the text.
    [[nodiscard]] bool shows(const std::string& text) const
    {
        std::string shown;
        char block[256];
        while (shown.find(text) == std::string::npos) {
            const ssize_t got = ::read(side_, block, sizeof block);
            if (got <= 0) {
                return false;
            }
            shown.append(block, static_cast<std::size_t>(got));
        }
        return true;
    }
    // What the run shows for a while, read a little at a time, as a slow
    // terminal takes it: the run's writes wait part done.
    void read_slowly(std::chrono::milliseconds lasting) const
    {
        const auto end = std::chrono::steady_clock::now() + lasting;
        char block[64];
        while (std::chrono::steady_clock::now() < end && ::read(side_, block, sizeof block) > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // A key typed at the terminal.
    [[nodiscard]] bool type(char key) const { return ::write(side_, &key, 1) == 1; }

private:
    int side_;
    bool made_ = false;
    std::string name_;
};

// Whether the output has stopped growing while the run goes on: the run waits
// for its console, which takes no more.  Looked at for a minute at most.
bool output_stops_growing(const StartedRun& started, const fs::path& output)
{
    constexpr auto GiveUp = std::chrono::minutes(1);
    constexpr auto Unchanged = std::chrono::milliseconds(500);
    const auto give_up = std::chrono::steady_clock::now() + GiveUp;
    std::uintmax_t size = 0;
    auto changed = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < give_up) {
        std::error_code error;
        const std::uintmax_t now = fs::file_size(output, error);
        if (error || now != size) {
            size = error ? 0 : now;
            changed = std::chrono::steady_clock::now();
        } else if (size > 0 && std::chrono::steady_clock::now() - changed > Unchanged) {
            return true;
        }
        // Looked at, not reaped: the end is collected later.
        siginfo_t ended{};
        if (::waitid(P_PID, static_cast<id_t>(started.pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            ended.si_pid != 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// One run on a terminal left as the case says, and its end by the signal.
void interrupt_on_unread_terminal(const UnreadTerminalCase& c, const StartedRun& started,
                                  const PseudoTerminal& terminal, const fs::path& output)
{
    if (c.how == Unread::StoppedByCtrlS) {
        ASSERT_TRUE(terminal.shows("Quorvel 0.3")) << "the terminal closed before the banner";
        terminal.read_slowly(std::chrono::milliseconds(300));
        constexpr char CtrlS = '\x13';
        ASSERT_TRUE(terminal.type(CtrlS));
    }
    const bool stopped = output_stops_growing(started, output);
    ::kill(started.pid, c.signal);
    const std::optional<RunResult> result = finish_without_reading(started, std::chrono::seconds(5));
    ASSERT_TRUE(stopped) << "the run ended, or went on, without waiting for its console";
    ASSERT_TRUE(result.has_value()) << "the run did not end within 5 s of the signal";
    EXPECT_FALSE(result->exited) << "exited with status " << result->status;
    EXPECT_EQ(result->status, c.signal) << "the signal that ended it";
    EXPECT_EQ(std::string(result->errors.begin(), result->errors.end()), "") << "a message on standard error";
    EXPECT_FALSE(fs::exists(output)) << "the output made by the run was left";
}

// A terminal that nobody reads, or that Ctrl-S stopped, takes no more of the
// console, and the run waits in its write, which may have put part of its
// bytes out before it waited: the first interrupt still ends the run within
// moments (5 s here, however slow the machine), by its signal, with no
// message and the new output removed.  137,500 dots, more than a terminal
// holds unread.  Whether the write had put bytes out when the signal came is
// the terminal's affair: a few runs meet both.
TEST_P(InterruptOnUnreadTerminal, EndsTheRunByItsSignalRemovingTheOutput)
{
    const UnreadTerminalCase& c = GetParam();
    if (ThreadSanitizedBuild) {
        GTEST_SKIP()
            << "the ThreadSanitizer run time reports the helper that Ctrl-C leaves, and ends with its own status";
    }
    constexpr std::size_t Lines = 2200000;
    write_file(at("dots.txt"), bytes_of(grave_accent_lines(Lines)));
    constexpr int Runs = 4;
    for (int attempt = 1; attempt <= Runs && !HasFailure(); ++attempt) {
        SCOPED_TRACE("run " + std::to_string(attempt));
        PseudoTerminal terminal;
        ASSERT_TRUE(terminal.made()) << "no pseudo-terminal: " << std::strerror(errno);
        RunOptions at_the_terminal;
        at_the_terminal.terminal = terminal.name();
        interrupt_on_unread_terminal(c, start({"dots.txt", "dots.uue"}, at_the_terminal), terminal, at("dots.uue"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptOnUnreadTerminal,
                         ::testing::Values(UnreadTerminalCase{"CtrlCNeverRead", SIGINT, Unread::Never},
                                           UnreadTerminalCase{"TermNeverRead", SIGTERM, Unread::Never},
                                           UnreadTerminalCase{"HangUpNeverRead", SIGHUP, Unread::Never},
                                           UnreadTerminalCase{"CtrlCStoppedByCtrlS", SIGINT, Unread::StoppedByCtrlS},
                                           UnreadTerminalCase{"TermStoppedByCtrlS", SIGTERM, Unread::StoppedByCtrlS}),
                         CaseName());
#endif

// More dots than the console holds at once, while a second thread writes the
// blocks to disk: none is lost or shown twice while the console waits for
// blocks to be stored.  Each of the 2,200,000 lines of one grave accent
// recodes the one before it (the first, the empty line before it): 137,500
// dots.
TEST_F(EndToEnd, EveryDotIsShownOnce)
{
    constexpr std::size_t Lines = 2200000;
    write_file(at("dots.txt"), bytes_of(grave_accent_lines(Lines)));
    const RunResult result = run({"dots.txt", "dots.uue"});
    EXPECT_EQ(result.status, 0);
    const Bytes expected = bytes_of(banner_then(std::string(137500, '.') + "\r\n"));
    // Too long to show whole: its length, and where it first differs.
    EXPECT_EQ(result.console.size(), expected.size());
    const auto differs = std::mismatch(result.console.begin(), result.console.end(), expected.begin(), expected.end());
    EXPECT_TRUE(differs.first == result.console.end())
        << "differs from byte " << (differs.first - result.console.begin());
    EXPECT_EQ(fs::file_size(at("dots.uue")), 3 * Lines) << "each line and its CR LF";
}

using Names = std::vector<std::string>;

// quorvel --each: the files given, converted in one run, each to its derived
// name; the whole batch checked before any file is touched.
struct EachCase {
    const char* name;
    // Made before the run, each holding "line" and a CR.
    std::vector<std::string> inputs;
    std::vector<std::string> arguments;
    int status;
    std::string console;
    std::string errors;
    // The outputs that must hold the conversion; every other file must not
    // have changed.
    std::vector<std::string> converted;
    // Made before the inputs, empty.
    std::vector<std::string> folders = {};
    // The bytes of a file named "list", when one is made.
    std::optional<std::string> list = std::nullopt;
};

// The lines on standard error, where "{system}" stands for the system's own
// words for its error, which differ from one system to another.
bool told_as(const Bytes& errors, const std::string& expected)
{
    const std::string told(errors.begin(), errors.end());
    const std::string marker = "{system}";
    std::size_t at = 0;
    std::size_t from = 0;
    for (std::size_t mark = expected.find(marker); mark != std::string::npos; mark = expected.find(marker, from)) {
        const std::string before = expected.substr(from, mark - from);
        if (told.compare(at, before.size(), before) != 0) {
            return false;
        }
        at = told.find('\n', at + before.size());
        if (at == std::string::npos) {
            return false;
        }
        from = mark + marker.size();
    }
    return told.substr(at) == expected.substr(from);
}

class EachFile : public EndToEnd, public ::testing::WithParamInterface<EachCase> {
protected:
    // The case's files made, the run, and what it left.
    void run_case(const std::vector<std::string>& arguments)
    {
        const EachCase& c = GetParam();
        for (const std::string& folder : c.folders) {
            fs::create_directory(at(folder));
        }
        for (const std::string& input : c.inputs) {
            write_file(at(input), text("begin line\r"));
        }
        if (c.list) {
            write_file(at("list"), bytes_of(*c.list));
        }
        const RunResult result = run(arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(hex(result.console), hex(bytes_of(c.console)));
        EXPECT_TRUE(told_as(result.errors, c.errors)) << std::string(result.errors.begin(), result.errors.end());
        for (const std::string& input : c.inputs) {
            EXPECT_EQ(hex(read_file(at(input))), hex(text("begin line\r"))) << input << " changed";
        }
        for (const std::string& output : c.converted) {
            EXPECT_EQ(hex(read_file(at(output))), hex(text("begin line\r\n"))) << output;
        }
        std::set<std::string> expected;
        if (c.list) {
            expected.insert("list");
            EXPECT_EQ(hex(read_file(at("list"))), hex(bytes_of(*c.list))) << "the list changed";
        }
        for (const auto* names : {&c.folders, &c.inputs, &c.converted}) {
            for (const std::string& name : *names) {
                expected.insert(fs::u8path(name).make_preferred().u8string());
            }
        }
        EXPECT_EQ(entries(), expected);
    }
};

TEST_P(EachFile, IsConvertedOrTheBatchRefused)
{
    std::vector<std::string> arguments = {"--each"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    run_case(arguments);
}

#if defined(_WIN32)
// Windows does not open a folder as a file: its own words for "access denied".
const std::string InputIsAFolder = "is a folder";
#else
const std::string InputIsAFolder = "is a directory";
#endif

// f01 to f41, each with the extension.
Names forty_one(const std::string& extension)
{
    Names names;
    for (int number = 1; number <= 41; ++number) {
        names.push_back((number < 10 ? "f0" : "f") + std::to_string(number) + extension);
    }
    return names;
}

// f01.txt to f41.txt, between the names before and after.
Names around_forty_one(Names before, const Names& after)
{
    const Names middle = forty_one(".txt");
    before.insert(before.end(), middle.begin(), middle.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EachFile,
    ::testing::Values(
        EachCase{"InTheOrderGiven", Names{"b.txt", "a.txt"}, Names{"b.txt", "a.txt"}, 0,
                 Banner + "b.txt: \r\na.txt: \r\n", "", Names{"b.uue", "a.uue"}},
        EachCase{"FailureIsToldAndTheBatchGoesOn", Names{"a.txt", "c.txt"}, Names{"a.txt", "missing.txt", "c.txt"}, 2,
                 Banner + "a.txt: \r\nmissing.txt: " + failure_report(2, OpenInput) + "c.txt: \r\n",
                 "quorvel: missing.txt: {system}\n", Names{"a.uue", "c.uue"}},
        EachCase{"FirstFailureIsTheStatus", Names{"p.uue", "q.txt"}, Names{"missing/x.txt", "p.uue", "q.txt"}, 3,
                 Banner + "missing/x.txt: " + failure_report(3, OpenInput) + "p.uue: " + WouldOverwriteInput +
                     "q.txt: \r\n",
                 "quorvel: missing/x.txt: {system}\n"
                 "quorvel: p.uue: the output would overwrite the input\n",
                 Names{"q.uue"}},
        EachCase{"TwoInputsMakeOneOutput", Names{"report.v1.TXT", "report.v2.TXT"},
                 Names{"report.v1.TXT", "report.v2.TXT"}, 5, Banner,
                 "quorvel: report.v2.TXT: would make report.uue, the output of report.v1.TXT\n", Names{}},
        // p.uue would be its own output: it is left out, and stays p.txt's
        // output, kept as a plain file is.
        EachCase{"OutputIsAnotherInput", Names{"p.uue", "p.txt"}, Names{"p.uue", "p.txt"}, 5,
                 Banner + "p.uue: left out, the output of p.txt\r\np.txt: " + failure_report(5, CreateOutput),
                 "quorvel: p.uue, the output of p.txt: exists and holds no uuencode text; not replaced (-f replaces "
                 "it)\n",
                 Names{}},
        EachCase{"InputNamedTwice", Names{"a.txt"}, Names{"a.txt", "./a.txt"}, 5, Banner,
                 "quorvel: ./a.txt: the same file as a.txt\n", Names{}},
        EachCase{"NoFile", Names{}, Names{}, 87, "", "quorvel: --each: needs at least one FILE\n", Names{}},
        // The folder's output would be in the folder that holds it,
        // the file's in the folder itself: no clash.
        EachCase{"FolderAndAFileInIt", Names{"sub/a.txt"}, Names{"sub", "sub/a.txt"}, 5,
                 Banner + "sub: " + failure_report(5, OpenInput) + "sub/a.txt: \r\n",
                 "quorvel: sub: " + InputIsAFolder + "\n", Names{"sub/a.uue"}, Names{"sub"}},
        EachCase{"SameNameInTwoFolders", Names{"d1/x.txt", "d2/x.txt"}, Names{"d1/x.txt", "d2/x.txt"}, 0,
                 Banner + "d1/x.txt: \r\nd2/x.txt: \r\n", "", Names{"d1/x.uue", "d2/x.uue"}, Names{"d1", "d2"}},
        EachCase{"SameNameTwice", Names{"a.txt"}, Names{"a.txt", "a.txt"}, 5, Banner,
                 "quorvel: a.txt: is named twice\n", Names{}},
        EachCase{"OutputIsAnotherInputByAnotherName", Names{"p.uue", "p.txt"}, Names{"./p.uue", "p.txt"}, 5,
                 Banner + "./p.uue: left out, the output of p.txt\r\np.txt: " + failure_report(5, CreateOutput),
                 "quorvel: p.uue, the output of p.txt: exists and holds no uuencode text; not replaced (-f replaces "
                 "it)\n",
                 Names{}},
        // The user typed the input alone: a failure of its output names both.
        EachCase{"OutputFailureNamesItsInput", Names{"A.TXT", "B.TXT"}, Names{"A.TXT", "B.TXT"}, 5,
                 Banner + "A.TXT: \r\nB.TXT: " + failure_report(5, CreateOutput),
                 "quorvel: B.uue, the output of B.TXT: {system}\n", Names{"A.uue"}, Names{"B.uue"}},
        EachCase{"OneOutputSpelledTwoWays", Names{"a.txt", "a.md"}, Names{"a.txt", "./a.md"}, 5, Banner,
                 "quorvel: ./a.md: would make ./a.uue, the same file as a.uue, the output of a.txt\n", Names{}},
        EachCase{"LastClashesWithTheSeventeenth", around_forty_one({}, {"f17.v2.txt"}),
                 around_forty_one({}, {"f17.v2.txt"}), 5, Banner,
                 "quorvel: f17.v2.txt: would make f17.uue, the output of f17.txt\n", Names{}},
        // Each later input is told against the first to make the output.
        EachCase{"ThreeMakeOneOutputAmongMany", around_forty_one({"f17.v3.txt"}, {"f17.v2.txt"}),
                 around_forty_one({"f17.v3.txt"}, {"f17.v2.txt"}), 5, Banner,
                 "quorvel: f17.txt: would make f17.uue, the output of f17.v3.txt\n"
                 "quorvel: f17.v2.txt: would make f17.uue, the output of f17.v3.txt\n",
                 Names{}}),
    CaseName());

#if defined(_WIN32)
// The batch's line of each file of one line and no dot.
std::string lines_of(const Names& names)
{
    std::string lines;
    for (const std::string& name : names) {
        lines += name + ": \r\n";
    }
    return lines;
}

// On Windows the program expands the patterns itself, in the last part of each
// name, sorted by name, as cmd and PowerShell pass them on as typed.
INSTANTIATE_TEST_SUITE_P(
    Patterns, EachFile,
    ::testing::Values(
        EachCase{"ExpandedAndSorted", Names{"c.TXT", "a.TXT", "B.TXT", "d.doc"}, Names{"*.TXT"}, 0,
                 Banner + "a.TXT: \r\nB.TXT: \r\nc.TXT: \r\n", "", Names{"a.uue", "B.uue", "c.uue"}},
        EachCase{"InAFolder", Names{"x.TXT"}, Names{".\\*.TXT"}, 0, Banner + ".\\x.TXT: \r\n", "", Names{"x.uue"}},
        EachCase{"MatchingNothing", Names{"a.TXT"}, Names{"*.TXT", "*.none"}, 2,
                 Banner + "a.TXT: \r\n*.none: " + failure_report(2, OpenInput), "quorvel: *.none: no file matches\n",
                 Names{"a.uue"}},
        EachCase{"TwoMatchesMakeOneOutput", Names{"report.v1.TXT", "report.v2.TXT"}, Names{"*.TXT"}, 5, Banner,
                 "quorvel: report.v2.TXT: would make report.uue, the output of report.v1.TXT\n", Names{}},
        // More matches than the list first has room for.
        EachCase{"ManyMatches", forty_one(".txt"), Names{"f*.txt"}, 0, Banner + lines_of(forty_one(".txt")), "",
                 forty_one(".uue")}),
    CaseName());
#endif

// The options, as a Unix tool reads them: anywhere before "--", short ones
// grouped; a word that is no option touches nothing.  Each file of the table
// holds "line" and a CR.
class CommandLineRun : public EachFile {};

TEST_P(CommandLineRun, DoesWhatTheWordsAsk)
{
    run_case(GetParam().arguments);
}

const std::string OneLine = banner_then("\r\n");
// A refused command line leaves standard output alone: only standard error
// tells what is wrong.
const std::string Refused;

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineRun,
    ::testing::Values(
        EachCase{"QuietShowsNothing", Names{"in.txt"}, Names{"-q", "in.txt"}, 0, "", "", Names{"in.uue"}},
        EachCase{"QuietAfterTheNames", Names{"in.txt"}, Names{"in.txt", "out", "--quiet"}, 0, "", "", Names{"out"}},
        EachCase{"QuietFailureToldOnStandardError", Names{}, Names{"-q", "missing.txt"}, 2, "",
                 "quorvel: missing.txt: {system}\n", Names{}},
        EachCase{"QuietBatch", Names{"a.txt", "b.txt"}, Names{"--each", "a.txt", "-q", "b.txt"}, 0, "", "",
                 Names{"a.uue", "b.uue"}},
        EachCase{"GroupedShortOptions", Names{"in.txt"}, Names{"-kq", "in.txt"}, 0, "", "", Names{"in.uue"}},
        EachCase{"DoubleDashEndsTheOptions", Names{"-q.TXT"}, Names{"--", "-q.TXT"}, 0, OneLine, "", Names{"-q.uue"}},
        // A file named like an option is no longer taken for a name.
        EachCase{"AFileNamedLikeAnOption", Names{"-q", "mine.uut"}, Names{"-q", "mine.uut"}, 0, "", "",
                 Names{"mine.uue"}},
        EachCase{"HelpAfterAName", Names{"in.txt"}, Names{"in.txt", "--help"}, 0, Help, "", Names{}},
        EachCase{"ShortHelp", Names{}, Names{"-h"}, 0, Help, "", Names{}},
        // Of help and the version, help is shown.
        EachCase{"VersionThenHelp", Names{}, Names{"-V", "-h"}, 0, Help, "", Names{}},
        EachCase{"ShortVersion", Names{}, Names{"-V"}, 0, Banner + Licence, "", Names{}},
        EachCase{"UnknownOption", Names{"in.txt"}, Names{"--frob", "in.txt"}, 87, Refused,
                 "quorvel: --frob: not an option; quorvel --help lists them\n", Names{}},
        EachCase{"OptionInOtherCase", Names{}, Names{"--HELP"}, 87, Refused,
                 "quorvel: --HELP: not an option; quorvel --help lists them\n", Names{}},
        EachCase{"UnknownLetterInAGroup", Names{"in.txt"}, Names{"-qz", "in.txt"}, 87, "",
                 "quorvel: -qz: -z is not an option; quorvel --help lists them\n", Names{}},
        EachCase{"ValueGivenToAnOptionWithout", Names{"in.txt"}, Names{"--keep-date=yes", "in.txt"}, 87, Refused,
                 "quorvel: --keep-date=yes: takes no value\n", Names{}},
        EachCase{"OptionsWithoutAName", Names{}, Names{"-k"}, 87, Refused,
                 "quorvel: -k: nothing to convert: name an INPUT, or - for standard input\n", Names{}},
        EachCase{"StandardStreamInABatch", Names{"a.txt"}, Names{"--each", "a.txt", "-"}, 87, Refused,
                 "quorvel: -: standard input or output cannot be one of the files of --each\n", Names{}},
        EachCase{"NullWithoutAList", Names{"in.txt"}, Names{"--null", "--each", "in.txt"}, 87, Refused,
                 "quorvel: --null: needs --files-from LIST, whose names end in NUL\n", Names{}},
        EachCase{"ListNotGiven", Names{}, Names{"--files-from"}, 87, Refused,
                 "quorvel: --files-from: needs a LIST: --files-from LIST, or - for standard input\n", Names{}}),
    CaseName());

// --files-from: the names of a file called "list", one a line or ending in
// NUL, after those of the command line, checked as one batch.
INSTANTIATE_TEST_SUITE_P(
    Lists, CommandLineRun,
    ::testing::Values(
        EachCase{"OneALine", Names{"a.txt", "b.txt"}, Names{"--files-from", "list"}, 0,
                 Banner + "a.txt: \r\nb.txt: \r\n", "", Names{"a.uue", "b.uue"}, Names{}, "a.txt\nb.txt\n"},
        EachCase{"CrLfAndEmptyLines", Names{"a.txt", "b.txt"}, Names{"--files-from=list"}, 0,
                 Banner + "a.txt: \r\nb.txt: \r\n", "", Names{"a.uue", "b.uue"}, Names{}, "\r\na.txt\r\n\n\nb.txt"},
        EachCase{"EndingInNul", Names{"a.txt", "b c.txt"}, Names{"--null", "--files-from", "list"}, 0,
                 Banner + "a.txt: \r\nb c.txt: \r\n", "", Names{"a.uue", "b c.uue"}, Names{},
                 std::string("a.txt\0b c.txt\0\0", 15)},
        EachCase{"AfterTheCommandLinesNames", Names{"a.txt", "b.txt", "c.txt"},
                 Names{"c.txt", "--files-from", "list", "-q"}, 0, "", "", Names{"a.uue", "b.uue", "c.uue"}, Names{},
                 "a.txt\nb.txt\n"},
        // The clash check covers the command line and the list as one.
        EachCase{"ClashWithTheCommandLine", Names{"r.v1.TXT", "r.v2.TXT", "a.txt"},
                 Names{"r.v1.TXT", "--files-from", "list"}, 5, Banner,
                 "quorvel: r.v2.TXT: would make r.uue, the output of r.v1.TXT\n", Names{}, Names{},
                 "a.txt\nr.v2.TXT\n"},
        EachCase{"ClashWithinTheList", Names{"r.v1.TXT", "r.v2.TXT"}, Names{"--files-from", "list"}, 5, Banner,
                 "quorvel: ./r.v2.TXT: would make ./r.uue, the same file as r.uue, the output of r.v1.TXT\n", Names{},
                 Names{}, "r.v1.TXT\n./r.v2.TXT\n"},
        // A list's names are names: an option or "-" there is a file's name.
        EachCase{"NamesLikeOptions", Names{"-q", "--help"}, Names{"--files-from", "list"}, 0,
                 Banner + "-q: \r\n--help: \r\n", "", Names{"-q.uue", "--help.uue"}, Names{}, "-q\n--help\n"},
        // As an empty find is no failure: said, with status 0.
        EachCase{"NamingNoFile", Names{}, Names{"--files-from", "list"}, 0, Banner, "quorvel: list names no file\n",
                 Names{}, Names{}, "\n\r\n"},
        EachCase{"NamingNoFileBesideAFile", Names{"a.txt"}, Names{"a.txt", "--files-from", "list"}, 0,
                 Banner + "a.txt: \r\n", "quorvel: list names no file\n", Names{"a.uue"}, Names{}, ""},
        EachCase{"MissingList", Names{"a.txt"}, Names{"a.txt", "--files-from", "nolist"}, 2,
                 Banner + failure_report(2, OpenInput), "quorvel: nolist: {system}\n", Names{}},
        EachCase{"ListIsAFolder", Names{}, Names{"--files-from", "folder"}, 5, Banner + failure_report(5, OpenInput),
                 "quorvel: folder: " + InputIsAFolder + "\n", Names{}, Names{"folder"}},
        EachCase{"NulInAListOfLines", Names{"a.txt", "b.txt"}, Names{"--files-from", "list"}, 87, Banner,
                 "quorvel: list: holds a NUL byte: do its names end in NUL? then add --null\n", Names{}, Names{},
                 std::string("a.txt\0b.txt\0", 12)}),
    CaseName());

#if !defined(_WIN32)
// Only POSIX names may hold a line end, which a list ending in NUL keeps; the
// console shows it as an escape.
INSTANTIATE_TEST_SUITE_P(
    PosixLists, CommandLineRun,
    ::testing::Values(EachCase{"LineEndInANameEndingInNul", Names{"b\nc.txt"}, Names{"--null", "--files-from", "list"},
                               0, Banner + "b\\012c.txt: \r\n", "", Names{"b\nc.uue"}, Names{},
                               std::string("b\nc.txt", 7)},
                      // The CR before a NUL is the name's, not a line end.
                      EachCase{"CrEndingANameEndingInNul", Names{"a\r"}, Names{"--null", "--files-from", "list"}, 0,
                               Banner + "a\\015: \r\n", "", Names{"a\r.uue"}, Names{}, std::string("a\r\0", 3)}),
    CaseName());
#endif

// A second name of one file, by a hard link, is told as what it is.
TEST_F(EndToEnd, HardLinkInABatchIsTheSameFile)
{
    write_file(at("a.uut"), text("begin line\r"));
    fs::create_hard_link(at("a.uut"), at("b.uut"));
    const RunResult result = run({"--each", "a.uut", "b.uut"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(std::string(result.errors.begin(), result.errors.end()), "quorvel: b.uut: the same file as a.uut\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"a.uut", "b.uut"}));
}

// -k: the output takes the input's modification time, to the nanosecond
// where the file system keeps that (to 100 ns on Windows), on one thread and
// two, new or replaced, alone or in a batch.
struct KeepDateCase {
    const char* name;
    std::string input;
    // An older output there before the run, or none.
    bool replaced;
    std::vector<std::string> arguments;
    // Linux only: a single processor, so a single thread.
    bool one_processor;
};

class KeepDate : public EndToEnd, public ::testing::WithParamInterface<KeepDateCase> {};

TEST_P(KeepDate, GivesTheOutputTheInputsTime)
{
    const KeepDateCase& c = GetParam();
    write_file(at("in.txt"), bytes_of(c.input));
    if (c.replaced) {
        write_file(at("in.uue"), bytes_of("begin 644 older\r\n`\r\nend\r\n"));
    }
    // A thousand days back, and on POSIX a fraction of a second: the C++
    // library of MinGW sets and tells a file's time to the second only.
    const auto whole_seconds = std::chrono::time_point_cast<std::chrono::seconds>(fs::last_write_time(at("in.txt")) -
                                                                                  std::chrono::hours(24000));
#if defined(_WIN32)
    const fs::file_time_type date = whole_seconds;
#else
    const fs::file_time_type date = whole_seconds - std::chrono::nanoseconds(123456789);
#endif
    fs::last_write_time(at("in.txt"), date);
    RunOptions options;
    options.one_processor = c.one_processor;
    const RunResult result = run(c.arguments, options);
    EXPECT_EQ(result.status, 0) << std::string(result.errors.begin(), result.errors.end());
    EXPECT_TRUE(fs::last_write_time(at("in.uue")) == date) << "the output's time is not the input's";
    EXPECT_TRUE(fs::last_write_time(at("in.txt")) == date) << "the input's time changed";
#if !defined(_WIN32)
    // The time of the last access is the output's own: only the modification
    // time is the input's.
    struct stat output {};
    ASSERT_EQ(::stat(at("in.uue").c_str(), &output), 0);
    const auto days_back = std::chrono::duration_cast<std::chrono::seconds>(fs::file_time_type::clock::now() - date);
    EXPECT_LT(::time(nullptr) - output.st_atime, days_back.count() / 2) << "the output's access time was set too";
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeepDate,
    ::testing::Values(KeepDateCase{"SmallFile", "begin line\r", false, {"-k", "in.txt"}, false},
                      KeepDateCase{"LargeFile", large_uutool_input(), false, {"--keep-date", "in.txt"}, false},
                      KeepDateCase{"LargeFileOnOneThread", large_uutool_input(), false, {"in.txt", "-k"}, true},
                      KeepDateCase{"ReplacedOutput", "begin line\r", true, {"-qk", "in.txt"}, false},
                      KeepDateCase{"LargeReplacedOutput", large_uutool_input(), true, {"-k", "in.txt"}, false},
                      KeepDateCase{"Batch", "begin line\r", true, {"--each", "-k", "in.txt"}, false}),
    CaseName());

TEST_F(EndToEnd, WithoutKeepDateTheOutputHasItsOwnTime)
{
    write_file(at("in.txt"), text("begin line\r"));
    const fs::file_time_type date = fs::last_write_time(at("in.txt")) - std::chrono::hours(24000);
    fs::last_write_time(at("in.txt"), date);
    EXPECT_EQ(run({"in.txt"}).status, 0);
    EXPECT_TRUE(fs::last_write_time(at("in.uue")) > date + std::chrono::hours(23000));
}

#if !defined(_WIN32)
// Standard output sent into a file of the batch, even one converted later: the
// console is silent from the start, so no line of it lands there.
TEST_F(EndToEnd, EachKeepsTheConsoleOutOfEveryFile)
{
    write_file(at("a.txt"), text("begin line\r"));
    write_file(at("b.txt"), text("begin line\r"));
    RunOptions options;
    options.console_file = at("b.txt").string();
    const RunResult result = run({"--each", "a.txt", "b.txt"}, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(read_file(at("b.txt"))), hex(text("begin line\r")));
    EXPECT_EQ(hex(read_file(at("b.uue"))), hex(text("begin line\r\n")));
}
#endif

}  // namespace
}  // namespace quorvel::testing
