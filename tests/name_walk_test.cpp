// Where a name leads on POSIX systems, end to end: the output's name is walked
// one part at a time, so each rule of the walk is the program's own and not
// the kernel's.  How many links it follows, names that end in a separator,
// links to nothing or to names the system refuses, another user's link
// reached through the user's own, the unprivileged user's own link in root's
// shared folder, and a batch, whose walks must each start afresh.  Each run is
// compared whole: the status, the console, standard error word for word (the
// system's own words where the system refused), and every entry of the folder.
#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/end_to_end_cases.h"
#include "support/scratch_directory.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorvel::testing {
namespace {

using Names = std::vector<std::string>;

// Who must run the program for the case to mean anything.
enum class Runner {
    Anyone,
    // Root, who gives entries to the unprivileged user to plant them.
    Root,
    // The unprivileged user, in folders that root made.
    Nobody,
};

struct WalkCase {
    const char* name;
    // Makes the entries; "in.txt" (holding "line" and a CR) is there.
    std::function<void(const fs::path&)> prepare;
    Names arguments;
    int status;
    std::string console;
    std::string errors;
    // The files that must hold the conversion, "line" and CR LF; every other
    // entry must be as it was.
    Names converted;
    Runner runner = Runner::Anyone;
};

// Every entry of the folder and what it is: a file's bytes, a link's target.
std::map<std::string, std::string> snapshot(const fs::path& directory)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        const std::string name = entry.path().lexically_relative(directory).string();
        if (entry.is_symlink()) {
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.symlink_status().type() == fs::file_type::regular) {
            entries[name] = hex(read_file(entry.path()));
        } else {
            entries[name] = "folder";
        }
    }
    return entries;
}

void give_to_nobody(const fs::path& path)
{
    ASSERT_EQ(::lchown(path.c_str(), NobodyId, NobodyId), 0) << path;
}

// "lN" is a link to "l(N-1)", and "l1" to the file "target".
void chain_of_links(const fs::path& at, int links)
{
    write_file(at / "target", bytes_of("begin 644 old\r\n`\r\nend\r\n"));
    fs::create_symlink("target", at / "l1");
    for (int link = 2; link <= links; ++link) {
        fs::create_symlink("l" + std::to_string(link - 1), at / ("l" + std::to_string(link)));
    }
}

// The inputs of a batch, "fNN.txt", each output "fNN.uue" a link to a file
// "tNN".
std::string numbered(const char* first, int number, const char* last)
{
    return first + std::string(number < 10 ? "0" : "") + std::to_string(number) + last;
}

constexpr int BatchOfLinks = 41;

void batch_of_links(const fs::path& at)
{
    for (int file = 1; file <= BatchOfLinks; ++file) {
        write_file(at / numbered("f", file, ".txt"), bytes_of("begin line\r"));
        write_file(at / numbered("t", file, ""), bytes_of("begin 644 old\r\n`\r\nend\r\n"));
        fs::create_symlink(numbered("t", file, ""), at / numbered("f", file, ".uue"));
    }
}

Names each_of_the_batch(const char* first, const char* last)
{
    Names names;
    for (int file = 1; file <= BatchOfLinks; ++file) {
        names.push_back(numbered(first, file, last));
    }
    return names;
}

Names batch_arguments()
{
    Names arguments = {"--each"};
    const Names inputs = each_of_the_batch("f", ".txt");
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    return arguments;
}

std::string batch_console()
{
    std::string console = Banner;
    for (const std::string& input : each_of_the_batch("f", ".txt")) {
        console += input + ": \r\n";
    }
    return console;
}

