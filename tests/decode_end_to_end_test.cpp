// quorvel -d run as it is built: the files a text carries, the names a text
// may give them, damaged texts, several bodies, the standard streams and the
// guards every decoded file is held to.
#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/program_run.h"
#include "support/scratch_directory.h"
#include "support/shell_run.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#if !defined(_WIN32)
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#endif

namespace quorvel::testing {
namespace {

const fs::path Examples = QUORVEL_EXAMPLES;

std::string text_of(const Bytes& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// A path in a folder as entries() tells it: with this system's separator.
std::string inside(const std::string& folder, const std::string& name)
{
    return (fs::u8path(folder) / fs::u8path(name)).u8string();
}

// "Cat" in a body of its own, under the name, as a standard text.
Bytes cat_text(const std::string& name)
{
    return bytes_of("begin 644 " + name + "\n#0V%T\n`\nend\n");
}

using Decode = ScratchDirectory;

TEST_F(Decode, WritesTheFileAUutoolTextCarriesUnderItsName)
{
    write_file(at("PIC.TXT"), read_file(Examples / "sample.txt"));
    const RunResult result = run({"-d", "PIC.TXT"});
    EXPECT_EQ(result.status, 0) << text_of(result.errors);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(".\r\n"))));
    EXPECT_TRUE(result.errors.empty()) << text_of(result.errors);
    EXPECT_EQ(hex(read_file(at("sample.bin"))), hex(read_file(Examples / "sample.bin")));
    EXPECT_EQ(hex(read_file(at("PIC.TXT"))), hex(read_file(Examples / "sample.txt")));
    EXPECT_EQ(entries(), (std::set<std::string>{"PIC.TXT", "sample.bin"}));
}

TEST_F(Decode, WritesTheNamedOutputAndTheLongOptionAlike)
{
    write_file(at("PIC.TXT"), read_file(Examples / "sample.txt"));
    EXPECT_EQ(run({"--decode", "PIC.TXT", "pic.jpg"}).status, 0);
    EXPECT_EQ(hex(read_file(at("pic.jpg"))), hex(read_file(Examples / "sample.bin")));
    EXPECT_EQ(entries(), (std::set<std::string>{"PIC.TXT", "pic.jpg"}));
}

// In the input's folder, not the run's.
TEST_F(Decode, PutsTheFileBesideTheInput)
{
    fs::create_directories(at("mail"));
    write_file(at("mail") / "PIC.TXT", cat_text("cat.txt"));
    EXPECT_EQ(run({"-qd", "mail/PIC.TXT"}).status, 0);
    EXPECT_EQ(text_of(read_file(at("mail") / "cat.txt")), "Cat");
    EXPECT_EQ(entries(), (std::set<std::string>{"mail", inside("mail", "PIC.TXT"), inside("mail", "cat.txt")}));
}

TEST_F(Decode, EachBodyToItsOwnFile)
{
    write_file(at("TWO.TXT"), joined({bytes_of("From: a friend\n\n"), cat_text("a.txt"), bytes_of("\n-- \n"),
                                      bytes_of("begin 600 b.txt\r\n!0@``\r\n`\r\nend\r\n")}));
    EXPECT_EQ(run({"-d", "TWO.TXT"}).status, 0);
    EXPECT_EQ(text_of(read_file(at("a.txt"))), "Cat");
    EXPECT_EQ(text_of(read_file(at("b.txt"))), "B");
}

// OUTPUT takes one body: the second is refused, naming both.
TEST_F(Decode, SecondBodyWithOutputNamedIsRefused)
{
    write_file(at("TWO.TXT"), joined({cat_text("a.txt"), cat_text("b.txt")}));
    const RunResult result = run({"-d", "TWO.TXT", "out.bin"});
    EXPECT_EQ(result.status, 87);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then("Runtime error 087 at 0001:0002.\r\n"))));
    EXPECT_EQ(text_of(result.errors), "quorvel: TWO.TXT: line 5: a second body, \"b.txt\", after \"a.txt\": OUTPUT "
                                      "takes one; leave it out to decode each under its own name\n");
    EXPECT_EQ(text_of(read_file(at("out.bin"))), "Cat");
    EXPECT_EQ(entries(), (std::set<std::string>{"TWO.TXT", "out.bin"}));
}

