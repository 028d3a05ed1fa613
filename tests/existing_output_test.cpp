// An existing output is looked at before it is emptied, up to its first MiB:
// only an earlier output, a uuencode text that a conversion would not change,
// is replaced.  A UUTool text, most likely a second input that a pattern of
// the shell put in the output's place ("quorvel A.TXT B.TXT"), and any other
// file, which a slip named, are refused; -f replaces them all the same.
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
const std::string FullStandardLine = "M" + std::string(60, '!');

const std::string UutoolWords =
    "quorvel: out: is a UUTool text itself, not replaced; to convert several files, use quorvel --each\n";
const std::string PlainWords = "quorvel: out: exists and holds no uuencode text; not replaced (-f replaces it)\n";

enum class Fate { Replaced, RefusedAsUutool, RefusedAsPlain };

struct ExistingCase {
    const char* name;
    std::string existing;
    Fate fate;
};

class ExistingOutput : public ::testing::TestWithParam<ExistingCase> {};

// Refused: the existing bytes stay, the console shows the report and standard
// error the words; else the output is the conversion.
TEST_P(ExistingOutput, IsReplacedOnlyWhenItIsAnEarlierOutput)
{
    const ExistingCase& c = GetParam();
    FakeSystem system;
    system.add_file("in.txt", bytes_of(Input));
    system.add_file("out", bytes_of(c.existing));
    const RunOfFake result = run_against(system, {"in.txt", "out"});
    const std::string told(system.standard_error.begin(), system.standard_error.end());
    if (c.fate == Fate::Replaced) {
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(Converted)));
        EXPECT_EQ(told, "");
    } else {
        EXPECT_EQ(result.status, 5);
        EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(c.existing)));
        EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(failure_report("005", "0001:0002")))));
        EXPECT_EQ(told, c.fate == Fate::RefusedAsUutool ? UutoolWords : PlainWords);
        EXPECT_EQ(system.calls_of(FakeCall::Truncate), 0U) << "emptied before the refusal";
    }
    EXPECT_EQ(system.open_files(), 0U);
}

// The same files with -f: every one is replaced.
TEST_P(ExistingOutput, IsReplacedWhateverItHoldsWithForce)
{
    const ExistingCase& c = GetParam();
    for (const char* force : {"-f", "--force"}) {
        FakeSystem system;
        system.add_file("in.txt", bytes_of(Input));
        system.add_file("out", bytes_of(c.existing));
        const RunOfFake result = run_against(system, {force, "in.txt", "out"});
        EXPECT_EQ(result.status, 0) << force;
        EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(Converted))) << force;
        EXPECT_TRUE(system.standard_error.empty()) << force;
        EXPECT_EQ(system.calls_of(FakeCall::ReadAt), 0U) << force << ": looked at all the same";
    }
}

std::string times(std::size_t count, const std::string& text)
{
    std::string all;
    for (std::size_t turn = 0; turn < count; ++turn) {
        all += text;
    }
    return all;
}

const std::string UutoolText = "begin 644 a\r" + FullUutoolLine + "\r`\rend\r";
const std::string StandardText = "begin 644 a\r\n" + FullStandardLine + "\r\n`\r\nend\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ExistingOutput,
    ::testing::Values(
        ExistingCase{"FullDataLineWithCrs", UutoolText, Fate::RefusedAsUutool},
        ExistingCase{"FullDataLineWithLfs", "begin 644 a\n" + FullUutoolLine + "\n", Fate::RefusedAsUutool},
        ExistingCase{"ShortLastDataLine", "begin 644 hello\rlrfuL;f\\LhdUAxRdj\r`\rend\r", Fate::RefusedAsUutool},
        ExistingCase{"UutoolTextAfterANote", "a note\r\nbegin 644 a\r" + FullUutoolLine + "\r", Fate::RefusedAsUutool},
        // Past the first block: the look reads on until it knows.
        ExistingCase{"UutoolTextAfterManyLineEnds", std::string(30000, '\r') + UutoolText, Fate::RefusedAsUutool},
        ExistingCase{"UutoolTextAfterALongFirstLine", std::string(30000, 'x') + "\r" + UutoolText,
                     Fate::RefusedAsUutool},
        ExistingCase{"UutoolTextAfterAStandardOne", times(400, StandardText) + UutoolText, Fate::RefusedAsUutool},
        ExistingCase{"EarlierConversion", Converted, Fate::Replaced},
        ExistingCase{"StandardFullDataLine", StandardText, Fate::Replaced},
        // Lines in both alphabets, without a letter: recoding would not
        // change them, so they are a standard text's.
        ExistingCase{"DataLinesInBothAlphabets",
                     "begin 644 a\r\nM" + std::string(60, ';') + "\r\n#<=>?\r\n`\r\nend\r\n", Fate::Replaced},
        ExistingCase{"HeaderBeforeTerminator", "begin 644 a\r`\rend\r", Fate::Replaced},
        ExistingCase{"HeaderBeforeEnd", "begin 644 a\r\nend\r\n", Fate::Replaced},
        ExistingCase{"EarlierConversionAfterANote", "Dear Mac user,\r\n" + Converted, Fate::Replaced},
        // Lines that only a "begin " line makes data lines: before one, a
        // lone grave accent or a line of "M" and letters is any text's.
        ExistingCase{"WordBeforeAGraveAccent", "hello\r\n`\r\n", Fate::RefusedAsPlain},
        ExistingCase{"CodeEndingInAGraveAccent", "int main() { return 0; }\n`\n", Fate::RefusedAsPlain},
        ExistingCase{"LineOfMAndLetters", "M" + std::string(60, 'q') + "\n", Fate::RefusedAsPlain},
        ExistingCase{"WordBeforeAGraveAccentThenAConversion", "hello\r\n`\r\n" + Converted, Fate::Replaced},
        ExistingCase{"DataLineWithoutLetters", "M" + std::string(60, ';') + "\r", Fate::RefusedAsPlain},
        ExistingCase{"DataLineAfterOtherText", std::string(300, 'x') + "\r" + FullUutoolLine + "\r",
                     Fate::RefusedAsPlain},
        ExistingCase{"ShortLineWithoutTerminator", "Kaz\rend\r", Fate::RefusedAsPlain},
        ExistingCase{"HeaderAlone", "begin 644 a\r\n", Fate::RefusedAsPlain},
        ExistingCase{"HeaderBeforeProse", "begin 644 a\r\nthe text follows\r\n", Fate::RefusedAsPlain},
        ExistingCase{"OtherText", "Dear Mac user,\r\nthis is a letter.\r\n", Fate::RefusedAsPlain}),
    CaseName());

