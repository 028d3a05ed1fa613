#include "input/input_reader.h"
#include "support/bytes.h"
#include "support/doubles.h"
#include "support/reference.h"

#include <gtest/gtest.h>
#include <random>

namespace quorvel::testing {
namespace {

constexpr unsigned char CR = '\r';
constexpr unsigned char LF = '\n';

// Every line the driver would see, empty ones included, read the way the driver
// reads: at least one line, then on until the reader is at its end.
Lines lines_read(const Bytes& input, const std::vector<std::size_t>& block_sizes = {})
{
    FakeSource source(input, block_sizes);
    InputReader reader(source);
    reader.prime();
    Lines lines;
    do {
        const LineBytes line = reader.read_line_in_place();
        lines.emplace_back(line.data, line.data + line.size);
    } while (!reader.at_end());
    return lines;
}

// The same lines worked out plainly; the reader hands out at least one line,
// an empty one for an empty input.
Lines expected_lines(const Bytes& input)
{
    Lines lines = reference_lines(input.data(), input.size());
    if (lines.empty()) {
        lines.emplace_back();
    }
    return lines;
}

struct ReaderCase {
    const char* name;
    Bytes input;
    Lines lines;
};

class ReadLine : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReadLine, GivesTheLinesInOrder)
{
    const ReaderCase& c = GetParam();
    EXPECT_EQ(hex(lines_read(c.input)), hex(c.lines));
    // However the blocks are cut, the same lines come out.
    for (std::size_t block : {1U, 2U, 3U, 7U}) {
        EXPECT_EQ(hex(lines_read(c.input, {block})), hex(c.lines)) << "blocks of " << block;
    }
}

const Bytes x255 = repeated('x', MaxLineLength);

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLine,
    ::testing::Values(
        ReaderCase{"EmptyInput", {}, {{}}}, ReaderCase{"OneByte", bytes_of("z"), {bytes_of("z")}},
        ReaderCase{"LastLineWithoutLineEnd", bytes_of("ab\rcd"), {bytes_of("ab"), bytes_of("cd")}},
        ReaderCase{"FinalOneByteLine", bytes_of("first\rz"), {bytes_of("first"), bytes_of("z")}},
        ReaderCase{"CarriageReturns", bytes_of("a\rb\r"), {bytes_of("a"), bytes_of("b")}},
        ReaderCase{"LineFeeds", bytes_of("a\nb\n"), {bytes_of("a"), bytes_of("b")}},
        ReaderCase{"CrLfGivesEmptyLineAfterEach", bytes_of("a\r\nb\r\n"), {bytes_of("a"), {}, bytes_of("b"), {}}},
        ReaderCase{"LfCrGivesEmptyLine", bytes_of("a\n\rb"), {bytes_of("a"), {}, bytes_of("b")}},
        ReaderCase{"OnlyLineEnds", bytes_of("\r\r\n"), {{}, {}, {}}},
        ReaderCase{"LongRunIsCutAt255", repeated('x', 300), {x255, repeated('x', 45)}},
        ReaderCase{"RunOf256KeepsItsLastByte", repeated('x', 256), {x255, bytes_of("x")}},
        ReaderCase{"RunOf510IsTwoLines", repeated('x', 510), {x255, x255}},
        ReaderCase{"Exactly255ThenCrIsOneLine", joined({x255, {CR}}), {x255}},
        ReaderCase{"Exactly255ThenCrLf", joined({x255, {CR, LF}}), {x255, {}}},
        ReaderCase{
            "CutLineContinuesBeforeLineEnd", joined({x255, bytes_of("yz\rw")}), {x255, bytes_of("yz"), bytes_of("w")}},
        ReaderCase{"OtherControlAndHighBytesAreContent",
                   Bytes{0, 26, 128, 255, CR, 9, 12},
                   {Bytes{0, 26, 128, 255}, Bytes{9, 12}}}),
    CaseName());

TEST(ReadLine, CrAtEndOfOneBlockAndLfAtStartOfNext)
{
    EXPECT_EQ(hex(lines_read(bytes_of("ab\r\ncd"), {3, 3})), hex(Lines{bytes_of("ab"), {}, bytes_of("cd")}));
}

TEST(ReadLine, LineAcrossBlockEndIsJoined)
{
    EXPECT_EQ(hex(lines_read(bytes_of("abcdef\r"), {3, 4})), hex(Lines{bytes_of("abcdef")}));
}

TEST(ReadLine, ShortReadIsNotTheEnd)
{
    EXPECT_EQ(hex(lines_read(bytes_of("ab\rcd\ref"), {1, 5, 1, 1})),
              hex(Lines{bytes_of("ab"), bytes_of("cd"), bytes_of("ef")}));
}

// Inputs the size of one and two whole buffers, with a line end at the last byte
// or a line running on into the end, read in the buffer's own blocks.
TEST(ReadLine, WholeBufferSizedInputs)
{
    for (std::size_t blocks : {1U, 2U}) {
        for (unsigned char last : {CR, static_cast<unsigned char>('y')}) {
            Bytes input;
            while (input.size() < blocks * BlockSize) {
                input.push_back(input.size() % 64 == 63 ? CR : static_cast<unsigned char>('a' + input.size() % 26));
            }
            input.back() = last;
            EXPECT_EQ(hex(lines_read(input)), hex(expected_lines(input))) << blocks << " blocks, last " << int{last};
        }
    }
}

TEST(ReadLine, LongLinesAcrossBufferEnd)
{
    // A 300-byte run straddles the end of the first buffer.
    Bytes input = repeated('a', BlockSize - 100);
    input[BlockSize - 150] = LF;
    const Bytes run = repeated('b', 300);
    input.insert(input.end(), run.begin(), run.end());
    EXPECT_EQ(hex(lines_read(input)), hex(expected_lines(input)));
}

// Random bytes rich in line ends and long runs, cut into random blocks: the lines
// match the plain working-out every time.
TEST(ReadLine, RandomInputsAndBlockCuts)
{
    std::mt19937 generator(20261222);
    const auto random = [&generator] { return std::size_t{generator()}; };
    for (int round = 0; round < 300; ++round) {
        Bytes input(random() % 2000);
        for (unsigned char& byte : input) {
            const std::size_t kind = random() % 100;
            byte = kind < 3 ? CR : kind < 6 ? LF : static_cast<unsigned char>(random() & 0xFF);
        }
        if (round % 3 == 0) {
            // Long runs without line ends, to exercise the 255-byte split.
            for (unsigned char& byte : input) {
                if (byte == CR || byte == LF) {
                    byte = random() % 10 == 0 ? byte : static_cast<unsigned char>('r');
                }
            }
        }
        std::vector<std::size_t> blocks;
        for (int cut = 0; cut < 20; ++cut) {
            blocks.push_back(1 + random() % 300);
        }
        ASSERT_EQ(hex(lines_read(input, blocks)), hex(expected_lines(input))) << "round " << round;
    }
}

}  // namespace
}  // namespace quorvel::testing
