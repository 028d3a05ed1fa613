// An existing output is looked at before it is emptied: one that is itself a
// UUTool text, most likely a second input that a pattern of the shell put in
// the output's place ("quorvel A.TXT B.TXT"), is refused; anything else is
// replaced as ever.
#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/fake_run.h"
#include "support/fake_system.h"

#include <gtest/gtest.h>
#include <string>

namespace quorvel::testing {
namespace {

const std::string Input = "begin 644 pic\rKaz\r`\rend\r";
const std::string Converted = "begin 644 pic\r\nK!:\r\n`\r\nend\r\n";
const std::string FullUutoolLine = "M" + std::string(20, 'a') + std::string(20, ';') + std::string(20, 'z');

const std::string RefusedWords =
    "quorvel: out: is a UUTool text itself, not replaced; to convert several files, use quorvel --each\n";

struct ExistingCase {
    const char* name;
    std::string existing;
    // Refused: the existing bytes stay, the console shows the report and
    // standard error the words; else the output is the conversion.
    bool refused;
};

class ExistingOutput : public ::testing::TestWithParam<ExistingCase> {};

TEST_P(ExistingOutput, IsReplacedUnlessItIsAUutoolText)
{
    const ExistingCase& c = GetParam();
    FakeSystem system;
    system.add_file("in.txt", bytes_of(Input));
    system.add_file("out", bytes_of(c.existing));
    const RunOfFake result = run_against(system, {"in.txt", "out"});
    const std::string told(system.standard_error.begin(), system.standard_error.end());
    if (c.refused) {
        EXPECT_EQ(result.status, 5);
        EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(c.existing)));
        EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(failure_report("005", "0001:0002")))));
        EXPECT_EQ(told, RefusedWords);
        EXPECT_EQ(system.calls_of(FakeCall::Empty), 0U) << "emptied before the refusal";
    } else {
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(Converted)));
        EXPECT_EQ(told, "");
    }
    EXPECT_EQ(system.open_files(), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExistingOutput,
    ::testing::Values(
        ExistingCase{"FullDataLineWithCrs", "begin 644 a\r" + FullUutoolLine + "\r`\rend\r", true},
        ExistingCase{"FullDataLineWithLfs", "begin 644 a\n" + FullUutoolLine + "\n", true},
        ExistingCase{"ShortLastDataLine", "begin 644 hello\rlrfuL;f\\LhdUAxRdj\r`\rend\r", true},
        ExistingCase{"DataLineAfterOtherText", std::string(300, 'x') + "\r" + FullUutoolLine + "\r", true},
        ExistingCase{"EarlierConversion", Converted, false},
        ExistingCase{"StandardFullDataLine", "begin 644 a\r\nM" + std::string(60, '!') + "\r\n`\r\nend\r\n", false},
        // Passes the alphabet test, but recoding would change no byte.
        ExistingCase{"DataLineWithoutLetters", "M" + std::string(60, ';') + "\r", false},
        ExistingCase{"ShortLineWithoutTerminator", "Kaz\rend\r", false},
        ExistingCase{"HeaderBeforeTerminator", "begin 644 a\r`\rend\r", false},
        ExistingCase{"OtherText", "Dear Mac user,\r\nthis is a letter.\r\n", false}, ExistingCase{"Empty", "", false}),
    CaseName());

// Only the first block is looked at: a data line further on is not seen.
TEST(ExistingOutput, OnlyItsFirstBlockIsLookedAt)
{
    FakeSystem system;
    system.add_file("in.txt", bytes_of(Input));
    system.add_file("out", bytes_of(std::string(24576, 'x') + "\r" + FullUutoolLine + "\r"));
    EXPECT_EQ(run_against(system, {"in.txt", "out"}).status, 0);
    EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(Converted)));
}

// A file that may be written but not read cannot be looked at: it is opened
// for writing alone and replaced as before.
TEST(ExistingOutput, OneThatMayNotBeReadIsReplaced)
{
    for (const int refusal : {5, 32}) {
        FakeSystem system;
        system.add_file("in.txt", bytes_of(Input));
        system.add_file("out", bytes_of("begin 644 a\r" + FullUutoolLine + "\r"));
        system.failures = {{FakeCall::OpenExisting, 1, {refusal, 13, false}}};
        EXPECT_EQ(run_against(system, {"in.txt", "out"}).status, 0) << refusal;
        EXPECT_EQ(system.calls_of(FakeCall::ReadStart), 0U) << refusal;
        EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(Converted))) << refusal;
    }
}

// Refused both ways, the file is refused as any file the system refuses.
TEST(ExistingOutput, RefusedForWritingTooIsTheSystemsFailure)
{
    FakeSystem system;
    system.add_file("in.txt", bytes_of(Input));
    system.add_file("out", bytes_of("old"));
    system.failures = {{FakeCall::OpenExisting, 1, {5, 13, false}}, {FakeCall::OpenExisting, 2, {5, 13, false}}};
    const RunOfFake result = run_against(system, {"in.txt", "out"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(failure_report("005", "0001:0002")))));
    EXPECT_EQ(hex(*system.file("out")), hex(bytes_of("old")));
}

TEST(ExistingOutput, FailedLookIsTheOutputsFailure)
{
    FakeSystem system;
    system.add_file("in.txt", bytes_of(Input));
    system.add_file("out", bytes_of("old"));
    system.failures = {{FakeCall::ReadStart, 1, {161, 5, false}}};
    const RunOfFake result = run_against(system, {"in.txt", "out"});
    EXPECT_EQ(result.status, 161);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(failure_report("161", "0001:0002")))));
    EXPECT_EQ(hex(*system.file("out")), hex(bytes_of("old")));
    EXPECT_EQ(system.open_files(), 0U);
}

}  // namespace
}  // namespace quorvel::testing
