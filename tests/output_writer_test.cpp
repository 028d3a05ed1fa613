#include "driver/output_writer.h"
#include "support/bytes.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

namespace quorvel::testing {
namespace {

TEST(WriteLine, AddsCrLfAndNothingElse)
{
    MemorySink sink;
    OutputWriter writer(sink);
    writer.write_line(line_of(Bytes{'a', 0, '\n', 0xFF}));
    writer.write_line(line_of({}));
    EXPECT_TRUE(sink.written.empty()) << "nothing reaches the file before the buffer is full";
    writer.close();
    EXPECT_EQ(hex(sink.written), hex(Bytes{'a', 0, '\n', 0xFF, '\r', '\n', '\r', '\n'}));
    EXPECT_TRUE(sink.closed);
}

// Lines of 255 bytes (257 with CR LF) fill the buffer so that its end falls in
// every position of a line, its CR and its LF included.
TEST(WriteLine, WritesWholeBlocksAndTheRestOnClose)
{
    MemorySink sink;
    OutputWriter writer(sink);
    Bytes expected;
    for (unsigned char lines = 0; expected.size() < 3 * BlockSize + 1000; ++lines) {
        const Bytes line = repeated(lines, MaxLineLength);
        writer.write_line(line_of(line));
        expected.insert(expected.end(), line.begin(), line.end());
        expected.push_back('\r');
        expected.push_back('\n');
    }
    writer.close();
    ASSERT_EQ(sink.written, expected);
    ASSERT_EQ(sink.block_sizes.size(), 4U);
    EXPECT_EQ(sink.block_sizes[0], BlockSize);
    EXPECT_EQ(sink.block_sizes[1], BlockSize);
    EXPECT_EQ(sink.block_sizes[2], BlockSize);
    EXPECT_EQ(sink.block_sizes[3], expected.size() - 3 * BlockSize);
}

TEST(WriteLine, CloseOfEmptyOutputWritesNothing)
{
    MemorySink sink;
    OutputWriter writer(sink);
    writer.close();
    EXPECT_TRUE(sink.block_sizes.empty());
    EXPECT_TRUE(sink.closed);
}

}  // namespace
}  // namespace quorvel::testing
