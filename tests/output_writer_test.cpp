#include "driver/output_writer.h"
#include "support/bytes.h"
#include "support/doubles.h"

#include <gtest/gtest.h>

namespace quorvel::testing {
namespace {

// A line written at once, as the conversion writes the line it held.
void write_line(OutputWriter& writer, const LineText& line)
{
    (void)writer.hold(line.data(), line.size());
    EXPECT_FALSE(writer.write_held().failed());
}

TEST(WriteLine, AddsCrLfAndNothingElse)
{
    MemorySink sink;
    OutputWriter writer(sink);
    write_line(writer, line_of(Bytes{'a', 0, '\n', 0xFF}));
    write_line(writer, line_of({}));
    EXPECT_TRUE(sink.written.empty()) << "nothing reaches the file before the buffer is full";
    EXPECT_FALSE(writer.write_rest().failed());
    EXPECT_EQ(hex(sink.written), hex(Bytes{'a', 0, '\n', 0xFF, '\r', '\n', '\r', '\n'}));
}

// Lines of 255 bytes (257 with CR LF) fill the buffer so that its end falls in
// every position of a line, its CR and its LF included.
TEST(WriteLine, WritesWholeBlocksAndTheRestOnClose)
{
    MemorySink sink;
    OutputWriter writer(sink);
    Bytes expected;
    for (unsigned char lines = 0; expected.size() < 3 * 24576 + 1000; ++lines) {
        const Bytes line = repeated(lines, MaxLineLength);
        write_line(writer, line_of(line));
        expected.insert(expected.end(), line.begin(), line.end());
        expected.push_back('\r');
        expected.push_back('\n');
    }
    EXPECT_FALSE(writer.write_rest().failed());
    ASSERT_EQ(sink.written, expected);
    EXPECT_EQ(sink.block_sizes,
              (std::vector<std::size_t>{24576, 24576, 24576, expected.size() - std::size_t{3} * 24576}));
}

// A line that fills the buffer to the last byte is written at once, not with
// the next line: a Ctrl-C then loses nothing that was complete.
TEST(WriteLine, BlockFilledExactlyIsWrittenAtOnce)
{
    MemorySink sink;
    OutputWriter writer(sink);
    // 390 lines of 63 bytes with their CR LF, and one of 6: 24,576 bytes.
    for (int line = 0; line < 390; ++line) {
        write_line(writer, line_of(repeated('x', 61)));
    }
    write_line(writer, line_of(bytes_of("abcd")));
    EXPECT_EQ(sink.block_sizes, std::vector<std::size_t>{24576});
    EXPECT_FALSE(writer.write_rest().failed());
    EXPECT_EQ(sink.block_sizes, std::vector<std::size_t>{24576}) << "nothing more to write at the end";
}

TEST(WriteLine, CloseOfEmptyOutputWritesNothing)
{
    MemorySink sink;
    OutputWriter writer(sink);
    EXPECT_FALSE(writer.write_rest().failed());
    EXPECT_TRUE(sink.block_sizes.empty());
}

}  // namespace
}  // namespace quorvel::testing
