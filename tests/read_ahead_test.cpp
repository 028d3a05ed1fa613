// An input large enough to be read ahead, beside the conversion: the same
// output, console and status as when it is read block by block, a failed read
// reported only when the conversion reaches its block, and nothing left
// holding the output once the program has ended.
#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/scratch_directory.h"

#include <gtest/gtest.h>
#include <string>

namespace quorvel::testing {
namespace {

// The sanitizers' run time stands in front of the calls that the preloaded
// library would fail.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SanitizedBuild = true;
#else
constexpr bool SanitizedBuild = false;
#endif
#else
constexpr bool SanitizedBuild = false;
#endif

constexpr int DataLines = 420000;

// A UUTool text of 420,000 full data lines with CR line ends, 26,040,020 bytes
// (large enough to be read ahead): a 14-byte header and then 62 bytes a line,
// read in 1,059 blocks of 24,576 bytes and a last one of 14,036.
std::string large_uutool_input()
{
    std::string text = "begin 644 big\r";
    for (int line = 0; line < DataLines; ++line) {
        text += "M" + std::string(60, 'a') + "\r";
    }
    return text + "`\rend\r";
}

// What it becomes: a 15-byte header and 63 bytes a line.
std::string large_standard_output()
{
    std::string text = "begin 644 big\r\n";
    for (int line = 0; line < DataLines; ++line) {
        text += "M" + std::string(60, '!') + "\r\n";
    }
    return text + "`\r\nend\r\n";
}

std::string dots(std::size_t count)
{
    return std::string(count, '.');
}

class ReadAhead : public ScratchDirectory {
protected:
    void SetUp() override
    {
        ScratchDirectory::SetUp();
        write_file(at("in.txt"), bytes_of(large_uutool_input()));
    }
};

TEST_F(ReadAhead, LargeInputConvertsAsWhenReadInTurn)
{
    const RunResult result = run({"in.txt", "out.uue"});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    // Every data line recoded once: the terminator's second look at the last one
    // finds it already standard.  26,250 dots.
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(dots(26250) + "\r\n"))));
    EXPECT_EQ(read_file(at("out.uue")), bytes_of(large_standard_output()));
    EXPECT_EQ(read_file(at("in.txt")), bytes_of(large_uutool_input())) << "the input changed";
}

// The output is locked while a run writes it; the lock must go with the run,
// and not stay with whatever read the input for it.
TEST_F(ReadAhead, OutputIsFreeForTheNextRunAtOnce)
{
    for (int run_number = 0; run_number < 3; ++run_number) {
        const RunResult result = run({"in.txt", "out.uue"});
        ASSERT_EQ(result.status, 0) << "run " << run_number;
    }
    EXPECT_EQ(read_file(at("out.uue")), bytes_of(large_standard_output()));
}

struct ReadFault {
    const char* name;
    const char* fault;
    std::size_t dots;
    std::size_t converted_bytes;
};

void PrintTo(const ReadFault& c, std::ostream* out)
{
    *out << c.name << " (" << c.fault << ")";
}

class FailedRead : public ReadAhead, public ::testing::WithParamInterface<ReadFault> {};

// Read n comes when the last byte of block n - 1, at 24,576 (n - 1) - 1, is
// taken: while the line that holds it, or whose line end or next byte it is,
// is read.  Every data line before that one is recoded by then, and every line
// but the last of them written, so the output holds as many whole blocks as
// their 63 bytes a line and the header's 15 fill.
INSTANTIATE_TEST_SUITE_P(Cases, FailedRead,
                         ::testing::Values(
                             // Nothing read yet, nothing written.
                             ReadFault{"FirstBlock", "read:1:EIO", 0, 0},
                             // 396 lines recoded, 24 dots; 24,900 bytes made, one block written.
                             ReadFault{"SecondBlock", "read:2:EIO", 24, 24576},
                             // 23,386 lines recoded, 1,461 dots; 1,473,270 bytes made, 59 blocks.
                             ReadFault{"SixtiethBlock", "read:60:EIO", 1461, 1449984},
                             // The read that would find the end, while "end" is read: every data line
                             // recoded, 26,250 dots; the header and the data lines made, 26,460,015
                             // bytes, 1,076 blocks.
                             ReadFault{"ReadAtTheEnd", "read:1061:EIO", 26250, 26443776}),
                         CaseName());

TEST_P(FailedRead, IsReportedWhenTheConversionReachesItsBlock)
{
    if (SanitizedBuild) {
        GTEST_SKIP() << "the sanitizer run time intercepts the calls first";
    }
    RunOptions options;
    options.environment = {std::string("LD_PRELOAD=") + QUORVEL_FAIL_ON_DEMAND,
                           std::string("QUORVEL_FAULT=") + GetParam().fault};
    const RunResult result = run({"in.txt", "out.uue"}, options);
    EXPECT_TRUE(result.exited) << "ended by signal " << result.status;
    EXPECT_EQ(result.status, 161);
    EXPECT_EQ(hex(result.console),
              hex(bytes_of(banner_then(dots(GetParam().dots) + failure_report("161", "0002:0001")))));
    EXPECT_EQ(read_file(at("out.uue")), bytes_of(large_standard_output().substr(0, GetParam().converted_bytes)));
    EXPECT_EQ(read_file(at("in.txt")), bytes_of(large_uutool_input())) << "the input changed";
}

}  // namespace
}  // namespace quorvel::testing
