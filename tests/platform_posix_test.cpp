// The POSIX side of the platform layer: how errno values become the DOS error
// numbers that users see.
#include "driver/output_name.h"
#include "platform/platform.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>

namespace quorvel::testing {
namespace {

struct ErrnoCase {
    int error;
    platform::Direction direction;
    int dos_error;
};

void PrintTo(const ErrnoCase& c, std::ostream* out)
{
    *out << "errno " << c.error << (c.direction == platform::Direction::Reading ? " reading" : " writing");
}

class DosErrorFromErrno : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(DosErrorFromErrno, MapsToTheDosNumber)
{
    EXPECT_EQ(platform::dos_error_from_system(GetParam().error, GetParam().direction), GetParam().dos_error)
        << "errno " << GetParam().error;
}

const ErrnoCase ErrnoCases[] = {
    ErrnoCase{ENOENT, platform::Direction::Writing, 3},       ErrnoCase{ENOTDIR, platform::Direction::Reading, 3},
    ErrnoCase{ENAMETOOLONG, platform::Direction::Reading, 3}, ErrnoCase{EMFILE, platform::Direction::Reading, 4},
    ErrnoCase{ENFILE, platform::Direction::Writing, 4},       ErrnoCase{EACCES, platform::Direction::Reading, 5},
    ErrnoCase{EPERM, platform::Direction::Writing, 5},        ErrnoCase{EISDIR, platform::Direction::Writing, 5},
    ErrnoCase{ETXTBSY, platform::Direction::Writing, 5},      ErrnoCase{EBADF, platform::Direction::Reading, 6},
    ErrnoCase{EROFS, platform::Direction::Writing, 150},      ErrnoCase{ENXIO, platform::Direction::Reading, 152},
    ErrnoCase{ENODEV, platform::Direction::Reading, 152},
// A system without Linux's own error for a drive with no medium has no row.
#if !defined(QUORVEL_PORTABLE_POSIX)
    ErrnoCase{ENOMEDIUM, platform::Direction::Reading, 152},
#endif
    ErrnoCase{EIO, platform::Direction::Reading, 161},        ErrnoCase{EIO, platform::Direction::Writing, 160},
    ErrnoCase{ENOSPC, platform::Direction::Writing, 101},     ErrnoCase{EDQUOT, platform::Direction::Writing, 101},
    ErrnoCase{EFBIG, platform::Direction::Writing, 101},      ErrnoCase{EINVAL, platform::Direction::Reading, 162},
    ErrnoCase{ELOOP, platform::Direction::Writing, 162}};

INSTANTIATE_TEST_SUITE_P(Cases, DosErrorFromErrno, ::testing::ValuesIn(ErrnoCases));

// A name is never cut: the longest that Linux opens (4,096 bytes with its NUL)
// still gets its extension, and a longer one is refused rather than cut.
TEST(DeriveOutputName, LongestNameKeepsItsExtension)
{
    FileName derived;
    ASSERT_TRUE(derive_output_name(std::string(4096, 'n').c_str(), derived));
    EXPECT_EQ(derived.size(), 4100U);
    EXPECT_FALSE(derive_output_name(std::string(4097, 'n').c_str(), derived));
    EXPECT_EQ(derived.size(), 0U);
}

}  // namespace
}  // namespace quorvel::testing
