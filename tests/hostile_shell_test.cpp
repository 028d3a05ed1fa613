// What a shell or another user can arrange around a run: redirections onto the
// files, closed streams, links in shared folders, a second run at once, an
// ignored Ctrl-C.  None of it may change the input or corrupt the output while
// the status says success.
#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/emulated_program.h"
#include "support/large_texts.h"
#include "support/scratch_directory.h"
#include "support/shell_run.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace quorvel::testing {
namespace {

const fs::path Examples = QUORVEL_EXAMPLES;

class HostileShell : public ScratchDirectory {
protected:
    void SetUp() override
    {
        ScratchDirectory::SetUp();
        fs::copy_file(Examples / "sample.txt", at("in.txt"));
        sample_ = read_file(Examples / "sample.txt");
        converted_ = read_file(Examples / "sample.uue");
    }

    Bytes sample_;
    Bytes converted_;
};

struct StreamCase {
    const char* name;
    std::string script;
    int status;
    // The file that must hold exactly the conversion, or "" for none.
    std::string output;
    // A file that must be left exactly as it was before the run, or "".
    std::string untouched;
};

class StandardStreams : public HostileShell, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StandardStreams, NeverReachTheFiles)
{
    const StreamCase& c = GetParam();
    const Bytes previous = bytes_of("begin 644 older\r\n`\r\nend\r\n");
    write_file(at("prev.uue"), previous);
    const ShellResult result = shell(directory_, c.script);
    EXPECT_EQ(result.status, c.status) << hex(result.console);
    EXPECT_EQ(hex(read_file(at("in.txt"))), hex(sample_)) << "the input changed";
    if (!c.output.empty()) {
        EXPECT_EQ(hex(read_file(at(c.output))), hex(converted_));
    }
    if (!c.untouched.empty()) {
        EXPECT_EQ(hex(read_file(at(c.untouched))), hex(previous));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandardStreams,
    ::testing::Values(
        StreamCase{"StandardOutputIsTheDerivedOutput", "\"$Q\" in.txt > in.uue", 0, "in.uue", ""},
        StreamCase{"StandardOutputIsTheNamedOutput", "\"$Q\" in.txt same > same", 0, "same", ""},
        StreamCase{"StandardOutputAppendsToTheOutput", "\"$Q\" in.txt prev.uue >> prev.uue", 0, "prev.uue", ""},
        StreamCase{"StandardOutputAppendsToTheInput", "\"$Q\" in.txt out.uue >> in.txt", 0, "out.uue", ""},
        StreamCase{"OutputIsStandardOutputOnAPipe", "\"$Q\" in.txt /dev/stdout | cat > piped", 0, "piped", ""},
        // The system's own link to an open file, which names no file: the one
        // link followed by the system rather than walked.
        StreamCase{"OutputIsProcsLinkToAPipe", "\"$Q\" in.txt /proc/self/fd/1 | cat > piped", 0, "piped", ""},
        // A link of the user's own to the same words is a link to nothing.
        StreamCase{"OutputIsALinkToAPipesWords", "ln -s 'pipe:[1]' own && \"$Q\" in.txt own", 5, "", ""},
        StreamCase{"ClosedInputReachedByName", "\"$Q\" /dev/stdin prev.uue <&-", 6, "", "prev.uue"},
        StreamCase{"ClosedInputReachedThroughProc", "\"$Q\" /proc/self/fd/0 prev.uue <&-", 6, "", "prev.uue"},
        StreamCase{"ClosedOutputReachedByName", "\"$Q\" in.txt /dev/stdout >&-", 6, "", ""},
        // A refusal told on standard error must not land in the input either.
        StreamCase{"StandardErrorAppendsToTheInput", "\"$Q\" in.txt in.txt 2>> in.txt", 5, "", ""},
        // Refused arguments touch no file, and their usage text is no exception.
        StreamCase{"UsageTextAppendsToANamedFile", "\"$Q\" in.txt b c >> in.txt", 87, "", ""},
        StreamCase{"UnknownOptionBesideANamedFile", "\"$Q\" --frob in.txt >> in.txt", 87, "", ""},
        // "-": standard input as the input, standard output as the output.
        StreamCase{"DashReadsStandardInput", "\"$Q\" - out.uue < in.txt", 0, "out.uue", ""},
        StreamCase{"DashFromAPipe", "cat in.txt | \"$Q\" - out.uue", 0, "out.uue", ""},
        StreamCase{"DashAloneIsAFilter", "\"$Q\" - < in.txt > piped", 0, "piped", ""},
        StreamCase{"DashTwiceIsAFilter", "cat in.txt | \"$Q\" - - | cat > piped", 0, "piped", ""},
        StreamCase{"DashAsTheOutput", "\"$Q\" in.txt - > piped", 0, "piped", ""},
        StreamCase{"QuietFilter", "\"$Q\" -q - < in.txt > piped", 0, "piped", ""},
        StreamCase{"DashAsTheOutputIsTheInput", "\"$Q\" in.txt - >> in.txt", 5, "", ""},
        StreamCase{"DashAsTheOutputIsTheInputOnStandardInput", "\"$Q\" - - < in.txt >> in.txt", 5, "", ""},
        StreamCase{"ClosedStandardInputAsDash", "\"$Q\" - prev.uue <&-", 6, "", "prev.uue"},
        StreamCase{"ClosedStandardOutputAsDash", "\"$Q\" in.txt - >&-", 6, "", ""},
        StreamCase{"ListOnStandardInput", "printf 'in.txt\\n' | \"$Q\" --files-from -", 0, "in.uue", ""},
        StreamCase{"ListOfNulEndedNames", "printf 'in.txt\\0' | \"$Q\" --files-from=- --null", 0, "in.uue", ""},
        StreamCase{"ClosedListOnStandardInput", "\"$Q\" --files-from - <&-", 6, "", ""}),
    CaseName());

// "-" as the output is standard output as the shell gave it: appended to with
// ">>" and not emptied, but taken as a named output is, so that a file another
// program holds, or another run reads as its input, is left to it (32, as for
// /dev/stdout); the console is kept out of it even when the input cannot be
// opened.
TEST_F(HostileShell, DashAsTheOutputIsWrittenAsTheShellGaveIt)
{
    const Bytes previous = bytes_of("begin 644 older\r\n`\r\nend\r\n");
    write_file(at("prev.uue"), previous);
    const ShellResult free = shell(directory_, "\"$Q\" in.txt - >> prev.uue 2> errors");
    EXPECT_EQ(free.status, 0);
    EXPECT_EQ(hex(read_file(at("prev.uue"))), hex(joined({previous, converted_})));
    EXPECT_EQ(hex(read_file(at("errors"))), hex(bytes_of("")));

    write_file(at("prev.uue"), previous);
    for (const int held_as : {F_WRLCK, F_RDLCK}) {
        const int held = ::open(at("prev.uue").c_str(), O_RDWR);
        ASSERT_GE(held, 0);
        struct flock whole {};
        whole.l_type = static_cast<short>(held_as);
        whole.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &whole), 0);
        const ShellResult named = shell(directory_, "\"$Q\" in.txt prev.uue");
        EXPECT_EQ(named.status, 32) << "the lock is not one the program sees";
        const ShellResult appended = shell(directory_, "\"$Q\" in.txt - >> prev.uue 2> errors");
        ::close(held);
        EXPECT_EQ(appended.status, 32) << held_as;
        EXPECT_EQ(hex(read_file(at("prev.uue"))), hex(previous)) << held_as;
        EXPECT_EQ(hex(read_file(at("errors"))),
                  hex(bytes_of("quorvel: standard output: the file is locked by another run or program\n")))
            << held_as;
    }

    const ShellResult missing = shell(directory_, "\"$Q\" missing.txt - > out.uue");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(hex(read_file(at("out.uue"))), hex(bytes_of("")));
    EXPECT_EQ(std::string(missing.errors.begin(), missing.errors.end()).rfind("quorvel: missing.txt: ", 0), 0U);
}

