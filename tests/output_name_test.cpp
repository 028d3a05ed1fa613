/*
 * Checks how an input's name becomes its output's name: a table of pairs covers where the
 * extension starts, and two single tests cover long names, one that must come through whole and
 * one that must be refused.
 */
#include "driver/output_name.h"
#include "support/bytes.h"
#include "support/name_cases.h"

#include <gtest/gtest.h>
#include <string>

namespace quorvel::testing {
namespace {

TEST_P(DeriveOutputName, ReplacesTheExtensionOfTheFileNamePart)
{
    FileName output;
    ASSERT_TRUE(derive_output_name(GetParam().input.c_str(), output));
    // Built from the pointer and the size together, so a size that disagrees with the text fails
    // too.
    EXPECT_EQ(std::string(output.c_str(), output.size()), GetParam().output);
}

// The first dot after the last slash starts the extension, unless it begins the file name:
// "PIC.A.B" loses ".A.B", while ".profile" loses nothing and gains ".uue".
INSTANTIATE_TEST_SUITE_P(Cases, DeriveOutputName,
                         ::testing::Values(NameCase{"Extension", "PIC.HQX", "PIC.uue"},
                                           NameCase{"NoExtension", "PLAIN", "PLAIN.uue"},
                                           NameCase{"FirstDotOfSeveral", "PIC.A.B", "PIC.uue"},
                                           NameCase{"TrailingDot", "PIC.", "PIC.uue"},
                                           NameCase{"DotInUnixDirectory", "a.b/pic.hqx", "a.b/pic.uue"},
                                           NameCase{"ParentDirectory", "../PIC.HQX", "../PIC.uue"},
                                           NameCase{"HiddenFile", ".profile", ".profile.uue"},
                                           NameCase{"HiddenFileWithExtension", "dir/.pic.hqx", "dir/.pic.uue"},
                                           NameCase{"DirectoryWithoutFileName", "dir.d/", "dir.d/.uue"},
                                           NameCase{"AlreadyUue", "PIC.uue", "PIC.uue"},
                                           NameCase{"HighBytesKept", "caf\xE9.hqx", "caf\xE9.uue"}),
                         CaseName());

TEST(DeriveOutputName, LongNamesAreNotCut)
{
    // 200 + 1 + 100 + 4 = 305 characters, before and after.
    const std::string directory(200, 'd');
    const std::string file(100, 'f');
    FileName output;
    ASSERT_TRUE(derive_output_name((directory + "/" + file + ".hqx").c_str(), output));
    EXPECT_EQ(std::string(output.c_str()), directory + "/" + file + ".uue");
}

TEST(DeriveOutputName, NameBeyondThePlatformLimitIsRefusedNotCut)
{
    // Without a dot nothing is taken off, so the result could only be longer still.
    const std::string huge(platform::LongestName + 10, 'n');
    FileName output;
    EXPECT_FALSE(derive_output_name(huge.c_str(), output));
    EXPECT_EQ(output.size(), 0U);
}

}  // namespace
}  // namespace quorvel::testing
