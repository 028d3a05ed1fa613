// Every example command of the Windows guide (doc/quorvel-windows.txt, the
// ZIP's quorvel.txt) and of the Windows --help, typed at cmd's prompt as
// written, or for the batch file's form run from a batch file, does what the
// text says.  An example without a case here, or a case whose example is
// gone, fails too, so the two cannot drift apart.  The PowerShell loop is left
// to the README's word: Wine has no PowerShell.
#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/scratch_directory.h"
#include "support/shell_run.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace quorvel::testing {
namespace {

const fs::path Examples = QUORVEL_EXAMPLES;

// The guide's commands: its lines indented by four spaces that start with
// "quorvel " or "for ", without what follows two spaces or more; the synopsis
// of its COMMAND LINE section excepted.
std::vector<std::string> guide_examples()
{
    const Bytes guide = read_file(QUORVEL_WINDOWS_GUIDE);
    std::string text(guide.begin(), guide.end());
    const std::size_t synopsis = text.find("\nCOMMAND LINE\n");
    const std::size_t after_synopsis = text.find("\n\n\n", synopsis);
    text.erase(synopsis, after_synopsis - synopsis);
    const std::regex example(R"(\n    ((?:quorvel|for) .*?)(?: {2,}[^\n]*)?(?=\n))");
    std::vector<std::string> commands;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), example); match != std::sregex_iterator();
         ++match) {
        commands.push_back((*match)[1]);
    }
    return commands;
}

struct ExampleCase {
    // The files made before the run, each holding the sample UUTool text.
    std::vector<std::string> inputs;
    int status;
    // The files that must then hold exactly the sample's conversion; the folder
    // holds nothing but these and the inputs, each input as it was.
    std::vector<std::string> outputs;
    // The console, or "" where it is not compared.
    std::string console;
    // Run from a batch file rather than typed at the prompt.
    bool in_batch_file = false;
    // Files made before the run with a text of their own (a list of names).
    std::map<std::string, std::string> texts = {};
    // The files that must then hold exactly the bytes the sample carries.
    std::vector<std::string> decoded = {};
};

const std::map<std::string, ExampleCase>& cases()
{
    static const std::map<std::string, ExampleCase> all = {
        {"quorvel PIC.TXT", {{"PIC.TXT"}, 0, {"PIC.uue"}, banner_then(".\r\n")}},
        {"quorvel PIC.A.B", {{"PIC.A.B"}, 0, {"PIC.uue"}, ""}},
        {"quorvel OLD.DIR\\PIC.HQX", {{"OLD.DIR\\PIC.HQX"}, 0, {"OLD.DIR\\PIC.uue"}, ""}},
        // The tests' folders are on drive C:, the current folder of its drive.
        {"quorvel C:PIC.HQX", {{"PIC.HQX"}, 0, {"PIC.uue"}, ""}},
        {"quorvel PIC.HQX OUT", {{"PIC.HQX"}, 0, {"OUT"}, ""}},
        {"quorvel PIC.uue", {{"PIC.uue"}, 5, {}, banner_then(WouldOverwriteInput)}},
        {"quorvel PIC.TXT NUL", {{"PIC.TXT"}, 0, {}, banner_then(".\r\n")}},
        {"quorvel --each *.TXT", {{"A.TXT", "B.TXT", "C.DOC"}, 0, {"A.uue", "B.uue"}, ""}},
        {"quorvel /?", {{}, 0, {}, Usage + Banner}},
        {"quorvel --version", {{}, 0, {}, Banner + Licence}},
        {"for %f in (*.TXT) do quorvel \"%f\"", {{"A.TXT", "B.TXT"}, 0, {"A.uue", "B.uue"}, ""}},
        {"for %%f in (*.TXT) do quorvel \"%%f\"", {{"A.TXT", "B.TXT"}, 0, {"A.uue", "B.uue"}, "", true}},
        {"quorvel IN.TXT OUT.uue >> IN.TXT", {{"IN.TXT"}, 0, {"OUT.uue"}, ""}},
        {"quorvel IN.TXT OUT.uue 2> OUT.uue", {{"IN.TXT"}, 0, {"OUT.uue"}, banner_then(".\r\n")}},
        {"quorvel -d PIC.TXT", {{"PIC.TXT"}, 0, {}, banner_then(".\r\n"), false, {}, {"sample.bin"}}},
        {"quorvel -d PIC.TXT pic.jpg", {{"PIC.TXT"}, 0, {}, banner_then(".\r\n"), false, {}, {"pic.jpg"}}},
    };
    return all;
}

// The examples of the Windows --help: its lines "  quorvel ...", without what
// follows two spaces or more.
std::vector<std::string> help_examples(const Bytes& help)
{
    const std::string text(help.begin(), help.end());
    const std::regex example(R"(\r\n  (quorvel .*?)(?: {2,}[^\r\n]*)?(?=\r\n))");
    std::vector<std::string> commands;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), example); match != std::sregex_iterator();
         ++match) {
        commands.push_back((*match)[1]);
    }
    return commands;
}