// A working folder removed under the shell: creating the output in it finds
// no path (3), in the system's own words for that, at once.
TEST_F(HostileShell, OutputInARemovedWorkingFolderIsPathNotFound)
{
    const ShellResult result =
        shell(directory_, "d=$(pwd) && mkdir gone && cd gone && rmdir \"$d/gone\" && \"$Q\" \"$d/in.txt\" out");
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(failure_report("003", "0001:0002")))));
    std::string errors(result.errors.begin(), result.errors.end());
    if (EmulatedProgram) {
        // "$Q" is then a script that starts the emulator, and its own shell
        // warns of the removed folder first.
        errors.erase(0, errors.rfind("quorvel: "));
    }
    EXPECT_EQ(errors, "quorvel: out: " + std::string(std::strerror(ENOENT)) + "\n");
}

// "-" as the input is standard input as the shell gave it: a writer's lock on
// the file, which keeps a run from reading it by its name, is not the
// program's to take or to wait for there.
TEST_F(HostileShell, DashAsTheInputIsReadUnlocked)
{
    const int held = ::open(at("in.txt").c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &whole), 0);
    const ShellResult named = shell(directory_, "\"$Q\" in.txt named.uue");
    const ShellResult piped = shell(directory_, "\"$Q\" - out.uue < in.txt");
    ::close(held);
    EXPECT_EQ(named.status, 32) << "the lock is not one the program sees";
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(hex(read_file(at("out.uue"))), hex(converted_));
}

// Standard output as the input's output is refused as any name of the input
// is, and says so on standard error, naming it.
TEST_F(HostileShell, DashAsTheOutputIntoTheInputIsRefused)
{
    const ShellResult result = shell(directory_, "\"$Q\" in.txt - >> in.txt");
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(std::string(result.errors.begin(), result.errors.end()),
              "quorvel: standard output: the output would overwrite the input\n");
    EXPECT_EQ(hex(read_file(at("in.txt"))), hex(sample_));
}

// The console of a refused closed stream shows where it failed, like any report.
TEST_F(HostileShell, ClosedStreamIsAnInvalidHandleAtItsFilesLocation)
{
    const ShellResult input = shell(directory_, "\"$Q\" /dev/stdin prev.uue <&-");
    EXPECT_EQ(hex(input.console), hex(bytes_of(banner_then(failure_report("006", "0001:0001")))));
    EXPECT_FALSE(fs::exists(at("prev.uue")));
    const ShellResult output = shell(directory_, "\"$Q\" in.txt /dev/stderr 2>&-");
    EXPECT_EQ(output.status, 6);
    EXPECT_EQ(hex(output.console), hex(bytes_of(banner_then(failure_report("006", "0001:0002")))));
}

// A folder named in a batch fails on its own, but the name derived from it is
// still one of the batch's files: standard output sent there stays silent,
// and the good file is converted all the same.
TEST_F(HostileShell, BatchKeepsTheConsoleOutOfAFoldersOutput)
{
    fs::copy_file(at("in.txt"), at("good.txt"));
    fs::create_directory(at("dir"));
    const ShellResult result = shell(directory_, "\"$Q\" --each good.txt dir > dir.uue");
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(read_file(at("dir.uue"))), hex(Bytes{})) << "the console landed in dir.uue";
    EXPECT_EQ(hex(read_file(at("good.uue"))), hex(converted_));
    EXPECT_EQ(hex(read_file(at("good.txt"))), hex(sample_));
    EXPECT_EQ(std::string(result.errors.begin(), result.errors.end()), "quorvel: dir: is a directory\n");
    EXPECT_TRUE(fs::is_empty(at("dir")));
}

TEST_F(HostileShell, DanglingLinkAsOutputIsRefusedAndCreatesNothing)
{
    fs::create_directory(at("elsewhere"));
    fs::create_symlink("elsewhere/new", at("in.uue"));
    const ShellResult result = shell(directory_, "\"$Q\" in.txt");
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(failure_report("005", "0001:0002")))));
    EXPECT_FALSE(fs::exists(at("elsewhere/new")));
}

