#include "driver/conversion.h"
#include "support/bytes.h"
#include "support/doubles.h"

#include <gtest/gtest.h>

namespace quorvel::testing {
namespace {

struct Converted {
    Bytes output;
    Bytes console;
};

Converted convert_in_memory(const Bytes& input, const std::vector<std::size_t>& block_sizes = {})
{
    FakeSource source(input, block_sizes);
    RecordingConsole console;
    MemorySink sink;
    DotLedger ledger(console, ConsoleTurns::BeforeEveryCall);
    Conversion conversion(source, sink, console, ledger);
    EXPECT_FALSE(conversion.run().failed());
    EXPECT_TRUE(sink.block_sizes.empty() || sink.block_sizes.back() == 24576) << "a short block before the end";
    EXPECT_FALSE(conversion.finish().failed());
    return {sink.written, console.shown()};
}

// A full data line as UUTool writes it and as it must come out.
const std::string FullUutool = "M" + std::string(20, 'a') + std::string(20, ';') + std::string(20, 'z');
const std::string FullStandard = "M" + std::string(20, '!') + std::string(20, ';') + std::string(20, ':');

std::string repeat(const std::string& part, int times)
{
    std::string all;
    for (int count = 0; count < times; ++count) {
        all += part;
    }
    return all;
}

struct ConversionCase {
    const char* name;
    std::string input;
    std::string output;
};

class Convert : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Convert, WritesEveryNonEmptyLineWithCrLf)
{
    const Bytes input = bytes_of(GetParam().input);
    const Bytes expected = bytes_of(GetParam().output);
    EXPECT_EQ(hex(convert_in_memory(input).output), hex(expected));
    EXPECT_EQ(hex(convert_in_memory(input, {1}).output), hex(expected)) << "one byte per read";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Convert,
    ::testing::Values(
        ConversionCase{"WholeBodyWithCr", "begin 644 pic\r" + FullUutool + "\r" + FullUutool + "\rKaz\r`\rend\r",
                       "begin 644 pic\r\n" + FullStandard + "\r\n" + FullStandard + "\r\nK!:\r\n`\r\nend\r\n"},
        ConversionCase{"WholeBodyWithCrLf", "begin 644 pic\r\n" + FullUutool + "\r\nKaz\r\n`\r\nend\r\n",
                       "begin 644 pic\r\n" + FullStandard + "\r\nK!:\r\n`\r\nend\r\n"},
        ConversionCase{"WholeBodyWithLf", "begin 644 pic\n" + FullUutool + "\nKaz\n`\nend\n",
                       "begin 644 pic\r\n" + FullStandard + "\r\nK!:\r\n`\r\nend\r\n"},
        ConversionCase{"BlankLinesDoNotSeparateLastLineFromTerminator", "Kaz\r\r\n\n`\r", "K!:\r\n`\r\n"},
        ConversionCase{"ShortLineWithoutTerminatorStays", "Kaz\rend\r", "Kaz\r\nend\r\n"},
        ConversionCase{"TextAroundTheBodyPassesThrough", "Hello, world: 12\r" + FullUutool + "\r`\rend\rBye\r",
                       "Hello, world: 12\r\n" + FullStandard + "\r\n`\r\nend\r\nBye\r\n"},
        ConversionCase{"EmptyInput", "", ""}, ConversionCase{"OnlyLineEnds", "\r\n\r\r\n\n", ""},
        ConversionCase{"LastLineWithoutLineEnd", "one\rtwo", "one\r\ntwo\r\n"},
        ConversionCase{"FinalOneByteLineIsKept", "first\rz", "first\r\nz\r\n"},
        ConversionCase{"SingleByteInput", "z", "z\r\n"},
        ConversionCase{"LongLineIsCutIntoPieces", std::string(300, 'x'),
                       std::string(255, 'x') + "\r\n" + std::string(45, 'x') + "\r\n"},
        ConversionCase{"RunOf256KeepsItsLastByte", std::string(256, 'x') + "\r", std::string(255, 'x') + "\r\nx\r\n"},
        // 24,577 bytes: a full block of 24,576 and a last block of one byte.
        ConversionCase{"LastBlockOfOneByteIsWritten", repeat(std::string(61, 'x') + "\r", 390) + "abcde\r",
                       repeat(std::string(61, 'x') + "\r\n", 390) + "abcde\r\n"}),
    CaseName());

TEST(Convert, ShowsADotForEverySixteenRecodedLines)
{
    std::string input = "begin 644 pic\r";
    for (int line = 0; line < 33; ++line) {
        input += FullUutool + "\r";
    }
    input += "`\rend\r";
    // 33 full lines, and the last of them once more when the terminator is read.
    EXPECT_EQ(convert_in_memory(bytes_of(input)).console, bytes_of(".."));
}

TEST(Convert, TerminatorAsFirstLineCountsTheEmptyPendingLine)
{
    std::string input = "`\r";
    for (int line = 0; line < 15; ++line) {
        input += FullUutool + "\r";
    }
    EXPECT_EQ(convert_in_memory(bytes_of(input)).console, bytes_of("."));
}

// A source that notes, at each read, how many console bytes had been written
// out by then and how many were still held.
class WatchingSource final : public ByteSource {
public:
    WatchingSource(FakeSource& source, RecordingConsole& console) : source_(source), console_(console) {}
    BlockRead read_block(unsigned char* into, std::size_t capacity) override
    {
        written_at_read.push_back(console_.output().written.size());
        held_at_read.push_back(static_cast<std::size_t>(console_.made() - console_.gone()));
        return source_.read_block(into, capacity);
    }

