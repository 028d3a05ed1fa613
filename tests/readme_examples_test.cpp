// Every example command in the README's Command line section, run as written
// against the real program, does what the README says.  An example without a
// case here, or a case whose example is gone, fails too, so the two cannot
// drift apart.
#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/scratch_directory.h"
#include "support/shell_run.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace quorvel::testing {
namespace {

const fs::path Examples = QUORVEL_EXAMPLES;

// The "$ " lines of the README's Command line section, without the prompt and
// the comment after them.
std::vector<std::string> readme_examples()
{
    const Bytes readme = read_file(QUORVEL_README);
    const std::string text(readme.begin(), readme.end());
    const std::size_t start = text.find("\n## Command line\n");
    const std::size_t end = text.find("\n## ", start + 1);
    const std::string section = text.substr(start, end - start);
    const std::regex example(R"(\n    \$ (.*?)(?:\s{2,}# [^\n]*)?(?=\n))");
    std::vector<std::string> commands;
    for (auto match = std::sregex_iterator(section.begin(), section.end(), example); match != std::sregex_iterator();
         ++match) {
        commands.push_back((*match)[1]);
    }
    return commands;
}

struct ExampleCase {
    // The files made before the run: each name gets the sample UUTool text.
    std::vector<std::string> inputs;
    int status;
    // The files that must then hold exactly the sample's conversion.
    std::vector<std::string> outputs;
    // The console, or "" where it is the banner, its LF and whatever follows.
    std::string console;
    // Nothing at all on the console.
    bool silent = false;
};

const std::map<std::string, ExampleCase>& cases()
{
    static const std::map<std::string, ExampleCase> all = {
        {"quorvel PIC.HQX", {{"PIC.HQX"}, 0, {"PIC.uue"}, ""}},
        {"quorvel PIC.A.B", {{"PIC.A.B"}, 0, {"PIC.uue"}, ""}},
        {"quorvel PLAIN", {{"PLAIN"}, 0, {"PLAIN.uue"}, ""}},
        {"quorvel a.b/pic.hqx", {{"a.b/pic.hqx"}, 0, {"a.b/pic.uue"}, ""}},
        {"quorvel .profile", {{".profile"}, 0, {".profile.uue"}, ""}},
        {"quorvel PIC.HQX OUT", {{"PIC.HQX"}, 0, {"OUT"}, ""}},
        {"quorvel PIC.uue", {{"PIC.uue"}, 5, {}, banner_then(WouldOverwriteInput)}},
        {"quorvel -q PIC.HQX", {{"PIC.HQX"}, 0, {"PIC.uue"}, "", true}},
        {"quorvel -qk PIC.HQX", {{"PIC.HQX"}, 0, {"PIC.uue"}, "", true}},
        {"quorvel -- -q.TXT", {{"-q.TXT"}, 0, {"-q.uue"}, ""}},
        {"quorvel --frob PIC.HQX", {{"PIC.HQX"}, 87, {}, ""}},
        {"quorvel - < PIC.HQX > pic.uue", {{"PIC.HQX"}, 0, {"pic.uue"}, "", true}},
        {"cat PIC.HQX | quorvel - pic.uue", {{"PIC.HQX"}, 0, {"pic.uue"}, ""}},
        {"quorvel PIC.HQX - >> PIC.HQX", {{"PIC.HQX"}, 5, {}, "", true}},
        {"ls *.TXT > list; quorvel --files-from list", {{"A.TXT", "B.TXT"}, 0, {"A.uue", "B.uue"}, ""}},
        {"find . -name '*.TXT' -print0 | quorvel --null --files-from -",
         {{"A.TXT", "sub/B.TXT"}, 0, {"A.uue", "sub/B.uue"}, ""}},
        {"quorvel --each *.TXT", {{"A.TXT", "B.TXT"}, 0, {"A.uue", "B.uue"}, ""}},
        {"quorvel --each report.v1.TXT report.v2.TXT", {{"report.v1.TXT", "report.v2.TXT"}, 5, {}, Banner}},
        {"quorvel s.txt t.txt u.txt", {{"s.txt", "t.txt", "u.txt"}, 87, {}, ""}},
        {"quorvel '/?'", {{}, 0, {}, Usage + Banner}},
        {"quorvel --version", {{}, 0, {}, Banner + Licence}},
        {"quorvel -V", {{}, 0, {}, Banner + Licence}},
        {"quorvel -h", {{}, 0, {}, Help}},
        {"quorvel ./--help", {{"--help"}, 0, {"--help.uue"}, ""}},
        {"cat PIC.HQX | quorvel /dev/stdin pic.uue", {{"PIC.HQX"}, 0, {"pic.uue"}, ""}},
        // B.uue is a folder: B.TXT fails with 5, and so does the loop.
        {"(for f in *.TXT; do quorvel \"$f\" || exit; done)", {{"A.TXT", "B.TXT", "B.uue/kept"}, 5, {"A.uue"}, ""}},
        {"find . -name '*.TXT' -print0 | xargs -0 -n 1 -P \"$(nproc)\" quorvel",
         {{"A.TXT", "sub/B.TXT"}, 0, {"A.uue", "sub/B.uue"}, ""}},
    };
    return all;
}

using ReadmeExamples = ScratchDirectory;

TEST_F(ReadmeExamples, EachHasACaseAndEachCaseAnExample)
{
    const std::vector<std::string> commands = readme_examples();
    ASSERT_FALSE(commands.empty()) << "no example found in the README's Command line section";
    for (const std::string& command : commands) {
        EXPECT_EQ(cases().count(command), 1U) << "README example without a case: " << command;
    }
    for (const auto& [command, expected] : cases()) {
        EXPECT_NE(std::find(commands.begin(), commands.end(), command), commands.end())
            << "case without a README example: " << command;
    }
}

TEST_F(ReadmeExamples, DoWhatTheReadmeSays)
{
    const Bytes sample = read_file(Examples / "sample.txt");
    const Bytes converted = read_file(Examples / "sample.uue");
    int run = 0;
    for (const auto& [command, expected] : cases()) {
        const fs::path folder = at("run" + std::to_string(++run));
        fs::create_directories(folder);
        for (const std::string& input : expected.inputs) {
            fs::create_directories((folder / input).parent_path());
            write_file(folder / input, sample);
        }
        const ShellResult result = shell(folder, command);
        EXPECT_EQ(result.status, expected.status) << command;
        if (!expected.console.empty() || expected.silent) {
            EXPECT_EQ(hex(result.console), hex(bytes_of(expected.console))) << command;
        }
        for (const std::string& output : expected.outputs) {
            EXPECT_EQ(hex(read_file(folder / output)), hex(converted)) << command << ": " << output;
        }
        for (const std::string& input : expected.inputs) {
            EXPECT_EQ(hex(read_file(folder / input)), hex(sample)) << command << " changed " << input;
        }
    }
}

// The worked example at the top of the README, byte for byte.
TEST_F(ReadmeExamples, TheWorkedExample)
{
    const Bytes uutool = bytes_of("begin 644 hello\rlrfuL;f\\LhdUAxRdj\r`\rend\r");
    EXPECT_EQ(hex(read_file(Examples / "hello.txt")), hex(uutool));
    write_file(at("hello.txt"), uutool);
    const ShellResult result = shell(directory_, "quorvel hello.txt");
    EXPECT_EQ(result.status, 0);
    const Bytes standard = bytes_of("begin 644 hello\r\n,2&5L;&\\L($UA8R$*\r\n`\r\nend\r\n");
    EXPECT_EQ(hex(read_file(at("hello.uue"))), hex(standard));
    EXPECT_EQ(hex(read_file(Examples / "hello.uue")), hex(standard));
}

}  // namespace
}  // namespace quorvel::testing
