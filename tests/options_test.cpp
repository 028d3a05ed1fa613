// The options and the standard streams in-process, against the stand-in for
// the system, on one thread and two: -k, -q, "-", and the standard-error line
// that never loses its reason.
#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/fake_run.h"
#include "support/fake_system.h"
#include "support/large_texts.h"

#include <gtest/gtest.h>
#include <string>

namespace quorvel::testing {
namespace {

// 2001-02-03 04:14:56 UTC and a fraction, as a system tells it.
constexpr platform::FileTime InputTime{981173696, 123456789};

const std::string WholeRun = banner_then(std::string(125, '.') + "\r\n");

bool same_time(const platform::FileTime& left, const platform::FileTime& right)
{
    return left.seconds == right.seconds && left.nanoseconds == right.nanoseconds;
}

std::string errors_of(const FakeSystem& system)
{
    return {system.standard_error.begin(), system.standard_error.end()};
}

class Options : public ::testing::TestWithParam<Threads> {
protected:
    void SetUp() override
    {
        system_.add_file("in.txt", bytes_of(large_uutool_input()));
        system_.set_time("in.txt", InputTime);
        system_.add_file("out", bytes_of(OldOutput));
    }

    FakeSystem system_;
};

// The time is set after the last write, which would give the file a time of
// its own, and before the close.
TEST_P(Options, KeepDateGivesTheOutputTheInputsTime)
{
    const RunOfFake result = run_against(system_, {"-k", "in.txt", "out"}, GetParam());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(result.console), hex(bytes_of(WholeRun)));
    EXPECT_EQ(hex(*system_.file("out")), hex(bytes_of(large_standard_output())));
    EXPECT_TRUE(same_time(system_.time_of("out"), InputTime));
    EXPECT_TRUE(same_time(system_.time_of("in.txt"), InputTime));
    EXPECT_EQ(system_.calls_of(FakeCall::SetModified), 1);
    EXPECT_EQ(system_.open_files(), 0U);
}

TEST_P(Options, WithoutKeepDateTheTimeIsLeftAlone)
{
    const RunOfFake result = run_against(system_, {"in.txt", "out"}, GetParam());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(system_.calls_of(FakeCall::SetModified), 0);
    EXPECT_TRUE(same_time(system_.time_of("out"), FakeSystem::WriteTime));
}

// A date that cannot be set fails the close's step, after the whole output is
// stored; the file is closed all the same.
TEST_P(Options, DateNotKeptIsToldAtTheClose)
{
    system_.failures = {{FakeCall::SetModified, 1, {5, 1, false}}};
    const RunOfFake result = run_against(system_, {"--keep-date", "in.txt", "out"}, GetParam());
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console),
              hex(bytes_of(banner_then(std::string(125, '.') + failure_report("005", "0001:0005")))));
    EXPECT_EQ(errors_of(system_), "quorvel: out: the input's date was not kept: system error 1\n");
    EXPECT_EQ(hex(*system_.file("out")), hex(bytes_of(large_standard_output())));
    EXPECT_EQ(system_.calls_of(FakeCall::CloseOutput), 1);
    EXPECT_EQ(system_.open_files(), 0U);
}

// Standard output is written where the shell left it, and neither locked,
// emptied nor read; the console stays out of it.
TEST_P(Options, DashIsAFilter)
{
    system_.standard_input_file = "in.txt";
    system_.standard_output_file = "out";
    const RunOfFake result = run_against(system_, {"-k", "-"}, GetParam());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(result.console), hex(bytes_of("")));
    EXPECT_EQ(hex(*system_.file("out")), hex(bytes_of(OldOutput + large_standard_output())));
    EXPECT_EQ(system_.calls_of(FakeCall::OpenStandard), 2);
    for (const FakeCall call : {FakeCall::OpenInput, FakeCall::FindOutput, FakeCall::Lock, FakeCall::Empty,
                                FakeCall::ReadStart, FakeCall::SetModified}) {
        EXPECT_EQ(system_.calls_of(call), 0) << "call " << static_cast<int>(call);
    }
    EXPECT_EQ(system_.open_files(), 0U);
}

TEST_P(Options, QuietShowsNoReportButTellsTheFailure)
{
    system_.failures = {{FakeCall::Write, 2, {101, 28, false}}};
    const RunOfFake result = run_against(system_, {"in.txt", "out", "-q"}, GetParam());
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(hex(result.console), hex(bytes_of("")));
    EXPECT_EQ(errors_of(system_), "quorvel: out: system error 28\n");
}

INSTANTIATE_TEST_SUITE_P(Threads, Options, ::testing::Values(Threads::One, Threads::Two));

// A name too long for the line keeps its start and its end, and the reason
// is whole.
TEST(ErrorLine, ShortensALongNameInItsMiddle)
{
    const std::string name = "s" + std::string(199998, 'n') + "e";
    FakeSystem system;
    system.failures = {{FakeCall::OpenInput, 1, {3, 36, false}}};
    const RunOfFake result = run_against(system, {name.c_str(), "out"});
    EXPECT_EQ(result.status, 3);
#if defined(_WIN32)
    const std::string shortened = "s" + std::string(49647, 'n') + "..." + std::string(49647, 'n') + "e";
#else
    const std::string shortened = "s" + std::string(2544, 'n') + "..." + std::string(2544, 'n') + "e";
#endif
    EXPECT_EQ(errors_of(system), "quorvel: " + shortened + ": system error 36\n");
}

}  // namespace
}  // namespace quorvel::testing
