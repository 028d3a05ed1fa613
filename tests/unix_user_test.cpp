// What a Unix user meets on a second day: files that hold no uuencode text,
// pipes whose reader goes first, help that cannot be written, a new output
// made from a pipe, names that would drive the terminal, and the limits a
// shell sets.
#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/emulated_program.h"
#include "support/sanitized_build.h"
#include "support/scratch_directory.h"
#include "support/shell_run.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorvel::testing {
namespace {

const fs::path Examples = QUORVEL_EXAMPLES;

// A few bytes of a program as a binary file holds them: NUL, Ctrl-Z, bytes
// above 127, and CR and LF among them; and what they become, line by line.
template <std::size_t Size>
std::string with_nul(const char (&text)[Size])
{
    return {text, Size - 1};
}
const std::string BinaryBytes = with_nul("\x7f"
                                         "ELF\x02\x01\x00\r\x00\x1a\xff\n\n\xfe\x80\r\nrest");
const std::string BinaryConverted = with_nul("\x7f"
                                             "ELF\x02\x01\x00\r\n\x00\x1a\xff\r\n\xfe\x80\r\nrest\r\n");

const std::string NoUuencodeText = ": holds no uuencode text (no begin line); only its line ends were rewritten\n";

std::string text_of(const Bytes& bytes)
{
    return {bytes.begin(), bytes.end()};
}

class UnixUser : public ScratchDirectory {
protected:
    void SetUp() override
    {
        ScratchDirectory::SetUp();
        fs::copy_file(Examples / "sample.txt", at("in.txt"));
        write_file(at("ls.bin"), bytes_of(BinaryBytes));
    }
};

// A binary file is converted as the text it is not, its bytes kept, and the
// user is told after the conversion that it held nothing to decode.
TEST_F(UnixUser, FileWithoutABeginLineIsSaidSo)
{
    const RunResult result = run({"ls.bin"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then("\r\n"))));
    EXPECT_EQ(text_of(result.errors), "quorvel: ls.bin" + NoUuencodeText);
    EXPECT_EQ(hex(read_file(at("ls.uue"))), hex(bytes_of(BinaryConverted)));
}

struct NoteCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string console;
    std::string errors;
};

