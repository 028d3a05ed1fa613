#include "common/dos_error.h"
#include "common/failure.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>

namespace quorvel::testing {
namespace {

std::string report_text(int error_number, FailureSite site)
{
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
    const FailureSite sites[] = {FailureSite::OpenInput,  FailureSite::CreateOutput, FailureSite::WriteOutput,
                                 FailureSite::CloseInput, FailureSite::CloseOutput,  FailureSite::ReadInput};
    for (FailureSite site : sites) {
        for (FailureSite other : sites) {
            if (site != other) {
                EXPECT_NE(report_text(5, site), report_text(5, other));
            }
        }
    }
}

struct ErrnoCase {
    int error;
    Direction direction;
    int dos_error;
};

void PrintTo(const ErrnoCase& c, std::ostream* out)
{
    *out << "errno " << c.error << (c.direction == Direction::Reading ? " reading" : " writing");
}

class DosErrorFromErrno : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(DosErrorFromErrno, MapsToTheDosNumber)
{
    EXPECT_EQ(dos_error_from_errno(GetParam().error, GetParam().direction), GetParam().dos_error)
        << "errno " << GetParam().error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DosErrorFromErrno,
    ::testing::Values(ErrnoCase{ENOENT, Direction::Writing, 3}, ErrnoCase{ENOTDIR, Direction::Reading, 3},
                      ErrnoCase{ENAMETOOLONG, Direction::Reading, 3}, ErrnoCase{EMFILE, Direction::Reading, 4},
                      ErrnoCase{ENFILE, Direction::Writing, 4}, ErrnoCase{EACCES, Direction::Reading, 5},
                      ErrnoCase{EPERM, Direction::Writing, 5}, ErrnoCase{EISDIR, Direction::Writing, 5},
                      ErrnoCase{ETXTBSY, Direction::Writing, 5}, ErrnoCase{EBADF, Direction::Reading, 6},
                      ErrnoCase{EROFS, Direction::Writing, 150}, ErrnoCase{ENXIO, Direction::Reading, 152},
                      ErrnoCase{ENODEV, Direction::Reading, 152}, ErrnoCase{ENOMEDIUM, Direction::Reading, 152},
                      ErrnoCase{EIO, Direction::Reading, 161}, ErrnoCase{EIO, Direction::Writing, 160},
                      ErrnoCase{ENOSPC, Direction::Writing, 101}, ErrnoCase{EDQUOT, Direction::Writing, 101},
                      ErrnoCase{EFBIG, Direction::Writing, 101}, ErrnoCase{EINVAL, Direction::Reading, 162},
                      ErrnoCase{ELOOP, Direction::Writing, 162}));

}  // namespace
}  // namespace quorvel::testing