// The clashes are told in the order the files were named, whatever the
// order of the files' identities: TWO.TXT is made before its folder, so its
// identity comes before the folder's, by which a missing a.txt is known.
TEST_F(Decode, BatchClashesAreToldInTheOrderOfTheNames)
{
    write_file(at("TWO.TXT"), cat_text("c.txt"));
    fs::create_directory(at("d"));
    fs::rename(at("TWO.TXT"), at("d/TWO.TXT"));
    write_file(at("d/ONE.TXT"), cat_text("a.txt"));
    write_file(at("d/THREE.TXT"), cat_text("a.txt"));
    write_file(at("d/FOUR.TXT"), cat_text("TWO.TXT"));
    const RunResult result = run({"-d", "--each", "d/ONE.TXT", "d/TWO.TXT", "d/THREE.TXT", "d/FOUR.TXT"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(text_of(result.errors), "quorvel: d/THREE.TXT: would make d/a.txt, the output of d/ONE.TXT\n"
                                      "quorvel: d/FOUR.TXT: its output would replace d/TWO.TXT, another input\n");
}

// A batch: each file's bodies under their own names, in order.
TEST_F(Decode, EachFileOfABatch)
{
    write_file(at("ONE.TXT"), joined({cat_text("a.txt"), bytes_of("begin 600 b.txt\n!0@``\n`\nend\n")}));
    write_file(at("TWO.TXT"), cat_text("c.txt"));
    write_file(at("list"), bytes_of("TWO.TXT\n"));
    const RunResult result = run({"-d", "--each", "ONE.TXT", "--files-from", "list"});
    EXPECT_EQ(result.status, 0) << text_of(result.errors);
    EXPECT_EQ(hex(result.console), hex(bytes_of(Banner + "ONE.TXT: \r\nTWO.TXT: \r\n")));
    EXPECT_EQ(text_of(read_file(at("a.txt"))), "Cat");
    EXPECT_EQ(text_of(read_file(at("b.txt"))), "B");
    EXPECT_EQ(text_of(read_file(at("c.txt"))), "Cat");
    EXPECT_EQ(entries(), (std::set<std::string>{"ONE.TXT", "TWO.TXT", "list", "a.txt", "b.txt", "c.txt"}));
}

// Two bodies that would make one file, or a body's file that is another
// input: the batch is refused before its first file, naming both.
TEST_F(Decode, BatchClashIsRefusedBeforeTheFirstFile)
{
    write_file(at("ONE.TXT"), cat_text("a.txt"));
    write_file(at("TWO.TXT"), cat_text("c.txt"));
    write_file(at("THREE.TXT"), cat_text("a.txt"));
    write_file(at("FOUR.TXT"), cat_text("TWO.TXT"));
    const RunResult result = run({"-d", "--each", "ONE.TXT", "TWO.TXT", "THREE.TXT", "FOUR.TXT"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console), hex(bytes_of(Banner)));
    EXPECT_EQ(text_of(result.errors), "quorvel: THREE.TXT: would make a.txt, the output of ONE.TXT\n"
                                      "quorvel: FOUR.TXT: its output would replace TWO.TXT, another input\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"ONE.TXT", "TWO.TXT", "THREE.TXT", "FOUR.TXT"}));
}

// A damaged text is told, and the batch goes on; its status is the failure's.
TEST_F(Decode, BatchGoesOnAfterADamagedText)
{
    write_file(at("ONE.TXT"), cat_text("a.txt"));
    write_file(at("BAD.TXT"), bytes_of("no text here\n"));
    write_file(at("TWO.TXT"), cat_text("c.txt"));
    const RunResult result = run({"-d", "--each", "ONE.TXT", "BAD.TXT", "TWO.TXT"});
    EXPECT_EQ(result.status, 13);
    EXPECT_EQ(hex(result.console),
              hex(bytes_of(Banner + "ONE.TXT: \r\nBAD.TXT: Runtime error 013 at 0002:0001.\r\nTWO.TXT: \r\n")));
    EXPECT_EQ(text_of(result.errors), "quorvel: BAD.TXT: no \"begin\" line: not a uuencoded text\n");
    EXPECT_EQ(text_of(read_file(at("a.txt"))), "Cat");
    EXPECT_EQ(text_of(read_file(at("c.txt"))), "Cat");
}

struct RefusedName {
    const char* name;
    std::string begin_name;
    // As standard error quotes it.
    std::string told;
};

class DecodeRefusesName : public ScratchDirectory, public ::testing::WithParamInterface<RefusedName> {};

// Nothing is made anywhere, and the line says how to go on.
TEST_P(DecodeRefusesName, AndSaysToNameTheOutput)
{
    fs::create_directories(at("in"));
    write_file(at("in") / "PIC.TXT", cat_text(GetParam().begin_name));
    const RunResult result = run({"-d", "in/PIC.TXT"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then("Runtime error 005 at 0001:0002.\r\n"))));
    EXPECT_EQ(text_of(result.errors), "quorvel: in/PIC.TXT: its begin line names \"" + GetParam().told +
                                          "\"; name the output: quorvel -d in/PIC.TXT OUTPUT\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"in", inside("in", "PIC.TXT")}));
    // Named, the same text decodes.
    EXPECT_EQ(run({"-d", "in/PIC.TXT", "cat.txt"}).status, 0);
    EXPECT_EQ(text_of(read_file(at("cat.txt"))), "Cat");
}

std::vector<RefusedName> refused_names()
{
    std::vector<RefusedName> names = {
        {"Parent", "../x", "../x"},  {"Absolute", "/tmp/x", "/tmp/x"},
        {"Folder", "in/x", "in/x"},  {"DotDot", "..", ".."},
        {"Empty", "", ""},           {"Escape", "\x1b]0;x\x07", "\\033]0;x\\007"},
        {"Quote", "a\"/b", "a\"/b"}, {"NoUtf8", "a/\xff", "a/\\xff"},
    };
#if defined(_WIN32)
    names.insert(names.end(), {{"Backslash", "..\\x", "..\\x"},
                               {"Device", "nul.txt", "nul.txt"},
                               {"Drive", "C:x", "C:x"},
                               {"TrailingDot", "x.", "x."}});
#endif
    return names;
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeRefusesName, ::testing::ValuesIn(refused_names()), CaseName());

// The damage, where it is, and no file left that looks whole.
TEST_F(Decode, DamagedTextIsInvalidDataAndItsFileRemoved)
{
    // UUTool's alphabet, zero written as a grave accent.
    const std::string data = "a`a`a`a`a`a`a`a`a`a`a`a`a`a`a`a`a`a`a`a`a`a`a`a`a`a`a`a`a`a`";
    Bytes text = bytes_of("begin 644 pic.jpg\r");
    for (int line = 2; line < 1204; ++line) {
        text = joined({text, bytes_of("M" + data + "\r")});
    }
    text = joined({text, bytes_of("M" + data.substr(0, 39) + "\r`\rend\r")});
    write_file(at("PIC.TXT"), text);
    const RunResult result = run({"-d", "PIC.TXT"});
    EXPECT_EQ(result.status, 13);
    EXPECT_EQ(hex(result.console),
              hex(bytes_of(banner_then(std::string(1202 / 16, '.') + "Runtime error 013 at 0002:0001.\r\n"))));
    EXPECT_EQ(text_of(result.errors),
              "quorvel: PIC.TXT: line 1,204: a data line holds 40 of the 61 characters its length asks\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"PIC.TXT"}));
}

struct DamagedText {
    const char* name;
    const char* text;
    const char* told;
};

class DecodeFindsDamage : public ScratchDirectory, public ::testing::WithParamInterface<DamagedText> {};

TEST_P(DecodeFindsDamage, AndTellsIt)
{
    write_file(at("PIC.TXT"), bytes_of(GetParam().text));
    const RunResult result = run({"-d", "PIC.TXT", "out.bin"});
    EXPECT_EQ(result.status, 13);
    EXPECT_EQ(text_of(result.errors), std::string("quorvel: PIC.TXT: ") + GetParam().told + "\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"PIC.TXT"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeFindsDamage,
    ::testing::Values(DamagedText{"NoBegin", "hello\n", "no \"begin\" line: not a uuencoded text"},
                      DamagedText{"LetterInData", "begin 644 a\n#0v%T\n`\nend\n",
                                  "line 2: character 3 of a data line is outside the uuencode alphabet"},
                      DamagedText{"NoTerminator", "begin 644 a\n#0V%T\nend\n",
                                  "line 3: \"end\" comes before the line that ends the body's data"},
                      DamagedText{"NoEnd", "begin 644 a\n#0V%T\n`\n",
                                  "the text ends inside a body, before its last "
                                  "data line and \"end\""},
                      DamagedText{"SomethingElseForEnd", "begin 644 a\n#0V%T\n`\nthe end\n",
                                  "line 4: the body's data ends, but \"end\" does not follow"}),
    CaseName());

// As gzip -d refuses, whether the name came from the text or from OUTPUT; an
// empty file is no file to lose.
TEST_F(Decode, NeverReplacesAFileThatHoldsBytes)
{
    write_file(at("PIC.TXT"), cat_text("cat.txt"));
    write_file(at("cat.txt"), bytes_of("mine"));
    write_file(at("out.bin"), bytes_of("mine too"));
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"-d", "PIC.TXT"}, {"-d", "PIC.TXT", "out.bin"}}) {
        const RunResult result = run(arguments);
        EXPECT_EQ(result.status, 5);
        const std::string file = arguments.size() == 3 ? "out.bin" : "cat.txt";
        EXPECT_EQ(text_of(result.errors),
                  "quorvel: " + file + ", the output of PIC.TXT: exists and is not empty; -f replaces it\n");
    }
    EXPECT_EQ(text_of(read_file(at("cat.txt"))), "mine");
    EXPECT_EQ(text_of(read_file(at("out.bin"))), "mine too");
    write_file(at("empty.bin"), {});
    EXPECT_EQ(run({"-d", "PIC.TXT", "empty.bin"}).status, 0);
    EXPECT_EQ(text_of(read_file(at("empty.bin"))), "Cat");
    // -f says so: the file is emptied and written.
    write_file(at("cat.txt"), bytes_of("mine, longer than a cat"));
    EXPECT_EQ(run({"-fd", "PIC.TXT"}).status, 0);
    EXPECT_EQ(text_of(read_file(at("cat.txt"))), "Cat");
}

// A text whose begin line names the text itself.
TEST_F(Decode, NeverWritesTheInput)
{
    write_file(at("cat.txt"), cat_text("cat.txt"));
    const RunResult result = run({"-d", "cat.txt"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(WouldOverwriteInput))));
    EXPECT_EQ(hex(read_file(at("cat.txt"))), hex(cat_text("cat.txt")));
    EXPECT_EQ(run({"-d", "cat.txt", "./cat.txt"}).status, 5);
    EXPECT_EQ(hex(read_file(at("cat.txt"))), hex(cat_text("cat.txt")));
}

// With -f, a text of two bodies of one name, decoded alone, never has its
// second body replace the first one's file, whether the first made it or
// replaced a file that was there; bodies of their own names are decoded.
TEST_F(Decode, ForcedSecondBodyOfOneNameNeverReplacesTheFirstsFile)
{
    write_file(at("TWO.TXT"), bytes_of("begin 644 a.txt\n#0V%T\n`\nend\nbegin 644 a.txt\n#1&]G\n`\nend\n"));
    const RunResult made = run({"-fd", "TWO.TXT"});
    EXPECT_EQ(made.status, 5);
    EXPECT_EQ(hex(made.console), hex(bytes_of(Banner + "\nRuntime error 005 at 0001:0002.\r\n")));
    EXPECT_EQ(text_of(made.errors),
              "quorvel: a.txt, the output of TWO.TXT: is a file an earlier file of this run wrote; not replaced\n");
    EXPECT_EQ(text_of(read_file(at("a.txt"))), "Cat") << "the first body's new file was replaced";

    write_file(at("a.txt"), bytes_of("old"));
    const RunResult replaced = run({"-qfd", "TWO.TXT"});
    EXPECT_EQ(replaced.status, 5);
    EXPECT_EQ(text_of(read_file(at("a.txt"))), "Cat") << "the first body's replaced file was replaced again";

    write_file(at("OWN.TXT"), bytes_of("begin 644 c.txt\n#0V%T\n`\nend\nbegin 644 d.txt\n#1&]G\n`\nend\n"));
    for (int run_number = 0; run_number < 2; ++run_number) {
        const RunResult own = run({"-qfd", "OWN.TXT"});
        EXPECT_EQ(own.status, 0) << text_of(own.errors);
        EXPECT_EQ(text_of(read_file(at("c.txt"))), "Cat");
        EXPECT_EQ(text_of(read_file(at("d.txt"))), "Dog");
    }
}

#if !defined(_WIN32)
// The POSIX shell's redirections; cmd's are in the Windows guide's examples.
// A decoding batch under -f, where a later body's name is a link that leads
// nowhere when the batch compares its files, to the name of an earlier
// body's file: once that file is made, the link leads to it, and the later
// body must not replace it.
TEST_F(Decode, BatchNeverReplacesAnEarlierBodysFileThroughALinkThatLedNowhere)
{
    write_file(at("ONE.TXT"), cat_text("a.txt"));
    write_file(at("TWO.TXT"), bytes_of("begin 600 b.txt\n!0@``\n`\nend\n"));
    fs::create_symlink("a.txt", at("b.txt"));
    const RunResult result = run({"-fd", "--each", "ONE.TXT", "TWO.TXT"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console), hex(bytes_of(Banner + "ONE.TXT: \r\nTWO.TXT: Runtime error 005 at 0001:0002.\r\n")));
    EXPECT_EQ(text_of(result.errors),
              "quorvel: b.txt, the output of TWO.TXT: is a file an earlier file of this run wrote; not replaced\n");
    EXPECT_EQ(text_of(read_file(at("a.txt"))), "Cat") << "the first body's file was replaced";
    EXPECT_TRUE(fs::is_symlink(at("b.txt")));
}

TEST_F(Decode, StandardInputToStandardOutput)
{
    write_file(at("PIC.TXT"), read_file(Examples / "sample.txt"));
    const ShellResult piped = shell(directory_, "quorvel -d - < PIC.TXT > out.bin");
    EXPECT_EQ(piped.status, 0) << text_of(piped.errors);
    EXPECT_EQ(hex(read_file(at("out.bin"))), hex(read_file(Examples / "sample.bin")));
    const ShellResult to_output = shell(directory_, "quorvel -d PIC.TXT - > out2.bin");
    EXPECT_EQ(to_output.status, 0) << text_of(to_output.errors);
    EXPECT_EQ(hex(read_file(at("out2.bin"))), hex(read_file(Examples / "sample.bin")));
    const ShellResult named = shell(directory_, "quorvel -qd - pic.jpg < PIC.TXT");
    EXPECT_EQ(named.status, 0) << text_of(named.errors);
    EXPECT_EQ(hex(read_file(at("pic.jpg"))), hex(read_file(Examples / "sample.bin")));
    EXPECT_EQ(entries(), (std::set<std::string>{"PIC.TXT", "out.bin", "out2.bin", "pic.jpg"}));
}

// The begin line's bits, less set-user-ID, set-group-ID and sticky, less the
// umask.
TEST_F(Decode, ModeIsTheBeginLinesLessTheSpecialBitsAndTheMask)
{
    write_file(at("PIC.TXT"), bytes_of("begin 7777 run.sh\n#0V%T\n`\nend\nbegin 640 notes\n`\nend\n"));
    const ShellResult result = shell(directory_, "umask 022; quorvel -qd PIC.TXT");
    ASSERT_EQ(result.status, 0) << text_of(result.errors);
    struct stat status {};
    ASSERT_EQ(::stat(at("run.sh").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755U);
    ASSERT_EQ(::stat(at("notes").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640U);
}

// A text read from a pipe has no permissions of a file to pass on, but its
// begin line has: a private file stays private.
TEST_F(Decode, ModeFromATextOnAPipeIsTheBeginLines)
{
    write_file(at("PIC.TXT"), bytes_of("begin 600 secret\n#0V%T\n`\nend\n"));
    const ShellResult result = shell(directory_, "umask 022; cat PIC.TXT | quorvel -qd - secret");
    ASSERT_EQ(result.status, 0) << text_of(result.errors);
    struct stat status {};
    ASSERT_EQ(::stat(at("secret").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600U);
    EXPECT_EQ(text_of(read_file(at("secret"))), "Cat");
}

// A file that cannot be written whole is removed, whether one thread or two
// write it: a short file would look like the whole one.
TEST_F(Decode, FileThatCannotBeWrittenWholeIsRemoved)
{
    // 450 bytes, and 450,000 that a second thread writes.
    for (const std::size_t lines : {std::size_t{10}, std::size_t{10000}}) {
        Bytes text = bytes_of("begin 644 big.bin\n");
        for (std::size_t line = 0; line < lines; ++line) {
            text = joined({text, bytes_of("M"), Bytes(60, '`'), bytes_of("\n")});
        }
        write_file(at("BIG.TXT"), joined({text, bytes_of("`\nend\n")}));
        RunOptions limited;
        limited.file_size_limit = 100;
        const RunResult result = run({"-qd", "BIG.TXT"}, limited);
        EXPECT_EQ(result.status, 101) << lines;
        EXPECT_EQ(entries(), (std::set<std::string>{"BIG.TXT"})) << lines;
    }
}

// In a folder everyone may write to, another user's link at the text's name
// would steer the decoded file onto any file they chose.
TEST_F(Decode, NeverThroughAnotherUsersLinkInASharedFolder)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a link to another user takes root";
    }
    fs::create_directory(at("shared"));
    ASSERT_EQ(::chmod(at("shared").c_str(), 01777), 0);
    write_file(at("precious"), bytes_of("root's own"));
    write_file(at("shared") / "PIC.TXT", cat_text("cat.txt"));
    fs::create_symlink("../precious", at("shared") / "cat.txt");
    ASSERT_EQ(::lchown((at("shared") / "cat.txt").c_str(), NobodyId, NobodyId), 0);
    const RunResult result = run({"-d", "shared/PIC.TXT"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(text_of(result.errors), "quorvel: shared/cat.txt, the output of shared/PIC.TXT: another user's link "
                                      "or file in a shared folder\n");
    EXPECT_EQ(text_of(read_file(at("precious"))), "root's own");
}

// A file that another run or program holds locked is not written meanwhile.
TEST_F(Decode, NeverIntoALockedFile)
{
    write_file(at("PIC.TXT"), cat_text("cat.txt"));
    write_file(at("cat.txt"), {});
    const int held = ::open(at("cat.txt").c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_SETLK, &lock), 0);
    const RunResult result = run({"-d", "PIC.TXT"});
    ::close(held);
    EXPECT_EQ(result.status, 32);
    EXPECT_EQ(read_file(at("cat.txt")), Bytes{});
}

// A link to nothing in the name's place would make a file wherever it points.
TEST_F(Decode, NeverThroughALinkToNothing)
{
    write_file(at("PIC.TXT"), cat_text("cat.txt"));
    fs::create_symlink(at("elsewhere"), at("cat.txt"));
    const RunResult result = run({"-d", "PIC.TXT"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(text_of(result.errors), "quorvel: cat.txt, the output of PIC.TXT: a symbolic link to nothing\n");
    EXPECT_FALSE(fs::exists(at("elsewhere")));
}

// A stream's own name, as /dev/stdin is, names no file of its folder: a
// name from its text would make an entry among the system's devices.  Here
// the name is a link in the test's folder to /dev/fd/0, so that no run, old
// or new, makes anything in /dev.  The output must then be named.  A link to
// a text in another folder of the same volume is a file there, as before.
TEST_F(Decode, TextThatIsNoFileOfItsFolderNeedsTheOutputNamed)
{
    write_file(at("PIC.TXT"), read_file(Examples / "sample.txt"));
    fs::create_symlink("/dev/fd/0", at("stdin"));
    const ShellResult piped = shell(directory_, "cat PIC.TXT | quorvel -qd stdin");
    EXPECT_EQ(piped.status, 5);
    EXPECT_EQ(text_of(piped.errors), "quorvel: stdin: is a pipe, a device or a file elsewhere, not a file of its "
                                     "folder; name the output: quorvel -d stdin OUTPUT\n");
    EXPECT_FALSE(fs::exists(at("sample.bin")));
    const ShellResult named = shell(directory_, "cat PIC.TXT | quorvel -qd stdin pic.jpg");
    EXPECT_EQ(named.status, 0) << text_of(named.errors);
    EXPECT_EQ(hex(read_file(at("pic.jpg"))), hex(read_file(Examples / "sample.bin")));
    fs::create_directory(at("mail"));
    fs::rename(at("PIC.TXT"), at("mail") / "PIC.TXT");
    fs::create_symlink("mail/PIC.TXT", at("pic"));
    const RunResult linked = run({"-qd", "pic"});
    EXPECT_EQ(linked.status, 0) << text_of(linked.errors);
    EXPECT_EQ(hex(read_file(at("sample.bin"))), hex(read_file(Examples / "sample.bin")));
}

// Ctrl-C while the text still comes: the file begun is removed, not left
// looking whole.
TEST_F(Decode, InterruptRemovesTheFileBegun)
{
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    const StartedRun started = start({"-d", "fifo"});
    const int writer = ::open(at("fifo").c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    // The begin line is taken once the line after it is known, and that line
    // once the bytes after it are.
    const std::string begun = "begin 644 cat.txt\n#0V%T\n#0";
    ASSERT_EQ(::write(writer, begun.data(), begun.size()), static_cast<ssize_t>(begun.size()));
    for (int wait = 0; wait < 500 && !fs::exists(at("cat.txt")); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(at("cat.txt")));
    ::kill(started.pid, SIGINT);
    const RunResult result = finish_program(started);
    ::close(writer);
    EXPECT_FALSE(result.exited) << "exited with status " << result.status;
    EXPECT_EQ(result.status, SIGINT);
    EXPECT_FALSE(fs::exists(at("cat.txt"))) << "the file begun was left";
}

// What a FIFO's writer wrote, once it is done: it writes the text as soon as
// a reader has the FIFO open, as "cat sample.txt > p.txt &" does.
class FifoWriter {
public:
    FifoWriter(const fs::path& fifo, Bytes text) : fifo_(fifo), thread_([this, text = std::move(text)] { write(text); })
    {
    }
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;
    FifoWriter(FifoWriter&&) = delete;
    FifoWriter& operator=(FifoWriter&&) = delete;
    // The writer may still wait for a reader: this one lets it write and end,
    // and takes what it wrote that nobody read.
    ~FifoWriter() { (void)finish(); }
    Bytes finish()
    {
        Bytes left;
        if (!thread_.joinable()) {
            return left;
        }
        const int reader = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
        thread_.join();
        left = read_all_of(reader);
        ::close(reader);
        return left;
    }

private:
    void write(const Bytes& text)
    {
        // Its reader gone, a write fails rather than ending the tests.
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        const int writer = ::open(fifo_.c_str(), O_WRONLY);
        if (writer >= 0) {
            (void)::write(writer, text.data(), text.size());
            ::close(writer);
        }
    }
    static Bytes read_all_of(int reader)
    {
        Bytes all;
        unsigned char block[4096];
        ssize_t got = 0;
        while (reader >= 0 && (got = ::read(reader, block, sizeof block)) > 0) {
            all.insert(all.end(), block, block + got);
        }
        return all;
    }

    fs::path fifo_;
    std::thread thread_;
};

// A batch reads each text for its bodies' names before its first file, and
// then again to decode it.  A FIFO's text would be spent by the first read,
// and the second open would wait for ever for a writer: the FIFO is refused
// unopened, its text left for its reader, and the batch goes on.  A run that
// has not ended within a minute is killed, and fails.
TEST_F(Decode, BatchRefusesAFifoItWouldReadTwiceAndGoesOn)
{
    ASSERT_EQ(::mkfifo(at("p.txt").c_str(), 0600), 0);
    FifoWriter writer(at("p.txt"), read_file(Examples / "sample.txt"));
    write_file(at("ONE.TXT"), cat_text("a.txt"));
    const std::optional<RunResult> result = finish_within_a_minute(start({"-d", "--each", "p.txt", "ONE.TXT"}));
    ASSERT_TRUE(result.has_value()) << "the run never ended";
    EXPECT_EQ(result->status, 5);
    EXPECT_EQ(hex(result->console), hex(bytes_of(Banner + "p.txt: Runtime error 005 at 0001:0001.\r\nONE.TXT: \r\n")));
    EXPECT_EQ(text_of(result->errors),
              "quorvel: p.txt: is a pipe or device, which can be read only once, and a decoding batch reads each "
              "text twice, first for the names of its bodies; decode it on its own, without --each\n");
    EXPECT_EQ(text_of(read_file(at("a.txt"))), "Cat");
    EXPECT_EQ(hex(writer.finish()), hex(read_file(Examples / "sample.txt"))) << "the FIFO's text was taken";
    EXPECT_EQ(entries(), (std::set<std::string>{"p.txt", "ONE.TXT", "a.txt"}));
}

// Alone, the FIFO is read once, and decoded.
TEST_F(Decode, FifoAloneIsDecoded)
{
    ASSERT_EQ(::mkfifo(at("p.txt").c_str(), 0600), 0);
    FifoWriter writer(at("p.txt"), read_file(Examples / "sample.txt"));
    const std::optional<RunResult> result = finish_within_a_minute(start({"-d", "p.txt"}));
    ASSERT_TRUE(result.has_value()) << "the run never ended";
    EXPECT_EQ(result->status, 0) << text_of(result->errors);
    EXPECT_EQ(hex(read_file(at("sample.bin"))), hex(read_file(Examples / "sample.bin")));
}
#endif

}  // namespace
}  // namespace quorvel::testing