class WithoutABeginLine : public UnixUser, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(WithoutABeginLine, IsToldForEachSuchFile)
{
    const NoteCase& c = GetParam();
    write_file(at("empty.txt"), bytes_of(""));
    write_file(at("begun.txt"), bytes_of("begin\rbegin 644 x\r"));
    write_file(at("nearly.txt"), bytes_of(" begin 644 x\rBegin 644 x\rbegin\r"));
    const RunResult result = run(c.arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(result.console), hex(bytes_of(c.console)));
    EXPECT_EQ(text_of(result.errors), c.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WithoutABeginLine,
    ::testing::Values(
        NoteCase{"UUToolTextIsNot", {"in.txt"}, banner_then(".\r\n"), ""},
        NoteCase{"BeginLineAfterOthers", {"begun.txt"}, banner_then("\r\n"), ""},
        NoteCase{"AlmostBeginLines", {"nearly.txt"}, banner_then("\r\n"), "quorvel: nearly.txt" + NoUuencodeText},
        NoteCase{"EmptyFile", {"empty.txt", "e.uue"}, banner_then("\r\n"), "quorvel: empty.txt" + NoUuencodeText},
        // Quiet silences the console only.
        NoteCase{"Quiet", {"-q", "ls.bin"}, "", "quorvel: ls.bin" + NoUuencodeText},
        NoteCase{"Batch",
                 {"--each", "ls.bin", "in.txt", "nearly.txt"},
                 Banner + "ls.bin: \r\nin.txt: .\r\nnearly.txt: \r\n",
                 "quorvel: ls.bin" + NoUuencodeText + "quorvel: nearly.txt" + NoUuencodeText},
        NoteCase{"StandardInput", {"-", "out.uue"}, banner_then("\r\n"), "quorvel: standard input" + NoUuencodeText}),
    CaseName());

TEST_F(UnixUser, StandardInputWithoutABeginLineIsNamed)
{
    const ShellResult result = shell(directory_, "\"$Q\" - out.uue < ls.bin");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(text_of(result.errors), "quorvel: standard input" + NoUuencodeText);
    EXPECT_EQ(hex(read_file(at("out.uue"))), hex(bytes_of(BinaryConverted)));
}

// What the shell sees of a run whose output's reader goes first, and what
// the run says: "status N" is the program's, as the shell tells it.
struct PipeCase {
    const char* name;
    std::string script;
    std::string errors;
};

class ReaderGone : public UnixUser, public ::testing::WithParamInterface<PipeCase> {
protected:
    void SetUp() override
    {
        UnixUser::SetUp();
        // Far more than a pipe holds: the run is still writing when the
        // reader goes.
        std::string big;
        const std::string sample = text_of(read_file(Examples / "sample.txt"));
        while (big.size() < 4000000) {
            big += sample;
        }
        write_file(at("big.txt"), bytes_of(big));
    }
};

TEST_P(ReaderGone, EndsAsAFilterDoes)
{
    const ShellResult result = shell(directory_, GetParam().script);
    EXPECT_EQ(result.status, 0);
    // A file of this size is written on a second thread.
    EXPECT_EQ(own_errors(text_of(result.errors)), GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderGone,
    ::testing::Values(
        // The data's reader has gone: the end that cat has, by SIGPIPE.
        PipeCase{"OutputIntoAClosedPipe", "{ \"$Q\" big.txt -; echo \"status $?\" >&2; } | head -c 50 > /dev/null",
                 "status 141\n"},
        PipeCase{"FilterIntoAClosedPipe", "{ \"$Q\" - < big.txt; echo \"status $?\" >&2; } | head -c 50 > /dev/null",
                 "status 141\n"},
        PipeCase{"NamedOutputIntoAClosedPipe",
                 "{ \"$Q\" big.txt /dev/stdout; echo \"status $?\" >&2; } | head -c 50 > /dev/null", "status 141\n"},
        // Started with SIGPIPE ignored, the run keeps it so and ends as quietly,
        // with a status of its own.
        PipeCase{"SignalIgnoredAtTheStart",
                 "trap '' PIPE; { \"$Q\" big.txt -; echo \"status $?\" >&2; } | head -c 50 > /dev/null",
                 "status 109\n"},
        // Only the console's reader has gone: the console falls silent and the
        // conversion ends as it would have, whole.
        PipeCase{"ConsoleIntoAClosedPipe",
                 "{ \"$Q\" big.txt out.uue; echo \"status $?\" >&2; } | head -c 1 > /dev/null", "status 0\n"}),
    CaseName());

// The console's reader gone before the start: a failing conversion still ends
// with its own status and says why on standard error.
TEST_F(UnixUser, ConsoleReaderGoneLeavesTheFailureItsStatus)
{
    RunOptions unread;
    unread.console_reader_closed = true;
    const RunResult result = run({"missing.txt", "out.uue"}, unread);
    EXPECT_TRUE(result.exited) << "ended by signal " << result.status;
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(text_of(result.errors).rfind("quorvel: missing.txt: ", 0), 0U) << text_of(result.errors);
    EXPECT_FALSE(fs::exists(at("out.uue")));
}

// Help, the version and the usage text are all that such a run does: a
// reader gone ends it by SIGPIPE, as for a conversion's data.
TEST_F(UnixUser, HelpIntoAClosedPipeEndsBySigpipe)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"-V"}, {"/?"}, std::vector<std::string>{}}) {
        RunOptions unread;
        unread.console_reader_closed = true;
        const RunResult result = run(arguments, unread);
        EXPECT_FALSE(result.exited) << "exited with status " << result.status;
        EXPECT_EQ(result.status, SIGPIPE);
        EXPECT_EQ(text_of(result.errors), "");
    }
}

// A help that was never written is a failure with the write's status.
struct UnwrittenCase {
    const char* name;
    std::string script;
    int status;
    std::string errors;
};

class UnwrittenHelp : public UnixUser, public ::testing::WithParamInterface<UnwrittenCase> {};

TEST_P(UnwrittenHelp, FailsWithTheWritesStatus)
{
    const ShellResult result = shell(directory_, GetParam().script);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(text_of(result.errors), GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwrittenHelp,
                         ::testing::Values(UnwrittenCase{"HelpOnAFullDisk", "\"$Q\" --help > /dev/full", 101,
                                                         "quorvel: standard output: No space left on device\n"},
                                           UnwrittenCase{"VersionOnAFullDisk", "\"$Q\" --version > /dev/full", 101,
                                                         "quorvel: standard output: No space left on device\n"},
                                           UnwrittenCase{"UsageOnAFullDisk", "\"$Q\" '/?' > /dev/full", 101,
                                                         "quorvel: standard output: No space left on device\n"},
                                           UnwrittenCase{"NoArgumentsOnAFullDisk", "\"$Q\" > /dev/full", 101,
                                                         "quorvel: standard output: No space left on device\n"},
                                           UnwrittenCase{"HelpToAClosedStream", "\"$Q\" -h >&-", 6,
                                                         "quorvel: standard output: Bad file descriptor\n"},
                                           UnwrittenCase{"HelpShown", "\"$Q\" -h > /dev/null", 0, ""}),
                         CaseName());

// A refused command line says so on standard error alone, even where the
// usage text would have fitted.
TEST_F(UnixUser, RefusalLeavesStandardOutputEmpty)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--frob", "in.txt"}, {"--files-from"}, {"--each", "in.txt", "-"}, {"-q", "-x"}}) {
        const RunResult result = run(arguments);
        EXPECT_EQ(result.status, 87);
        EXPECT_EQ(hex(result.console), "") << arguments[0];
    }
    const RunResult frob = run({"--frob"});
    EXPECT_EQ(text_of(frob.errors), "quorvel: --frob: not an option; quorvel --help lists them\n");
}

