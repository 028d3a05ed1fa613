#include "driver/earlier_outputs.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quorvel {
namespace {

platform::FileFacts file(std::uint64_t index)
{
    platform::FileFacts facts;
    facts.kind = platform::FileKind::Regular;
    facts.has_identity = true;
    facts.identity = {1, index};
    return facts;
}

// The bodies of one text: an existing file is written unless an earlier
// body wrote it; a file made just now always is.
TEST(BodiesOfOneText, RefuseOnlyAFileAnEarlierBodyWrote)
{
    BodiesOfOneText bodies;
    EXPECT_TRUE(bodies.admits(0, file(10), true));
    EXPECT_TRUE(bodies.admits(1, file(11), false)) << "an existing file no body wrote";
    EXPECT_FALSE(bodies.admits(2, file(10), false)) << "the first body's new file";
    EXPECT_FALSE(bodies.admits(3, file(11), false)) << "the second body's replaced file";
    EXPECT_TRUE(bodies.admits(4, file(12), false));
}

// Past the files it keeps, it can no longer tell an earlier body's file
// from another: only files made just now are written.
TEST(BodiesOfOneText, PastTheFilesKeptWriteOnlyFilesMadeNow)
{
    BodiesOfOneText bodies;
    constexpr std::uint64_t Kept = 64;
    for (std::uint64_t index = 0; index < Kept; ++index) {
        ASSERT_TRUE(bodies.admits(index, file(100 + index), true));
    }
    EXPECT_TRUE(bodies.admits(Kept, file(999), false)) << "the 65th file is still told from the 64 kept";
    EXPECT_TRUE(bodies.admits(Kept + 1, file(1000), true));
    EXPECT_FALSE(bodies.admits(Kept + 2, file(1001), false)) << "an existing file after more bodies than are kept";
    EXPECT_TRUE(bodies.admits(Kept + 3, file(1002), true));
}

}  // namespace
}  // namespace quorvel