TEST_F(HostileShell, LinkToAnExistingFileIsFollowed)
{
    write_file(at("target"), bytes_of("begin 644 old\r\n`\r\nend\r\n"));
    fs::create_symlink("target", at("in.uue"));
    EXPECT_EQ(shell(directory_, "\"$Q\" in.txt").status, 0);
    EXPECT_EQ(hex(read_file(at("target"))), hex(converted_));
    EXPECT_TRUE(fs::is_symlink(at("in.uue")));
}

// Runs a command as the unprivileged user.
bool as_nobody(const std::vector<std::string>& command)
{
    RunOptions unprivileged;
    unprivileged.as_unprivileged_user = true;
    const RunResult result = finish_program(start_process(command, unprivileged));
    return result.exited && result.status == 0;
}

// In a folder everyone may write to, another user's link must not turn the
// output onto a file of the user running the program; the user's own link
// still works.
TEST_F(HostileShell, ForeignLinkInASharedStickyFolderIsRefused)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to be the victim while another user plants the link";
    }
    fs::permissions(directory_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::create_directory(at("shared"));
    fs::permissions(at("shared"), fs::perms::all | fs::perms::sticky_bit);
    const Bytes precious = bytes_of("begin 644 root's own file\r\n`\r\nend\r\n");
    write_file(at("precious"), precious);
    fs::copy_file(at("in.txt"), at("shared/report.txt"));
    const std::string link = at("shared/report.uue").string();
    const std::string target = at("precious").string();
    ASSERT_TRUE(as_nobody({"/bin/ln", "-s", target, link}));

    const ShellResult refused = shell(directory_, "\"$Q\" shared/report.txt");
    EXPECT_EQ(refused.status, 5);
    EXPECT_EQ(hex(refused.console), hex(bytes_of(banner_then(failure_report("005", "0001:0002")))));
    EXPECT_EQ(hex(read_file(at("precious"))), hex(precious));

    fs::create_symlink(target, at("shared/own.uue"));
    EXPECT_EQ(shell(directory_, "\"$Q\" shared/report.txt shared/own.uue").status, 0);
    EXPECT_EQ(hex(read_file(at("precious"))), hex(converted_));
}

// Who may have made a link that is followed, in folders of each kind: only a
// folder that is both sticky and writable by everyone restricts it.
struct LinkOwnerCase {
    const char* name;
    uid_t folder_owner;
    mode_t folder_mode;
    uid_t link_owner;
    bool followed;
};

class LinkInAFolder : public HostileShell, public ::testing::WithParamInterface<LinkOwnerCase> {};

TEST_P(LinkInAFolder, IsFollowedOnlyWhenItsOwnerMayBeTrusted)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give the folder and the link other owners";
    }
    const LinkOwnerCase& c = GetParam();
    fs::create_directory(at("folder"));
    ASSERT_EQ(::chown(at("folder").c_str(), c.folder_owner, c.folder_owner), 0);
    ASSERT_EQ(::chmod(at("folder").c_str(), c.folder_mode), 0);
    const Bytes precious = bytes_of("begin 644 root's own file\r\n`\r\nend\r\n");
    write_file(at("precious"), precious);
    fs::create_symlink(at("precious"), at("folder/out.uue"));
    ASSERT_EQ(::lchown(at("folder/out.uue").c_str(), c.link_owner, c.link_owner), 0);

    const ShellResult result = shell(directory_, "\"$Q\" in.txt folder/out.uue");
    if (c.followed) {
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(hex(read_file(at("precious"))), hex(converted_));
    } else {
        EXPECT_EQ(result.status, 5);
        EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(failure_report("005", "0001:0002")))));
        EXPECT_EQ(hex(read_file(at("precious"))), hex(precious));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkInAFolder,
    ::testing::Values(LinkOwnerCase{"OthersLinkInSharedStickyFolder", 0, 01777, NobodyId, false},
                      LinkOwnerCase{"OwnLinkInSharedStickyFolder", 0, 01777, 0, true},
                      LinkOwnerCase{"FolderOwnersLinkInSharedStickyFolder", NobodyId, 01777, NobodyId, true},
                      LinkOwnerCase{"OthersLinkInStickyFolderOnlyItsOwnerWrites", 0, 01755, NobodyId, true},
                      LinkOwnerCase{"OthersLinkInSharedFolderWithoutStickyBit", 0, 0777, NobodyId, true}),
    CaseName());

// What another user (nobody) can plant in a folder everyone may write to, for
// a run of root's: no link of theirs is followed anywhere on the output's path,
// and neither their file nor their FIFO is written into.  The kernel's own
// protection, where it is switched on, covers only some of these.
struct PlantedCase {
    const char* name;
    // Plants the entries; the folder "shared" (sticky, writable by everyone,
    // root's) and the root-only file "private/victim.uue" are there.
    std::function<void(const fs::path&)> plant;
    std::string script;
    // A file that must be left as it was.
    std::string untouched;
};

void as_nobody(const fs::path& path)
{
    ASSERT_EQ(::lchown(path.c_str(), NobodyId, NobodyId), 0) << path;
}