class NameWalk : public ScratchDirectory, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(NameWalk, EndsWhereTheRulesSay)
{
    const WalkCase& c = GetParam();
    if (c.runner != Runner::Anyone && ::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give entries to another user or to run as one";
    }
    write_file(at("in.txt"), bytes_of("begin line\r"));
    // The unprivileged user must reach the folder and read the input.
    ASSERT_EQ(::chmod(directory_.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(at("in.txt").c_str(), 0644), 0);
    c.prepare(directory_);
    std::map<std::string, std::string> expected = snapshot(directory_);
    for (const std::string& output : c.converted) {
        expected[output] = hex(bytes_of("begin line\r\n"));
    }
    RunOptions options;
    options.as_unprivileged_user = c.runner == Runner::Nobody;
    if (options.as_unprivileged_user && !unprivileged_user_reaches_program()) {
        GTEST_SKIP() << "the unprivileged user cannot run the program from this build directory";
    }
    const RunResult result = run(c.arguments, options);
    if (c.runner == Runner::Nobody && result.status == ExecFailedStatus) {
        GTEST_SKIP() << "the unprivileged user cannot run the program from this build directory";
    }
    EXPECT_TRUE(result.exited) << "ended by signal " << result.status;
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(hex(result.console), hex(bytes_of(c.console)));
    EXPECT_EQ(std::string(result.errors.begin(), result.errors.end()), c.errors);
    EXPECT_EQ(snapshot(directory_), expected);
}

const std::string Refused3 = banner_then(failure_report("003", "0001:0002"));
const std::string Refused5 = banner_then(failure_report("005", "0001:0002"));

INSTANTIATE_TEST_SUITE_P(
    Cases, NameWalk,
    ::testing::Values(
        // As many links as Linux follows for one name, and one more.
        WalkCase{"FortyLinksAreFollowed", [](const fs::path& at) { chain_of_links(at, 40); }, Names{"in.txt", "l40"}, 0,
                 banner_then("\r\n"), "", Names{"target"}},
        WalkCase{"FortyOneLinksAreTooMany", [](const fs::path& at) { chain_of_links(at, 41); }, Names{"in.txt", "l41"},
                 3, Refused3, "quorvel: l41: Too many levels of symbolic links\n", Names{}},
        // A separator at the end asks for a folder: neither a new file nor a
        // file that is there may be taken for it.
        WalkCase{"NewNameEndingInASeparator", [](const fs::path&) {}, Names{"in.txt", "new.uue/"}, 3, Refused3,
                 "quorvel: new.uue/: No such file or directory\n", Names{}},
        WalkCase{"FileNameEndingInASeparator",
                 [](const fs::path& at) { write_file(at / "f.uue", bytes_of("begin 644 old\r\n`\r\nend\r\n")); },
                 Names{"in.txt", "f.uue/"}, 3, Refused3, "quorvel: f.uue/: Not a directory\n", Names{}},
        WalkCase{"LinkToNothing", [](const fs::path& at) { fs::create_symlink("nothing", at / "dangling.uue"); },
                 Names{"in.txt", "dangling.uue"}, 5, Refused5, "quorvel: dangling.uue: a symbolic link to nothing\n",
                 Names{}},
        // The system allows no part of a name longer than 255 bytes.
        WalkCase{"LinkToATooLongName",
                 [](const fs::path& at) { fs::create_symlink(std::string(300, 'n'), at / "long.uue"); },
                 Names{"in.txt", "long.uue"}, 3, Refused3, "quorvel: long.uue: File name too long\n", Names{}},
        // A link's target in front of the rest of the name: longer than the
        // longest name the system takes (4,096 bytes with its end).
        WalkCase{"LinkAndTheRestTooLong",
                 [](const fs::path& at) {
                     std::string here;
                     for (int part = 0; part < 2000; ++part) {
                         here += "./";
                     }
                     fs::create_symlink(here + ".", at / "deep");
                 },
                 Names{"in.txt", "deep/" + std::string(100, 'n')}, 3, Refused3,
                 "quorvel: deep/" + std::string(100, 'n') + ": File name too long\n", Names{}},
        WalkCase{"EmptyName", [](const fs::path&) {}, Names{"in.txt", ""}, 3, Refused3,
                 "quorvel: : No such file or directory\n", Names{}},
        // The input's words are the system's own too.
        WalkCase{"MissingInput", [](const fs::path&) {}, Names{"missing.txt"}, 2,
                 banner_then(failure_report("002", "0001:0001")), "quorvel: missing.txt: No such file or directory\n",
                 Names{}},
        // In root's shared folder the unprivileged user's own link is theirs
        // to follow.
        WalkCase{"OwnLinkInRootsSharedFolder",
                 [](const fs::path& at) {
                     fs::create_directory(at / "shared");
                     ASSERT_EQ(::chmod((at / "shared").c_str(), 01777), 0);
                     write_file(at / "mine", bytes_of("begin 644 old\r\n`\r\nend\r\n"));
                     give_to_nobody(at / "mine");
                     fs::create_symlink("../mine", at / "shared/own.uue");
                     give_to_nobody(at / "shared/own.uue");
                 },
                 Names{"in.txt", "shared/own.uue"}, 0, banner_then("\r\n"), "", Names{"mine"}, Runner::Nobody},
        // Another user's link, reached through relative links that go up and
        // into the shared folder: the first, theirs too, is trusted in a folder
        // only root writes to; the last, in the shared one, is not.
        WalkCase{"OthersLinkAtTheEndOfARelativeChain",
                 [](const fs::path& at) {
                     fs::create_directory(at / "x");
                     fs::create_directory(at / "shared");
                     ASSERT_EQ(::chmod((at / "shared").c_str(), 01777), 0);
                     write_file(at / "precious", bytes_of("begin 644 root's own file\r\n`\r\nend\r\n"));
                     fs::create_symlink("../shared/b", at / "x/a");
                     give_to_nobody(at / "x/a");
                     fs::create_symlink("../precious", at / "shared/b");
                     give_to_nobody(at / "shared/b");
                 },
                 Names{"in.txt", "x/a"}, 5, Refused5, "quorvel: x/a: another user's link or file in a shared folder\n",
                 Names{}, Runner::Root},
        // What one walk followed must not be carried into the next one's.
        WalkCase{"BatchLinkThenNewName",
                 [](const fs::path& at) {
                     write_file(at / "a.txt", bytes_of("begin line\r"));
                     write_file(at / "b.txt", bytes_of("begin line\r"));
                     write_file(at / "t", bytes_of("begin 644 old\r\n`\r\nend\r\n"));
                     fs::create_symlink("t", at / "a.uue");
                 },
                 Names{"--each", "a.txt", "b.txt"}, 0, Banner + "a.txt: \r\nb.txt: \r\n", "", Names{"t", "b.uue"}},
        WalkCase{"BatchOfFortyOneLinks", batch_of_links, batch_arguments(), 0, batch_console(), "",
                 each_of_the_batch("t", "")},
        // An output that is a link to another input is that input.
        WalkCase{"BatchOutputLinkedToAnotherInput",
                 [](const fs::path& at) {
                     write_file(at / "p.txt", bytes_of("begin line\r"));
                     write_file(at / "q.txt", bytes_of("begin line\r"));
                     fs::create_symlink("q.txt", at / "p.uue");
                 },
                 Names{"--each", "p.txt", "q.txt"}, 5, Banner,
                 "quorvel: p.txt: its output p.uue would replace q.txt, another input\n", Names{}}),
    CaseName());

}  // namespace
}  // namespace quorvel::testing