    std::vector<std::size_t> written_at_read;
    std::vector<std::size_t> held_at_read;

private:
    FakeSource& source_;
    RecordingConsole& console_;
};

// Dots are held, not written one by one, but never while the program waits:
// every dot made before a read is out before that read starts.
TEST(Convert, EveryDotIsWrittenOutBeforeTheNextRead)
{
    std::string input = "begin 644 pic\r";
    for (int line = 0; line < 200; ++line) {
        input += FullUutool + "\r";
    }
    input += "`\rend\r";
    FakeSource fake(bytes_of(input), {700});
    RecordingConsole console;
    MemorySink sink;
    WatchingSource source(fake, console);
    DotLedger ledger(console, ConsoleTurns::BeforeEveryCall);
    Conversion conversion(source, sink, console, ledger);
    EXPECT_FALSE(conversion.run().failed());
    EXPECT_FALSE(conversion.finish().failed());
    ASSERT_EQ(source.held_at_read.size(), 19U);
    EXPECT_EQ(source.held_at_read, std::vector<std::size_t>(19, 0)) << "dots held while reading";
    // Read N comes once the first 700 * (N - 1) bytes are taken; by then every
    // line whose CR lies before the block's last byte is read and recoded (a
    // 14-byte header, then 62 bytes a line), and a dot made for every 16.
    const std::vector<std::size_t> expected{0, 0, 1, 2, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 9, 10, 11, 11, 12};
    EXPECT_EQ(source.written_at_read, expected);
    EXPECT_EQ(hex(console.shown()), hex(bytes_of("............")));
}

// Where a write fails, the dots made before it are out before it starts, so
// the report that follows comes after them.
TEST(Convert, DotsAreOutBeforeEveryWrite)
{
    std::string input;
    for (int line = 0; line < 1200; ++line) {
        input += FullUutool + "\r";
    }
    FakeSource source(bytes_of(input));
    RecordingConsole console;
    MemorySink sink;
    sink.console_to_watch = &console;
    DotLedger ledger(console, ConsoleTurns::BeforeEveryCall);
    Conversion conversion(source, sink, console, ledger);
    EXPECT_FALSE(conversion.run().failed());
    EXPECT_FALSE(conversion.finish().failed());
    EXPECT_EQ(sink.block_sizes.size(), 4U);
    EXPECT_EQ(sink.held_at_write, std::vector<std::size_t>(4, 0)) << "dots held at a write";
    EXPECT_EQ(sink.written_at_write, (std::vector<std::size_t>{24, 48, 73, 75}));
}
}  // namespace
}  // namespace quorvel::testing