class PlantedEntry : public HostileShell, public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedEntry, IsNeitherFollowedNorWritten)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to be the victim of another user's entries";
    }
    const PlantedCase& c = GetParam();
    fs::create_directory(at("shared"));
    ASSERT_EQ(::chmod(at("shared").c_str(), 01777), 0);
    fs::create_directory(at("private"));
    ASSERT_EQ(::chmod(at("private").c_str(), 0700), 0);
    const Bytes victim = bytes_of("begin 644 root's own file\r\n`\r\nend\r\n");
    write_file(at("private/victim.uue"), victim);
    fs::copy_file(at("in.txt"), at("shared/job.txt"));
    ASSERT_EQ(::chmod(at("shared/job.txt").c_str(), 0600), 0);
    c.plant(directory_);
    const Bytes before = read_file(at(c.untouched));

    const ShellResult result = shell(directory_, "timeout 20 " + c.script);
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(failure_report("005", "0001:0002")))));
    EXPECT_EQ(hex(read_file(at("private/victim.uue"))), hex(victim));
    EXPECT_EQ(hex(read_file(at(c.untouched))), hex(before));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedEntry,
    ::testing::Values(PlantedCase{"TheirLinkToAFolderOnThePath",
                                  [](const fs::path& at) {
                                      fs::create_directory_symlink(at / "private", at / "shared/d");
                                      as_nobody(at / "shared/d");
                                  },
                                  "\"$Q\" in.txt shared/d/victim.uue", "private/victim.uue"},
                      PlantedCase{"OwnLinkToTheirLink",
                                  [](const fs::path& at) {
                                      fs::create_symlink(at / "private/victim.uue", at / "shared/theirs.uue");
                                      as_nobody(at / "shared/theirs.uue");
                                      fs::create_symlink("theirs.uue", at / "shared/mine.uue");
                                  },
                                  "\"$Q\" in.txt shared/mine.uue", "private/victim.uue"},
                      PlantedCase{"OwnLinkElsewhereToTheirLink",
                                  [](const fs::path& at) {
                                      fs::create_symlink(at / "private/victim.uue", at / "shared/theirs.uue");
                                      as_nobody(at / "shared/theirs.uue");
                                      fs::create_symlink(at / "shared/theirs.uue", at / "mine.uue");
                                  },
                                  "\"$Q\" in.txt mine.uue", "private/victim.uue"},
                      PlantedCase{"TheirFolderLinkHoldingTheirLink",
                                  [](const fs::path& at) {
                                      fs::create_directory(at / "theirs");
                                      as_nobody(at / "theirs");
                                      fs::create_symlink(at / "private/victim.uue", at / "theirs/x.uue");
                                      as_nobody(at / "theirs/x.uue");
                                      fs::create_directory_symlink(at / "theirs", at / "shared/build");
                                      as_nobody(at / "shared/build");
                                  },
                                  "mkdir -p shared/build && \"$Q\" in.txt shared/build/x.uue", "private/victim.uue"},
                      PlantedCase{"TheirEmptyFileOpenToAll",
                                  [](const fs::path& at) {
                                      write_file(at / "shared/job.uue", {});
                                      ASSERT_EQ(::chmod((at / "shared/job.uue").c_str(), 0666), 0);
                                      as_nobody(at / "shared/job.uue");
                                  },
                                  "\"$Q\" shared/job.txt", "shared/job.uue"},
                      PlantedCase{"TheirFifo",
                                  [](const fs::path& at) {
                                      ASSERT_EQ(::mkfifo((at / "shared/job.uue").c_str(), 0666), 0);
                                      as_nobody(at / "shared/job.uue");
                                  },
                                  "\"$Q\" shared/job.txt", "shared/job.txt"}),
    CaseName());

// A batch holds the folder its outputs share and looks at each output there
// once: the rules still hold for every file of it, the later ones too, and a
// link of theirs on the way to the folder still keeps it from being reached.
struct PlantedInBatchCase {
    const char* name;
    // Plants the entries in the same folders as PlantedCase.
    std::function<void(const fs::path&)> plant;
    // The inputs, copied from in.txt first, then the run's arguments after --each.
    std::vector<std::string> inputs;
    std::vector<std::string> arguments;
    std::string console;
    // Files that must hold the conversion, one that must be left as it was,
    // and one that must not have been made.
    std::vector<std::string> converted;
    std::string untouched;
    std::string absent;
};

void PrintTo(const PlantedInBatchCase& c, std::ostream* out)
{
    *out << c.name;
}

class PlantedEntryInABatch : public HostileShell, public ::testing::WithParamInterface<PlantedInBatchCase> {};

TEST_P(PlantedEntryInABatch, IsNeitherFollowedNorWritten)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to be the victim of another user's entries";
    }
    const PlantedInBatchCase& c = GetParam();
    fs::create_directory(at("shared"));
    ASSERT_EQ(::chmod(at("shared").c_str(), 01777), 0);
    fs::create_directory(at("private"));
    ASSERT_EQ(::chmod(at("private").c_str(), 0700), 0);
    write_file(at("private/victim.uue"), bytes_of("begin 644 root's own file\r\n`\r\nend\r\n"));
    for (const std::string& input : c.inputs) {
        fs::copy_file(at("in.txt"), at(input));
    }
    c.plant(directory_);
    const Bytes before = read_file(at(c.untouched));

    std::string script = "timeout 20 \"$Q\" --each";
    for (const std::string& argument : c.arguments) {
        script += " " + argument;
    }
    const ShellResult result = shell(directory_, script);
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console), hex(bytes_of(c.console)));
    for (const std::string& output : c.converted) {
        EXPECT_EQ(hex(read_file(at(output))), hex(converted_)) << output;
    }
    EXPECT_EQ(hex(read_file(at(c.untouched))), hex(before));
    EXPECT_FALSE(fs::exists(at(c.absent))) << c.absent;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedEntryInABatch,
    ::testing::Values(
        PlantedInBatchCase{"TheirFileBetweenOwnOnes",
                           [](const fs::path& at) {
                               write_file(at / "shared/b.uue", bytes_of("begin 644 theirs\r\n`\r\nend\r\n"));
                               ASSERT_EQ(::chmod((at / "shared/b.uue").c_str(), 0666), 0);
                               as_nobody(at / "shared/b.uue");
                               write_file(at / "shared/c.uue", bytes_of("begin 644 root's old output\r\n`\r\nend\r\n"));
                           },
                           {"shared/a.txt", "shared/b.txt", "shared/c.txt"},
                           {"shared/a.txt", "shared/b.txt", "shared/c.txt"},
                           Banner + "shared/a.txt: .\r\nshared/b.txt: " + failure_report("005", "0001:0002") +
                               "shared/c.txt: .\r\n",
                           {"shared/a.uue", "shared/c.uue"},
                           "shared/b.uue",
                           "private/b.uue"},
        PlantedInBatchCase{"TheirLinkAmongOwnFiles",
                           [](const fs::path& at) {
                               fs::create_symlink(at / "private/victim.uue", at / "shared/b.uue");
                               as_nobody(at / "shared/b.uue");
                           },
                           {"shared/a.txt", "shared/b.txt"},
                           {"shared/a.txt", "shared/b.txt"},
                           Banner + "shared/a.txt: .\r\nshared/b.txt: " + failure_report("005", "0001:0002"),
                           {"shared/a.uue"},
                           "private/victim.uue",
                           "private/b.uue"},
        PlantedInBatchCase{"TheirLinkToTheFolderOfTheBatch",
                           [](const fs::path& at) {
                               fs::create_directory_symlink(at / "private", at / "shared/d");
                               as_nobody(at / "shared/d");
                           },
                           {"private/victim.txt", "private/other.txt"},
                           {"shared/d/victim.txt", "shared/d/other.txt"},
                           Banner + "shared/d/victim.txt: " + failure_report("005", "0001:0002") +
                               "shared/d/other.txt: " + failure_report("005", "0001:0002"),
                           {},
                           "private/victim.uue",
                           "private/other.uue"}),
    CaseName());

