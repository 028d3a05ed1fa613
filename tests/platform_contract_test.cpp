// What every implementation of the platform layer must do, the same on each
// system: the error numbers of a missing name, what makes two names the same
// file, reads that come back short, and emptying.
#include "platform/platform.h"
#include "support/bytes.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <string>

namespace quorvel::testing {
namespace {

class PlatformContract : public ScratchDirectory {
protected:
    void SetUp() override
    {
        ScratchDirectory::SetUp();
        // The death tests run the failing call in a child of their own.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    [[nodiscard]] std::string name(const std::string& file) const { return at(file).string(); }
};

TEST_F(PlatformContract, MissingFileIsTwoAndMissingFolderThree)
{
    const std::string missing_file = name("missing.txt");
    const std::string missing_folder = name("no-folder/missing.txt");
    EXPECT_EXIT((void)platform::open_input(missing_file.c_str()), ::testing::ExitedWithCode(2), "");
    EXPECT_EXIT((void)platform::open_input(missing_folder.c_str()), ::testing::ExitedWithCode(3), "");
    const platform::File input = [this] {
        write_file(at("in.txt"), bytes_of("x"));
        return platform::open_input(name("in.txt").c_str());
    }();
    EXPECT_EXIT((void)platform::open_output(missing_folder.c_str(), input), ::testing::ExitedWithCode(3), "");
    platform::close_file(input, FailureSite::CloseInput);
}

TEST_F(PlatformContract, IdentityIsTheFileNotTheName)
{
    write_file(at("one"), bytes_of("one"));
    write_file(at("other"), bytes_of("one"));
    fs::create_hard_link(at("one"), at("link"));
    platform::FileIdentity one{};
    platform::FileIdentity link{};
    platform::FileIdentity other{};
    ASSERT_TRUE(platform::identity_of_name(name("one").c_str(), one));
    ASSERT_TRUE(platform::identity_of_name(name("link").c_str(), link));
    ASSERT_TRUE(platform::identity_of_name(name("other").c_str(), other));
    EXPECT_TRUE(one == link) << "two names of one file";
    EXPECT_FALSE(one == other) << "two files with the same bytes";

    const platform::File opened = platform::open_input(name("link").c_str());
    EXPECT_TRUE(platform::identity_of(opened, FailureSite::OpenInput) == one) << "the open file and its name";
    platform::close_file(opened, FailureSite::CloseInput);

    platform::FileIdentity none{};
    EXPECT_FALSE(platform::identity_of_name(name("missing").c_str(), none));

    // The same index on another volume is another file.
    EXPECT_FALSE((platform::FileIdentity{1, 5} == platform::FileIdentity{2, 5}));
}

TEST_F(PlatformContract, ShortReadIsNotTheEnd)
{
    write_file(at("ten"), bytes_of("0123456789"));
    const platform::File file = platform::open_input(name("ten").c_str());
    Bytes block(4);
    Bytes all;
    std::vector<std::size_t> counts;
    for (;;) {
        const std::size_t count = platform::read_some(file, block.data(), block.size());
        counts.push_back(count);
        if (count == 0) {
            break;
        }
        all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count));
    }
    platform::close_file(file, FailureSite::CloseInput);
    EXPECT_EQ(counts, (std::vector<std::size_t>{4, 4, 2, 0}));
    EXPECT_EQ(hex(all), hex(bytes_of("0123456789")));
}

TEST_F(PlatformContract, OpeningTheOutputKeepsItAndEmptyingKeepsNothing)
{
    write_file(at("in.txt"), bytes_of("input"));
    write_file(at("out"), bytes_of("an older, longer output"));
    const platform::File input = platform::open_input(name("in.txt").c_str());
    const platform::File output = platform::open_output(name("out").c_str(), input);
    EXPECT_EQ(fs::file_size(at("out")), 23U) << "opening must not empty it: it may yet turn out to be the input";
    platform::empty_output(output);
    EXPECT_EQ(fs::file_size(at("out")), 0U);
    const Bytes written = bytes_of("new");
    platform::write_all(output, written.data(), written.size());
    platform::close_file(output, FailureSite::CloseOutput);
    platform::close_file(input, FailureSite::CloseInput);
    EXPECT_EQ(hex(read_file(at("out"))), hex(bytes_of("new")));
    EXPECT_EQ(hex(read_file(at("in.txt"))), hex(bytes_of("input")));
}

TEST_F(PlatformContract, DirectoryAsInputIsAccessDenied)
{
    fs::create_directory(at("folder"));
    const std::string folder = name("folder");
    EXPECT_EXIT((void)platform::open_input(folder.c_str()), ::testing::ExitedWithCode(5), "");
}

}  // namespace
}  // namespace quorvel::testing
