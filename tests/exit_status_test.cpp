// The exit statuses are told in four places a user reads: the README's Exit
// status table, the manual's EXIT STATUS, the Windows guide's EXIT STATUS and
// --help (this system's: the Unix help here, Windows' under Wine).  Each must
// list every status of the program's own table, in its order, and no other:
// a status added to the table and missing from one of them fails here.  What
// each status's line says is compared, word for word, where --help is.
#include "common/exit_status.h"
#include "support/bytes.h"
#include "support/program_run.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace quorvel::testing {
namespace {

std::vector<int> statuses_of_the_table()
{
    std::vector<int> numbers;
    for (const ExitStatus& status : quorvel::ExitStatuses) {
        numbers.push_back(status.number);
    }
    return numbers;
}

const std::vector<int> EveryStatus = statuses_of_the_table();

std::string text_of(const Bytes& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// The part of a text from its heading to the next heading of that kind.
std::string section(const std::string& text, const std::string& heading, const std::string& next_heading)
{
    const std::size_t start = text.find(heading);
    if (start == std::string::npos) {
        return "";
    }
    const std::size_t end = text.find(next_heading, start + heading.size());
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The numbers that the lines of a list begin with, in their order.
std::vector<int> listed_numbers(const std::string& list, const std::regex& entry)
{
    std::vector<int> numbers;
    for (auto match = std::sregex_iterator(list.begin(), list.end(), entry); match != std::sregex_iterator(); ++match) {
        numbers.push_back(std::stoi((*match)[1]));
    }
    return numbers;
}

using ExitStatuses = ScratchDirectory;

// "| 101 | disk full: ..." rows; the table of locations after it has none.
TEST_F(ExitStatuses, ReadmeTableListsEveryStatus)
{
    const std::string readme = text_of(read_file(QUORVEL_README));
    const std::string statuses = section(readme, "\n## Exit status\n", "\n## ");
    EXPECT_EQ(listed_numbers(statuses, std::regex(R"(\n\| (\d+) \|)")), EveryStatus);
}

// ".TP" then ".B 101" for each status.
TEST_F(ExitStatuses, ManualListsEveryStatus)
{
    const std::string manual = text_of(read_file(QUORVEL_MANUAL));
    const std::string statuses = section(manual, "\n.SH EXIT STATUS\n", "\n.SH ");
    EXPECT_EQ(listed_numbers(statuses, std::regex(R"(\n\.TP\n\.B (\d+)\n)")), EveryStatus);
}

// "    101   the disk is full", the numbers right-aligned.
TEST_F(ExitStatuses, WindowsGuideListsEveryStatus)
{
    const std::string guide = text_of(read_file(QUORVEL_WINDOWS_GUIDE));
    const std::string statuses = section(guide, "\nEXIT STATUS\n", "\n\n\n");
    EXPECT_EQ(listed_numbers(statuses, std::regex(R"(\n +(\d+)   [a-z])")), EveryStatus);
}

// "  101  disk full", the numbers right-aligned, after the list's heading.
TEST_F(ExitStatuses, HelpListsEveryStatus)
{
    const RunResult result = run({"--help"});
    ASSERT_EQ(result.status, 0);
    const std::string statuses = section(text_of(result.console), "\nExit status", "\nEvery failure");
    EXPECT_EQ(listed_numbers(statuses, std::regex(R"(\n +(\d+)  [a-z])")), EveryStatus);
}

}  // namespace
}  // namespace quorvel::testing