// The user's own file in a shared folder is theirs to replace, and keeps its mode.
TEST_F(HostileShell, OwnFileInASharedFolderIsReplaced)
{
    fs::create_directory(at("shared"));
    ASSERT_EQ(::chmod(at("shared").c_str(), 01777), 0);
    write_file(at("shared/job.uue"), bytes_of("begin 644 old\r\n`\r\nend\r\n"));
    ASSERT_EQ(::chmod(at("shared/job.uue").c_str(), 0640), 0);
    const ShellResult result = shell(directory_, "\"$Q\" in.txt shared/job.uue");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(read_file(at("shared/job.uue"))), hex(converted_));
    struct stat status {};
    ASSERT_EQ(::stat(at("shared/job.uue").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640U);
}

// A hard link in a shared folder to a file of the user's outside it: where
// the system lets anyone link another's file, another user may have made it,
// and writing into it would replace that file, whoever owns it.
TEST_F(HostileShell, HardLinkInASharedFolderIsNotWrittenThrough)
{
    fs::create_directory(at("shared"));
    ASSERT_EQ(::chmod(at("shared").c_str(), 01777), 0);
    const Bytes older = bytes_of("begin 644 old\r\n`\r\nend\r\n");
    write_file(at("mine.uue"), older);
    fs::create_hard_link(at("mine.uue"), at("shared/job.uue"));
    for (const std::string force : {"", "-f "}) {
        const ShellResult result = shell(directory_, "\"$Q\" " + force + "in.txt shared/job.uue");
        EXPECT_EQ(result.status, 5) << force;
        EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(failure_report("005", "0001:0002")))));
        EXPECT_EQ(
            std::string(result.errors.begin(), result.errors.end()),
            "quorvel: shared/job.uue: a file of more than one name (a hard link) in a shared folder, which anyone "
            "may have linked in; not written\n");
        EXPECT_EQ(hex(read_file(at("mine.uue"))), hex(older)) << "the file linked in was replaced";
    }
}