// A new output takes the input's permissions, narrowed by the umask; one
// made from a pipe, a FIFO or a device, which have none of a file's, takes
// what a redirection would give it.
struct ModeCase {
    const char* name;
    std::string script;
    std::string modes;
};

class NewOutputMode : public UnixUser, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(NewOutputMode, IsAsTheShellWouldMakeIt)
{
    const ShellResult result = shell(directory_, GetParam().script);
    EXPECT_EQ(result.status, 0) << text_of(result.errors);
    EXPECT_EQ(text_of(result.console), GetParam().modes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewOutputMode,
    ::testing::Values(
        ModeCase{"FromAPipe", "umask 022; cat in.txt | \"$Q\" -q - p.uue && stat -c %a p.uue", "644\n"},
        ModeCase{"FromAPipeUnderAnotherMask", "umask 027; cat in.txt | \"$Q\" -q - p.uue && stat -c %a p.uue", "640\n"},
        ModeCase{"FromAFifo", "umask 022; mkfifo f && { cat in.txt > f & } && \"$Q\" -q f f.uue && stat -c %a f.uue",
                 "644\n"},
        ModeCase{"FromADevice", "umask 002; \"$Q\" -q /dev/null n.uue && stat -c %a n.uue", "664\n"},
        // A regular file passes its own on, as cp does.
        ModeCase{"FromAPrivateFile", "umask 022; chmod 600 in.txt && \"$Q\" -q in.txt i.uue && stat -c %a i.uue",
                 "600\n"},
        ModeCase{"FromStandardInputOnAPrivateFile",
                 "umask 022; chmod 640 in.txt && \"$Q\" -q - s.uue < in.txt && stat -c %a s.uue", "640\n"}),
    CaseName());

// Bytes that would act on a terminal, or are no UTF-8, are shown as escapes
// in the line that names the file.
TEST_F(UnixUser, NameThatWouldDriveTheTerminalIsEscaped)
{
    const std::string name = "no\033[31mx\x80";
    write_file(at(name), bytes_of(BinaryBytes));
    const RunResult result = run({name, "out.uue"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(text_of(result.errors), "quorvel: no\\033[31mx\\x80" + NoUuencodeText);
    // The console's line of a batch shows it so too.
    const RunResult batch = run({"--each", name});
    EXPECT_EQ(batch.status, 0);
    EXPECT_EQ(hex(batch.console), hex(bytes_of(Banner + "no\\033[31mx\\x80: \r\n")));
    const RunResult missing = run({"gone\r\x7f.txt"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(text_of(missing.errors), "quorvel: gone\\015\\177.txt: No such file or directory\n");
}

// Two names that fit the line together are both shown whole, however much
// of it one of them takes.
TEST_F(UnixUser, TwoNamesThatFitTogetherAreWhole)
{
    write_file(at("a.txt"), bytes_of("begin line\r"));
    std::string long_name;
    while (long_name.size() < 2600) {
        long_name += "./";
    }
    long_name += "a.txt";
    const RunResult result = run({"--each", "a.txt", long_name});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(text_of(result.errors), "quorvel: " + long_name + ": the same file as a.txt\n");
}

// A batch closes each folder it held for its outputs once their files are
// done: more folders than the run may hold open at once are all converted.
TEST_F(UnixUser, BatchOverMoreFoldersThanOpenFilesConvertsThemAll)
{
    std::vector<std::string> arguments{"--each"};
    for (int folder = 0; folder < 80; ++folder) {
        const std::string name = "d" + std::to_string(folder);
        fs::create_directory(at(name));
        write_file(at(name) / "a.txt", bytes_of("begin line\r"));
        arguments.push_back(name + "/a.txt");
    }
    arguments.insert(arguments.begin(), "-q");
    RunOptions limited;
    limited.open_files_limit = 64;
    const RunResult result = run(arguments, limited);
    EXPECT_EQ(result.status, 0) << text_of(result.errors).substr(0, 300);
    for (int folder = 0; folder < 80; ++folder) {
        const fs::path output = at("d" + std::to_string(folder)) / "a.uue";
        EXPECT_EQ(hex(read_file(output)), hex(bytes_of("begin line\r\n"))) << output;
    }
}

// Two names of one new output in the folder the batch holds, one by a path
// that goes through "." : one output, refused before any file is touched.
TEST_F(UnixUser, NewOutputNamedTwoWaysInAHeldFolderIsOneOutput)
{
    fs::create_directory(at("d"));
    write_file(at("d/a.txt"), bytes_of("begin line\r"));
    write_file(at("d/a.bin"), bytes_of("begin line\r"));
    const RunResult result = run({"--each", "d/a.txt", "./d/a.bin"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(text_of(result.errors),
              "quorvel: ./d/a.bin: would make ./d/a.uue, the same file as d/a.uue, the output of d/a.txt\n");
    EXPECT_FALSE(fs::exists(at("d/a.uue")));
}

// The look at an existing output goes on past an empty line: a UUTool text
// that starts with a line end is still a UUTool text, and is not replaced.
TEST_F(UnixUser, ExistingUutoolTextAfterAnEmptyLineIsRefused)
{
    const std::string existing =
        "\rbegin 644 a\rM" + std::string(20, 'a') + std::string(20, ';') + std::string(20, 'z') + "\r`\rend\r";
    write_file(at("out.uue"), bytes_of(existing));
    const RunResult result = run({"in.txt", "out.uue"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(
        text_of(result.errors),
        "quorvel: out.uue: is a UUTool text itself, not replaced; to convert several files, use quorvel --each\n");
    EXPECT_EQ(hex(read_file(at("out.uue"))), hex(bytes_of(existing)));
}

// Standard input closed, "-" is told by what it stands for.
TEST_F(UnixUser, ClosedStandardInputIsNamedSo)
{
    const ShellResult result = shell(directory_, "\"$Q\" - out <&-");
    EXPECT_EQ(result.status, 6);
    EXPECT_EQ(text_of(result.errors).rfind("quorvel: standard input: ", 0), 0U) << text_of(result.errors);
}

// A FIFO is read as the shell's pipe is: neither locked nor dated.
class FifoInput : public UnixUser {
protected:
    void SetUp() override
    {
        UnixUser::SetUp();
        ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
    }

    // The run on the FIFO, fed the sample by a writer of the test's own.
    RunResult run_on_fifo(const std::vector<std::string>& arguments)
    {
        const StartedRun started = start(arguments);
        const int writer = ::open(at("fifo").c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_GE(writer, 0);
        // The banner comes once the input is open and looked at: the FIFO's
        // time is the one set, not that of the writes below.
        const Bytes shown = read_console_until(started, banner_then(""));
        EXPECT_EQ(hex(shown), hex(bytes_of(banner_then(""))));
        const Bytes sample = read_file(at("in.txt"));
        EXPECT_EQ(::write(writer, sample.data(), sample.size()), static_cast<ssize_t>(sample.size()));
        ::close(writer);
        return finish_program(started);
    }
};

TEST_F(FifoInput, HeldByAnotherProgramsLockStillConverts)
{
    // Open for reading and writing, which does not wait for the other end,
    // and the one writer: the run's input ends when it is closed.
    const int holder = ::open(at("fifo").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(holder, F_SETLK, &whole) != 0) {
        ::close(holder);
        GTEST_SKIP() << "this system does not lock a FIFO";
    }
    const StartedRun started = start({"fifo", "out.uue"});
    // The banner comes once the input is open and looked at, before its
    // first read.
    const Bytes shown = read_console_until(started, banner_then(""));
    const Bytes sample = read_file(at("in.txt"));
    EXPECT_EQ(::write(holder, sample.data(), sample.size()), static_cast<ssize_t>(sample.size()));
    ::close(holder);
    const RunResult result = finish_program(started);
    EXPECT_EQ(hex(joined({shown, result.console})), hex(bytes_of(banner_then(".\r\n"))));
    EXPECT_EQ(result.status, 0) << text_of(result.errors);
    EXPECT_EQ(hex(read_file(at("out.uue"))), hex(read_file(Examples / "sample.uue")));
}

TEST_F(FifoInput, KeepDateLeavesTheOutputItsOwnTime)
{
    // A FIFO's time, long ago, that -k must not give the output.
    const timespec times[2] = {{981173696, 0}, {981173696, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, at("fifo").c_str(), times, 0), 0);
    const RunResult result = run_on_fifo({"-k", "fifo", "out.uue"});
    EXPECT_EQ(result.status, 0) << text_of(result.errors);
    struct stat output {};
    ASSERT_EQ(::stat(at("out.uue").c_str(), &output), 0);
    EXPECT_GT(output.st_mtim.tv_sec, 981173696 + 86400) << "the output took the FIFO's time";
}

}  // namespace
}  // namespace quorvel::testing
