// An existing output in a folder everyone may write to is written only when it
// is the user's own file or the folder owner's: another user's file there may
// be a plant that steers the output.  A folder the system cannot tell of is
// taken for such a folder whose owner nobody knows.
#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/fake_run.h"
#include "support/fake_system.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace quorvel::testing {
namespace {

const std::string Input = "begin 644 pic\rKaz\r`\rend\r";
// An earlier output, which is replaced unless its owner forbids.
const std::string EarlierOutput = "begin 644 pic\r\nK!:\r\n`\r\nend\r\n";
const std::string ForeignWords = "quorvel: out: another user's link or file in a shared folder\n";

constexpr std::uint32_t RunsAs = 1000;
constexpr std::uint32_t FolderOwner = 3000;
constexpr std::uint32_t Stranger = 2000;

platform::FolderFacts folder(bool known, bool shared)
{
    platform::FolderFacts facts;
    facts.known = known;
    facts.shared = known && shared;
    facts.owner = known ? FolderOwner : 0;
    facts.user = RunsAs;
    return facts;
}

struct ForeignCase {
    const char* name;
    platform::FolderFacts folder;
    std::optional<std::uint32_t> owner;
    bool refused;
};

class ForeignOutput : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(ForeignOutput, IsWrittenOnlyWhenTheFolderTrustsItsOwner)
{
    const ForeignCase& c = GetParam();
    FakeSystem system;
    system.add_file("in.txt", bytes_of(Input));
    system.add_file("out", bytes_of(EarlierOutput));
    if (c.owner) {
        system.set_owner("out", *c.owner);
    }
    system.folder_facts = c.folder;
    const RunOfFake result = run_against(system, {"in.txt", "out"});
    const std::string told(system.standard_error.begin(), system.standard_error.end());
    if (c.refused) {
        EXPECT_EQ(result.status, 5);
        EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(failure_report("005", "0001:0002")))));
        EXPECT_EQ(told, ForeignWords);
        EXPECT_EQ(system.calls_of(FakeCall::Truncate), 0) << "emptied before the refusal";
    } else {
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(told, "");
    }
    EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(EarlierOutput)));
    EXPECT_EQ(system.open_files(), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignOutput,
    ::testing::Values(ForeignCase{"PrivateFolderAnotherUsersFile", folder(true, false), Stranger, false},
                      ForeignCase{"SharedFolderAnotherUsersFile", folder(true, true), Stranger, true},
                      ForeignCase{"SharedFolderItsOwnersFile", folder(true, true), FolderOwner, false},
                      ForeignCase{"SharedFolderTheUsersOwnFile", folder(true, true), RunsAs, false},
                      ForeignCase{"SharedFolderNoOwnerTold", folder(true, true), std::nullopt, false},
                      ForeignCase{"UnknownFolderAnotherUsersFile", folder(false, false), Stranger, true},
                      ForeignCase{"UnknownFolderTheUsersOwnFile", folder(false, false), RunsAs, false},
                      ForeignCase{"UnknownFolderNoOwnerTold", folder(false, false), std::nullopt, false}),
    CaseName());

}  // namespace
}  // namespace quorvel::testing
