/*
 * Checks the text shown to a user when a file operation fails, in two independent groups. The
 * first turns an error number and a failure site into a whole report line and compares it exactly,
 * then checks that no two listed sites give the same line. The second runs a table of system
 * messages through an in-place rewrite and compares the result.
 */
#include "common/failure_report.h"
#include "driver/error_line.h"
#include "support/bytes.h"

#include <gtest/gtest.h>
#include <string>

namespace quorvel::testing {
namespace {

std::string report_text(int error_number, FailureSite site)
{
    // The length is passed explicitly, so the bytes need no terminator and the closing CR LF is
    // compared too: the expected lines below are 33 characters each.
    const FailureReport report = format_failure_report(error_number, site);
    return std::string(reinterpret_cast<const char*>(report.bytes), FailureReportLength);
}

TEST(FailureReport, ShowsNumberWithLeadingZerosAndLocation)
{
    EXPECT_EQ(report_text(2, FailureSite::OpenInput), "Runtime error 002 at 0001:0001.\r\n");
    EXPECT_EQ(report_text(101, FailureSite::WriteOutput), "Runtime error 101 at 0001:0003.\r\n");
    EXPECT_EQ(report_text(162, FailureSite::ReadInput), "Runtime error 162 at 0002:0001.\r\n");
}

TEST(FailureReport, EverySiteHasItsOwnLocation)
{
    // Listed by hand: a new site is covered only once it is added here.
    const FailureSite sites[] = {FailureSite::OpenInput,  FailureSite::CreateOutput, FailureSite::WriteOutput,
                                 FailureSite::CloseInput, FailureSite::CloseOutput,  FailureSite::ReadInput};
    for (FailureSite site : sites) {
        for (FailureSite other : sites) {
            if (site != other) {
                // The number stays 5 on both sides, so only the location can make the texts
                // differ.
                EXPECT_NE(report_text(5, site), report_text(5, other));
            }
        }
    }
}

// The system's words after "NAME: ": Windows' sentence in lower case, as the
// program's own words are, but for a word in capitals; a Unix tool's as
// strerror gives them.
struct AfterNameCase {
    const char* name;
    platform::UserWays ways;
    const char* words;
    const char* fitted;
};

class SystemWordsAfterName : public ::testing::TestWithParam<AfterNameCase> {};

TEST_P(SystemWordsAfterName, FitTheLine)
{
    std::string words = GetParam().words;
    // Rewritten through a bare pointer, the string keeps its size, so a result cut short by a
    // terminator would not compare equal.
    fit_after_name(words.data(), GetParam().ways);
    EXPECT_EQ(words, GetParam().fitted);
}

// "Access" loses its capital but "CRC" and the lone "A" keep theirs, so a leading capital alone
// does not decide it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemWordsAfterName,
    ::testing::Values(
        AfterNameCase{"WindowsSentence", platform::UserWays::Windows, "Access is denied", "access is denied"},
        AfterNameCase{"WindowsWordInCapitals", platform::UserWays::Windows, "CRC error", "CRC error"},
        AfterNameCase{"WindowsOneLetter", platform::UserWays::Windows, "A", "A"},
        AfterNameCase{"WindowsAlreadyLower", platform::UserWays::Windows, "file not found", "file not found"},
        AfterNameCase{"WindowsNone", platform::UserWays::Windows, "", ""},
        AfterNameCase{"UnixAsStrerror", platform::UserWays::Unix, "Permission denied", "Permission denied"}),
    CaseName());

}  // namespace
}  // namespace quorvel::testing
