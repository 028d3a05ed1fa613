/*
 * Checks the text of a failure report byte for byte, and that no two of the listed sites give the
 * same text.
 */
#include "common/failure_report.h"

#include <gtest/gtest.h>
#include <string>

namespace quorvel::testing {
namespace {

std::string report_text(int error_number, FailureSite site)
{
    const FailureReport report = format_failure_report(error_number, site);
    // Takes exactly FailureReportLength bytes, with no search for a terminating zero; the texts
    // expected below are 33 bytes each, CR and LF included.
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
    // Listed by hand: a new site is compared only once added here.
    const FailureSite sites[] = {FailureSite::OpenInput,  FailureSite::CreateOutput, FailureSite::WriteOutput,
                                 FailureSite::CloseInput, FailureSite::CloseOutput,  FailureSite::ReadInput};
    for (FailureSite site : sites) {
        for (FailureSite other : sites) {
            if (site != other) {
                // Both sides use error 5, so only the location can differ.
                EXPECT_NE(report_text(5, site), report_text(5, other));
            }
        }
    }
}

}  // namespace
}  // namespace quorvel::testing