// A terminal as both the input and the console: nothing written to a terminal
// can change a file, so the console is not silenced and the banner shows.
TEST_F(HostileShell, TerminalIsNotSilenced)
{
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    RunOptions at_the_terminal;
    at_the_terminal.terminal = ::ptsname(terminal);
    const StartedRun started = start({"/dev/stdin", "out.uue"}, at_the_terminal);
    // A line, then the end of the input as a terminal gives it.
    const std::string typed = "line\n\x04";
    ASSERT_EQ(::write(terminal, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    std::string shown;
    char block[256];
    for (;;) {
        const ssize_t got = ::read(terminal, block, sizeof block);
        if (got <= 0) {
            break;
        }
        shown.append(block, static_cast<std::size_t>(got));
    }
    const RunResult result = finish_program(started);
    ::close(terminal);
    EXPECT_TRUE(result.exited && result.status == 0) << result.status;
    EXPECT_NE(shown.find("Quorvel 0.3  --  UUTool to uucode converter"), std::string::npos) << shown;
    EXPECT_EQ(hex(read_file(at("out.uue"))), hex(bytes_of("line\r\n")));
}

// A FIFO or a device as the output is written as it is: it is neither emptied
// nor locked, so another program holding a lock on it changes nothing.
TEST_F(HostileShell, FifoAsOutputIsNotLocked)
{
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    const int reader = ::open(at("fifo").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::flock(reader, LOCK_EX | LOCK_NB), 0);
    const ShellResult result = shell(directory_, "\"$Q\" in.txt fifo");
    EXPECT_EQ(result.status, 0);
    Bytes written(converted_.size());
    std::size_t got = 0;
    while (result.status == 0 && got < written.size()) {
        const ssize_t count = ::read(reader, written.data() + got, written.size() - got);
        ASSERT_GT(count, 0);
        got += static_cast<std::size_t>(count);
    }
    ::close(reader);
    EXPECT_EQ(hex(written), hex(converted_));
}

struct ModeCase {
    const char* name;
    mode_t input_mode;
    // The mode of an output already there, or 0 for none.
    mode_t existing_mode;
    mode_t expected_mode;
};

class OutputMode : public HostileShell, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(OutputMode, FollowsTheInputNarrowedByTheMask)
{
    const ModeCase& c = GetParam();
    ASSERT_EQ(::chmod(at("in.txt").c_str(), c.input_mode), 0);
    if (c.existing_mode != 0) {
        write_file(at("out"), bytes_of("begin 644 old\r\n`\r\nend\r\n"));
        ASSERT_EQ(::chmod(at("out").c_str(), c.existing_mode), 0);
    }
    EXPECT_EQ(shell(directory_, "umask 022; \"$Q\" in.txt out").status, 0);
    struct stat status {};
    ASSERT_EQ(::stat(at("out").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.expected_mode) << std::oct << (status.st_mode & 07777);
    EXPECT_EQ(hex(read_file(at("out"))), hex(converted_));
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputMode,
                         ::testing::Values(ModeCase{"PrivateInputGivesPrivateOutput", 0600, 0, 0600},
                                           ModeCase{"MaskNarrowsTheInputsBits", 0666, 0, 0644},
                                           ModeCase{"ExecutableInputStaysExecutable", 0755, 0, 0755},
                                           ModeCase{"SpecialBitsAreNeverCopied", 06755, 0, 0755},
                                           ModeCase{"ExistingOutputKeepsItsMode", 0600, 0664, 0664}),
                         CaseName());

// Whether a lock of the kind the program takes (one that belongs to the open
// file) is held on the file by someone else.
bool locked_by_another(const fs::path& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool locked = ::fcntl(descriptor, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(descriptor);
    return locked;
}

// A FIFO as the first run's input holds it in the middle of its run while a
// second run tries the same output.
TEST_F(HostileShell, SecondRunOnTheSameOutputLeavesItToTheFirst)
{
    ASSERT_EQ(::mkfifo(at("slow.txt").c_str(), 0600), 0);
    const StartedRun first = start_shell(directory_, "exec \"$Q\" slow.txt out.uue");
    const int writer = ::open(at("slow.txt").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // The banner comes out just before the first read: once it is there the
    // program is past its start-up, the output created and locked.
    const Bytes started = read_console_until(first, banner_then(""));
    ASSERT_EQ(hex(started), hex(bytes_of(banner_then(""))));
    ASSERT_TRUE(locked_by_another(at("out.uue"))) << "the first run does not hold the output";

    const ShellResult second = shell(directory_, "\"$Q\" in.txt out.uue");
    EXPECT_EQ(second.status, 32);
    EXPECT_EQ(hex(second.console), hex(bytes_of(banner_then(failure_report("032", "0001:0002")))));

    ASSERT_EQ(::write(writer, sample_.data(), sample_.size()), static_cast<ssize_t>(sample_.size()));
    ::close(writer);
    const ShellResult done = finish_shell(first);
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(hex(joined({started, done.console})), hex(bytes_of(banner_then(".\r\n"))));
    EXPECT_EQ(hex(read_file(at("out.uue"))), hex(converted_));
}

// With standard output closed at start the console's texts go to a pipe of
// the program's own that no one reads: more of them than a pipe holds
// (137,500 dots here, each line recoding the one before it) must not stop the
// run once the pipe is full.
TEST_F(HostileShell, ClosedConsoleNeverFillsUp)
{
    constexpr std::size_t Lines = 2200000;
    write_file(at("dots.txt"), bytes_of(grave_accent_lines(Lines)));
    const ShellResult result = shell(directory_, "\"$Q\" dots.txt dots.uue >&-");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(fs::file_size(at("dots.uue")), 3 * Lines) << "each line and its CR LF";
}

// A user's own flock(1) around the run takes another kind of lock than the
// program's: the two do not stand in each other's way.
TEST_F(HostileShell, UsersFlockWrapperIsNoOtherRun)
{
    write_file(at("out.uue"), bytes_of("begin 644 old\r\n`\r\nend\r\n"));
    const ShellResult result = shell(directory_, "flock out.uue \"$Q\" in.txt out.uue");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(read_file(at("out.uue"))), hex(converted_));
}

// A shell starts a script's background jobs with Ctrl-C ignored, and nohup a
// command with SIGHUP ignored: such a signal, meant for someone else, must
// leave the run going, its output whole.
struct IgnoredCase {
    const char* name;
    const char* trapped;
    int signal;
};

class IgnoredSignal : public HostileShell, public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(IgnoredSignal, StaysIgnored)
{
    const IgnoredCase& c = GetParam();
    ASSERT_EQ(::mkfifo(at("slow.txt").c_str(), 0600), 0);
    const StartedRun run =
        start_shell(directory_, std::string("trap '' ") + c.trapped + "; exec \"$Q\" slow.txt out.uue");
    const int writer = ::open(at("slow.txt").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // The banner shows the program is past its start-up, signal set-up included.
    const Bytes shown = read_console_until(run, banner_then(""));
    ASSERT_EQ(hex(shown), hex(bytes_of(banner_then(""))));
    ::kill(run.pid, c.signal);
    ASSERT_EQ(::write(writer, sample_.data(), sample_.size()), static_cast<ssize_t>(sample_.size()));
    ::close(writer);
    const ShellResult done = finish_shell(run);
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(hex(joined({shown, done.console})), hex(bytes_of(banner_then(".\r\n"))));
    EXPECT_EQ(hex(read_file(at("out.uue"))), hex(converted_));
}

INSTANTIATE_TEST_SUITE_P(Cases, IgnoredSignal,
                         ::testing::Values(IgnoredCase{"CtrlC", "INT", SIGINT}, IgnoredCase{"Term", "TERM", SIGTERM},
                                           IgnoredCase{"HangUp", "HUP", SIGHUP}),
                         CaseName());

// Ctrl-C on a terminal reaches the whole foreground job, the shell with the
// run.  The run ends by the signal itself, so bash knows the user meant to stop
// and ends its loop there, by the same signal: the files after it are not
// converted, and the one it came in leaves no output behind.  (A run that
// exited with a status of its own would tell bash it had dealt with Ctrl-C,
// and the loop would go on.)
TEST_F(HostileShell, CtrlCStopsAShellLoop)
{
    write_file(at("a.txt"), bytes_of("line\r"));
    write_file(at("c.txt"), bytes_of("line\r"));
    ASSERT_EQ(::mkfifo(at("fifo.txt").c_str(), 0600), 0);
    RunOptions job;
    job.own_process_group = true;
    const StartedRun loop = start_shell(
        directory_, "exec bash -c 'for f in a.txt fifo.txt c.txt; do quorvel \"$f\"; done; echo the loop went on'",
        job);
    // The second run blocks opening the FIFO until this end is open.
    const int writer = ::open(at("fifo.txt").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "line\r", 5), 5);
    // The first run's console, then the second's banner: it is reading.
    const std::string before = banner_then("\r\n") + banner_then("");
    const Bytes shown = read_console_until(loop, before);
    ASSERT_EQ(hex(shown), hex(bytes_of(before)));
    ::kill(-loop.pid, SIGINT);
    const ShellResult done = finish_shell(loop);
    ::close(writer);
    EXPECT_EQ(done.status, 128 + SIGINT) << "the shell did not end by Ctrl-C";
    EXPECT_EQ(hex(done.console), hex(bytes_of(""))) << "the loop went on";
    EXPECT_EQ(hex(read_file(at("a.uue"))), hex(bytes_of("line\r\n")));
    EXPECT_FALSE(fs::exists(at("fifo.uue"))) << "the interrupted run's output was left";
    EXPECT_FALSE(fs::exists(at("c.uue"))) << "a file after the interrupted one was converted";
}

// The shell sees the run ended by the signal and says so in $?, 128 plus its
// number, as for any command that a signal ends; the shell itself, trapping
// the signal, goes on to tell it.
struct ShellSeesCase {
    const char* name;
    int signal;
    std::string told;
};

class ShellSeesTheSignal : public HostileShell, public ::testing::WithParamInterface<ShellSeesCase> {};

TEST_P(ShellSeesTheSignal, InItsStatus)
{
    const ShellSeesCase& c = GetParam();
    ASSERT_EQ(::mkfifo(at("slow.txt").c_str(), 0600), 0);
    RunOptions job;
    job.own_process_group = true;
    const StartedRun run =
        start_shell(directory_, "trap : INT TERM HUP; \"$Q\" slow.txt out.uue; echo \"status $?\"", job);
    const int writer = ::open(at("slow.txt").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "line\r", 5), 5);
    const Bytes shown = read_console_until(run, banner_then(""));
    ASSERT_EQ(hex(shown), hex(bytes_of(banner_then(""))));
    ::kill(-run.pid, c.signal);
    const ShellResult done = finish_shell(run);
    ::close(writer);
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(std::string(done.console.begin(), done.console.end()), c.told);
    EXPECT_FALSE(fs::exists(at("out.uue"))) << "the interrupted run's output was left";
}

INSTANTIATE_TEST_SUITE_P(Cases, ShellSeesTheSignal,
                         ::testing::Values(ShellSeesCase{"CtrlC", SIGINT, "status 130\n"},
                                           ShellSeesCase{"Term", SIGTERM, "status 143\n"},
                                           ShellSeesCase{"HangUp", SIGHUP, "status 129\n"}),
                         CaseName());

// A console pipe whose reader is gone before the program starts: the system's
// SIGPIPE must not end the run, and the output must be whole.
TEST_F(HostileShell, ConsolePipeClosedEarlyDoesNotCutTheOutput)
{
    RunOptions unread;
    unread.console_reader_closed = true;
    const RunResult result = run({"in.txt", "out.uue"}, unread);
    EXPECT_TRUE(result.exited) << "ended by signal " << result.status;
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(read_file(at("out.uue"))), hex(converted_));
}

// The shell empties the input before the run when a stream is sent into it
// with ">": converting nothing would replace a good earlier output with an
// empty file, so nothing is converted or replaced, and the stream that is
// still free says why.
struct EmptiedInputCase {
    const char* name;
    std::string script;
    // What the user sees on standard output and on standard error.
    std::string console;
    std::string errors;
};

class EmptiedInput : public HostileShell, public ::testing::WithParamInterface<EmptiedInputCase> {};

TEST_P(EmptiedInput, ReplacesNothing)
{
    const EmptiedInputCase& c = GetParam();
    const Bytes previous = bytes_of("a good earlier conversion\r\n");
    write_file(at("in.uue"), previous);
    const ShellResult result = shell(directory_, c.script);
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(read_file(at("in.uue"))), hex(previous)) << "the earlier output was replaced";
    EXPECT_EQ(hex(result.console), hex(bytes_of(c.console)));
    EXPECT_EQ(std::string(result.errors.begin(), result.errors.end()), c.errors);
}

const std::string EmptiedWords =
    "quorvel: in.txt: is empty: a redirection into it emptied it before the run; nothing converted\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, EmptiedInput,
    ::testing::Values(EmptiedInputCase{"StandardOutputIntoTheInput", "\"$Q\" in.txt > in.txt", "", EmptiedWords},
                      EmptiedInputCase{"StandardErrorIntoTheInput", "\"$Q\" in.txt 2> in.txt",
                                       banner_then(failure_report("005", "0001:0001")) + EmptiedWords, ""},
                      EmptiedInputCase{"BothIntoTheInput", "\"$Q\" in.txt > in.txt 2>&1", "", ""},
                      EmptiedInputCase{"NamedOutputToo", "\"$Q\" in.txt in.uue > in.txt", "", EmptiedWords}),
    CaseName());

