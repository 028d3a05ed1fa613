#include "common/console.h"
#include "support/bytes.h"
#include "support/doubles.h"

#include <gtest/gtest.h>

namespace quorvel::testing {
namespace {

// More than the console holds at once: it writes out what it holds when full,
// and nothing is lost, doubled or reordered.
TEST(Console, ManyBytesComeOutWholeAndInOrder)
{
    RecordingOutput output;
    Console console(output);
    Bytes shown;
    for (std::size_t index = 0; index < 3 * Console::HeldBytes; ++index) {
        const auto byte = static_cast<unsigned char>('a' + index % 26);
        console.show_byte(byte);
        shown.push_back(byte);
    }
    EXPECT_GE(output.writes, 2U) << "a full console must be written out before it takes more";
    console.write_out();
    EXPECT_EQ(hex(output.written), hex(shown));
}

TEST(Console, NothingHeldMeansNothingWritten)
{
    RecordingOutput output;
    Console console(output);
    console.write_out();
    console.show("ab");
    console.write_out();
    console.write_out();
    EXPECT_EQ(output.writes, 1U);
    EXPECT_EQ(hex(output.written), hex(bytes_of("ab")));
}

// Once silenced, nothing more reaches the output, not even what was held.
TEST(Console, SilencedShowsNothingMore)
{
    RecordingOutput output;
    Console console(output);
    console.show("banner\r\n");
    console.silence();
    console.show("....");
    console.write_out();
    EXPECT_TRUE(output.written.empty()) << hex(output.written);
}

}  // namespace
}  // namespace quorvel::testing