const std::map<std::string, ExampleCase>& help_cases()
{
    static const std::map<std::string, ExampleCase> all = {
        {"quorvel PIC.HQX", {{"PIC.HQX"}, 0, {"PIC.uue"}, banner_then(".\r\n")}},
        {"quorvel -qk PIC.HQX out.uue", {{"PIC.HQX"}, 0, {"out.uue"}, ""}},
        {"quorvel --each *.TXT", {{"A.TXT", "B.TXT", "C.DOC"}, 0, {"A.uue", "B.uue"}, ""}},
        {"quorvel PIC.TXT NUL", {{"PIC.TXT"}, 0, {}, banner_then(".\r\n")}},
        {"quorvel --files-from names.lst",
         {{"A.TXT", "B.TXT"},
          0,
          {"A.uue", "B.uue"},
          Banner + "A.TXT: .\r\nB.TXT: .\r\n",
          false,
          {{"names.lst", "A.TXT\r\nB.TXT\r\n"}}}},
        {"quorvel -- -q.TXT", {{"-q.TXT"}, 0, {"-q.uue"}, banner_then(".\r\n")}},
        {"quorvel -d PIC.TXT", {{"PIC.TXT"}, 0, {}, banner_then(".\r\n"), false, {}, {"sample.bin"}}},
        {"quorvel -d PIC.TXT pic.jpg", {{"PIC.TXT"}, 0, {}, banner_then(".\r\n"), false, {}, {"pic.jpg"}}},
    };
    return all;
}

constexpr char BatchFile[] = "example.bat";

// The program where cmd finds it: first on PATH, in a folder beside the
// examples' own, so that no pattern takes it.
class WindowsGuideExamples : public ScratchDirectory {
protected:
    void SetUp() override
    {
        ScratchDirectory::SetUp();
        const fs::path programs = at("programs");
        fs::create_directories(programs);
        fs::copy_file(fs::u8path(QUORVEL_BINARY), programs / "quorvel.exe");
        const DWORD length = GetEnvironmentVariableW(L"PATH", nullptr, 0);
        path_.resize(length);
        GetEnvironmentVariableW(L"PATH", path_.data(), length);
        path_.resize(length == 0 ? 0 : length - 1);
        SetEnvironmentVariableW(L"PATH", (programs.wstring() + L";" + path_).c_str());
    }

    void TearDown() override
    {
        SetEnvironmentVariableW(L"PATH", path_.c_str());
        ScratchDirectory::TearDown();
    }

    // Each case in a folder of its own, as written: the status, the console
    // where the case gives it, the outputs, and nothing else made or changed.
    void run_each(const std::map<std::string, ExampleCase>& all)
    {
        const Bytes sample = read_file(Examples / "sample.txt");
        const Bytes converted = read_file(Examples / "sample.uue");
        const Bytes carried = read_file(Examples / "sample.bin");
        for (const auto& [command, expected] : all) {
            const fs::path folder = at("run" + std::to_string(++runs_));
            fs::create_directories(folder);
            std::set<std::string> made;
            for (const std::string& input : expected.inputs) {
                fs::create_directories((folder / fs::u8path(input)).parent_path());
                write_file(folder / fs::u8path(input), sample);
                made.insert(fs::u8path(input).u8string());
            }
            for (const auto& [name, text] : expected.texts) {
                write_file(folder / fs::u8path(name), bytes_of(text));
                made.insert(name);
            }
            std::string typed = command;
            if (expected.in_batch_file) {
                write_file(folder / BatchFile, bytes_of("@" + command + "\r\n"));
                made.insert(BatchFile);
                typed = BatchFile;
            }
            const ShellResult result = shell(folder, typed);
            EXPECT_EQ(result.status, expected.status) << command;
            if (!expected.console.empty()) {
                EXPECT_EQ(hex(result.console), hex(bytes_of(expected.console))) << command;
            }
            for (const std::string& output : expected.outputs) {
                EXPECT_EQ(hex(read_file(folder / fs::u8path(output))), hex(converted)) << command << ": " << output;
                made.insert(output);
            }
            for (const std::string& decoded : expected.decoded) {
                EXPECT_EQ(hex(read_file(folder / fs::u8path(decoded))), hex(carried)) << command << ": " << decoded;
                made.insert(decoded);
            }
            for (const std::string& input : expected.inputs) {
                EXPECT_EQ(hex(read_file(folder / fs::u8path(input))), hex(sample)) << command << " changed " << input;
            }
            std::set<std::string> found;
            for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                if (!entry.is_directory()) {
                    found.insert(fs::relative(entry.path(), folder).u8string());
                }
            }
            EXPECT_EQ(found, made) << command;
        }
    }

    std::wstring path_;
    int runs_ = 0;
};

TEST_F(WindowsGuideExamples, EachHasACaseAndEachCaseAnExample)
{
    const std::vector<std::string> commands = guide_examples();
    ASSERT_FALSE(commands.empty()) << "no example found in the guide";
    for (const std::string& command : commands) {
        EXPECT_EQ(cases().count(command), 1U) << "guide example without a case: " << command;
    }
    for (const auto& [command, expected] : cases()) {
        EXPECT_NE(std::find(commands.begin(), commands.end(), command), commands.end())
            << "case without a guide example: " << command;
    }
}

TEST_F(WindowsGuideExamples, DoWhatTheGuideSays)
{
    ASSERT_EQ(directory_.u8string().substr(0, 2), "C:") << "the example of drive C: needs the tests' folder there";
    run_each(cases());
}

// The same for the examples that --help shows, typed at cmd's prompt.
TEST_F(WindowsGuideExamples, HelpsExamplesDoWhatTheHelpSays)
{
    const RunResult help = run({"--help"});
    ASSERT_EQ(help.status, 0);
    const std::vector<std::string> commands = help_examples(help.console);
    ASSERT_FALSE(commands.empty()) << "no example found in the help";
    for (const std::string& command : commands) {
        EXPECT_EQ(help_cases().count(command), 1U) << "help example without a case: " << command;
    }
    for (const auto& [command, expected] : help_cases()) {
        EXPECT_NE(std::find(commands.begin(), commands.end(), command), commands.end())
            << "case without a help example: " << command;
    }
    run_each(help_cases());
}

}  // namespace
}  // namespace quorvel::testing