// Appending leaves the input whole: it is converted as ever.
TEST_F(HostileShell, StreamAppendedToTheInputStillConverts)
{
    const ShellResult result = shell(directory_, "\"$Q\" in.txt 2>> in.txt");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(read_file(at("in.uue"))), hex(converted_));
}

// An input that cannot be opened still keeps the console out of an existing
// output that standard output is appended to: the names are looked at before
// the first console byte.
TEST_F(HostileShell, MissingInputKeepsTheConsoleOutOfTheOutput)
{
    const Bytes previous = bytes_of("a good earlier conversion\r\n");
    for (const std::string script :
         {"\"$Q\" nofile.txt a.uue >> a.uue", "\"$Q\" nofile.txt >> nofile.uue", "\"$Q\" nofile.txt a.uue 2>> a.uue"}) {
        write_file(at("a.uue"), previous);
        write_file(at("nofile.uue"), previous);
        const ShellResult result = shell(directory_, script);
        EXPECT_EQ(result.status, 2) << script;
        EXPECT_EQ(hex(read_file(at("a.uue"))), hex(previous)) << script;
        EXPECT_EQ(hex(read_file(at("nofile.uue"))), hex(previous)) << script;
    }
}

// On POSIX '\' and ':' are bytes of a name: two inputs that differ after them
// derive one output, and the batch is refused before either is touched.
TEST_F(HostileShell, BackslashAndColonNamesThatShareAnOutputAreRefused)
{
    for (const auto& [first, second, output] :
         {std::tuple{"a\\b.txt", "a\\b.dat", "a\\b.uue"}, std::tuple{"C:a.txt", "C:a.dat", "C:a.uue"}}) {
        fs::copy_file(at("in.txt"), at(first));
        fs::copy_file(at("in.txt"), at(second));
        const ShellResult result = shell(directory_, std::string("\"$Q\" --each '") + first + "' '" + second + "'");
        EXPECT_EQ(result.status, 5) << first;
        EXPECT_FALSE(fs::exists(at(output))) << first;
        EXPECT_FALSE(fs::exists(at("a.uue"))) << first;
    }
}