TEST(ExistingOutput, EmptyFileIsReplacedUnlooked)
{
    FakeSystem system;
    system.add_file("in.txt", bytes_of(Input));
    system.add_file("out", bytes_of(""));
    EXPECT_EQ(run_against(system, {"in.txt", "out"}).status, 0);
    EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(Converted)));
    EXPECT_EQ(system.calls_of(FakeCall::ReadAt), 0U);
}

// The look stops at its first MiB: a UUTool text that starts past it is not
// seen, and an earlier output before it is replaced.
TEST(ExistingOutput, IsLookedAtUpToItsFirstMebibyte)
{
    for (const std::size_t lead : {std::size_t{1048576 - 2000}, std::size_t{1048576 + 10}}) {
        FakeSystem system;
        system.add_file("in.txt", bytes_of(Input));
        const std::string existing = "begin 644 a\r\n`\r\nend\r\n" + std::string(lead, '\n') + UutoolText;
        system.add_file("out", bytes_of(existing));
        const bool seen = lead < 1048576;
        EXPECT_EQ(run_against(system, {"in.txt", "out"}).status, seen ? 5 : 0) << lead;
        EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(seen ? existing : Converted))) << lead;
    }
}

// A UUTool text is known at its first recoded line: the rest is not read.
TEST(ExistingOutput, LookEndsOnceItKnows)
{
    FakeSystem system;
    system.add_file("in.txt", bytes_of(Input));
    system.add_file("out", bytes_of(UutoolText + std::string(200000, '\n')));
    EXPECT_EQ(run_against(system, {"in.txt", "out"}).status, 5);
    EXPECT_EQ(system.calls_of(FakeCall::ReadAt), 1);
}

// A file that may be written but not read cannot be looked at: it is not
// replaced unless -f says so.
TEST(ExistingOutput, OneThatMayNotBeReadIsReplacedOnlyWithForce)
{
    for (const int refusal : {5, 32}) {
        for (const bool force : {false, true}) {
            FakeSystem system;
            system.add_file("in.txt", bytes_of(Input));
            system.add_file("out", bytes_of(StandardText));
            system.failures = {{FakeCall::OpenExisting, 1, {refusal, 13, false}}};
            std::vector<const char*> arguments = {"in.txt", "out"};
            if (force) {
                arguments.insert(arguments.begin(), "-f");
            }
            EXPECT_EQ(run_against(system, arguments).status, force ? 0 : 5) << refusal;
            EXPECT_EQ(system.calls_of(FakeCall::ReadAt), 0U) << refusal;
            EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(force ? Converted : StandardText))) << refusal;
            const std::string told(system.standard_error.begin(), system.standard_error.end());
            EXPECT_EQ(told, force ? ""
                                  : "quorvel: out: exists and cannot be read to see whether it holds uuencode "
                                    "text; not replaced (-f replaces it)\n")
                << refusal;
        }
    }
}

// Refused both ways, the file is refused as any file the system refuses.
TEST(ExistingOutput, RefusedForWritingTooIsTheSystemsFailure)
{
    FakeSystem system;
    system.add_file("in.txt", bytes_of(Input));
    system.add_file("out", bytes_of("old"));
    system.failures = {{FakeCall::OpenExisting, 1, {5, 13, false}}, {FakeCall::OpenExisting, 2, {5, 13, false}}};
    const RunOfFake result = run_against(system, {"-f", "in.txt", "out"});
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(failure_report("005", "0001:0002")))));
    EXPECT_EQ(hex(*system.file("out")), hex(bytes_of("old")));
}

TEST(ExistingOutput, FailedLookIsTheOutputsFailure)
{
    for (const int which : {1, 2}) {
        FakeSystem system;
        system.add_file("in.txt", bytes_of(Input));
        const std::string existing = "begin 644 a\r\n" + std::string(40000, '`') + "\r\n";
        system.add_file("out", bytes_of(existing));
        system.failures = {{FakeCall::ReadAt, which, {161, 5, false}}};
        const RunOfFake result = run_against(system, {"in.txt", "out"});
        EXPECT_EQ(result.status, 161) << which;
        EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(failure_report("161", "0001:0002"))))) << which;
        EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(existing))) << which;
        EXPECT_EQ(system.open_files(), 0U) << which;
    }
}

}  // namespace
}  // namespace quorvel::testing