// A pattern that matches exactly two UUTool texts names the second as the
// output: it is refused, kept whole, and the user is pointed at --each.
TEST_F(HostileShell, PatternOfTwoUutoolTextsReplacesNeither)
{
    fs::copy_file(at("in.txt"), at("A.TXT"));
    fs::copy_file(at("in.txt"), at("B.TXT"));
    const ShellResult result = shell(directory_, "\"$Q\" *.TXT");
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(read_file(at("B.TXT"))), hex(sample_)) << "the second text was replaced";
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(failure_report("005", "0001:0002")))));
    EXPECT_EQ(std::string(result.errors.begin(), result.errors.end()),
              "quorvel: B.TXT: is a UUTool text itself, not replaced; to convert several files, use quorvel --each\n");
    EXPECT_EQ(shell(directory_, "\"$Q\" --each *.TXT").status, 0);
    EXPECT_EQ(hex(read_file(at("B.uue"))), hex(converted_));
}

// A pattern that matches a UUTool text and a plain one names the plain one as
// the output: it is kept whole, and the user is told that -f would replace it.
TEST_F(HostileShell, PatternOfAUutoolTextAndAPlainOneKeepsThePlainOne)
{
    fs::copy_file(at("in.txt"), at("a.doc"));
    const Bytes notes = bytes_of("Notes for the pictures\nthe first is the sea\n");
    write_file(at("notes.doc"), notes);
    const ShellResult result = shell(directory_, "\"$Q\" *.doc 2>&1 >/dev/null; echo \" $?\"");
    EXPECT_EQ(std::string(result.console.begin(), result.console.end()),
              "quorvel: notes.doc: exists and holds no uuencode text; not replaced (-f replaces it)\n 5\n");
    EXPECT_EQ(hex(read_file(at("notes.doc"))), hex(notes)) << "the plain text was replaced";
    EXPECT_FALSE(fs::exists(at("a.uue")));
}

// A link that leads nowhere when a batch compares its outputs, to the name
// of an earlier file's output: once that output is made, the link leads to
// it, and the later file must not replace what the earlier one wrote.
TEST_F(HostileShell, BatchNeverReplacesAnEarlierFilesOutputThroughALinkThatLedNowhere)
{
    fs::copy_file(at("in.txt"), at("a.txt"));
    const Bytes hello = read_file(Examples / "hello.txt");
    write_file(at("b.txt"), hello);
    fs::create_symlink("a.uue", at("b.uue"));
    const ShellResult result = shell(directory_, "\"$Q\" --each a.txt b.txt");
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console), hex(bytes_of(Banner + "a.txt: .\r\nb.txt: Runtime error 005 at 0001:0002.\r\n")));
    EXPECT_EQ(std::string(result.errors.begin(), result.errors.end()),
              "quorvel: b.uue, the output of b.txt: is a file an earlier file of this run wrote; not replaced\n");
    EXPECT_EQ(hex(read_file(at("a.uue"))), hex(converted_)) << "the first file's output was replaced";
    EXPECT_TRUE(fs::is_symlink(at("b.uue")));
    EXPECT_EQ(hex(read_file(at("b.txt"))), hex(hello));
}

// The list of --files-from is one of the run's files: a stream sent into it
// is kept out of it, one that emptied it stops the run before any file, and
// a list that fails is told outside the files the batch names.
struct ListStreamCase {
    const char* name;
    std::string script;
    int status;
    // What the list and the input hold after the run, and whether a.uue is made.
    std::string list;
    bool converted;
};

class ListAndStreams : public HostileShell, public ::testing::WithParamInterface<ListStreamCase> {};

TEST_P(ListAndStreams, KeepTheFilesWhole)
{
    const ListStreamCase& c = GetParam();
    fs::copy_file(at("in.txt"), at("a.txt"));
    write_file(at("list"), bytes_of("a.txt\n"));
    const ShellResult result = shell(directory_, c.script + "; echo \" $?\" > status");
    EXPECT_EQ(hex(read_file(at("status"))), hex(bytes_of(" " + std::to_string(c.status) + "\n")));
    EXPECT_EQ(hex(read_file(at("list"))), hex(bytes_of(c.list)));
    EXPECT_EQ(hex(read_file(at("a.txt"))), hex(sample_));
    EXPECT_EQ(fs::exists(at("a.uue")), c.converted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListAndStreams,
    ::testing::Values(ListStreamCase{"OutputAppendedToTheList", "\"$Q\" --files-from list >> list", 0, "a.txt\n", true},
                      ListStreamCase{"ErrorAppendedToTheList", "\"$Q\" --files-from list missing.txt 2>> list", 2,
                                     "a.txt\n", true},
                      ListStreamCase{"OutputIntoTheList", "\"$Q\" --files-from list > list", 5, "", false},
                      ListStreamCase{"OutputIntoAnInputOfTheBatch", "\"$Q\" --each a.txt list > list", 5, "", false},
                      ListStreamCase{"MissingListAndOutputIntoAnInput",
                                     "\"$Q\" --files-from nolist --each a.txt >> a.txt", 2, "a.txt\n", false},
                      ListStreamCase{"FolderAsListAndOutputIntoAnInput", "\"$Q\" --files-from . --each a.txt >> a.txt",
                                     5, "a.txt\n", false},
                      ListStreamCase{"ListHoldingANulAndErrorIntoAnInput",
                                     "printf 'a.txt\\0' > nul.lst; \"$Q\" --files-from nul.lst --each a.txt 2>> a.txt",
                                     87, "a.txt\n", false}),
    CaseName());

}  // namespace
}  // namespace quorvel::testing
