// The output written on a second thread, in-process against the stand-in for
// the system: when the second thread is started at all, and what the user
// sees when its writes are slow, so that the first thread runs ahead and the
// ring of blocks between them fills.  Nothing here times the run: the slow
// writes only make the first thread wait for room, and the results are the
// same however long anything takes.
#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/fake_run.h"
#include "support/fake_system.h"
#include "support/large_texts.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <string>

namespace quorvel::testing {
namespace {

using namespace std::chrono_literals;

std::string dots(std::size_t count)
{
    return std::string(count, '.');
}

// An input of more than four blocks (124,020 bytes), converted from a file into
// a file: on a second thread only when the run may use another processor.
TEST(SecondThread, IsStartedOnlyWhenTheRunMayUseAnotherProcessor)
{
    for (const Processors processors : {Processors::One, Processors::Several}) {
        // What the run knows of its processors; the rest as the run decides.
        RunSettings settings = settings_for(Threads::AsTheRunDecides);
        settings.processors = processors;
        FakeSystem system;
        system.add_file("in.txt", bytes_of(large_uutool_input()));
        const RunOfFake result = run_against(system, {"in.txt", "out"}, settings);
        const bool several = processors == Processors::Several;
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(system.calls_off_the_first_thread() > 0, several)
            << (several ? "no call came from a second thread" : "a second thread was started on one processor");
        EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(dots(125) + "\r\n"))));
        EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(large_standard_output())));
    }
}

// 12,000 data lines: 744,020 bytes read in 31 blocks; 756,023 bytes written as
// 30 blocks of 24,576 bytes and a last one of 18,743 at the close.  The 30th
// block fills while the 11,703rd data line is written, when the 11,704th has
// been recoded: 731 dots are out before that write.  The whole run makes 750.
constexpr std::size_t ManyLines = 12000;

class SlowWrites : public ::testing::TestWithParam<Threads> {};

TEST_P(SlowWrites, KeepTheOutputExact)
{
    FakeSystem system;
    system.add_file("in.txt", bytes_of(full_lines_uutool_input(ManyLines)));
    system.add_file("out", bytes_of(OldOutput));
    system.write_pause = 1ms;
    const RunOfFake result = run_against(system, {"in.txt", "out"}, GetParam());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(system.calls_of(FakeCall::Write), 31);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(dots(750) + "\r\n"))));
    EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(full_lines_standard_output(ManyLines))));
    EXPECT_EQ(system.open_files(), 0U) << "a file was left open";
}

// The first thread has gone on recoding far beyond the failed block: the
// console is cut back to the dots made before it, and the output holds the 29
// blocks before it.
TEST_P(SlowWrites, FailedThirtiethShowsTheDotsMadeBeforeItsBlock)
{
    FakeSystem system;
    system.add_file("in.txt", bytes_of(full_lines_uutool_input(ManyLines)));
    system.add_file("out", bytes_of(OldOutput));
    system.write_pause = 1ms;
    system.failures = {{FakeCall::Write, 30, {101, 28, false}}};
    const RunOfFake result = run_against(system, {"in.txt", "out"}, GetParam());
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(system.calls_of(FakeCall::Write), 30) << "a block after the failed one was written";
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(dots(731) + failure_report("101", "0001:0003")))));
    EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(full_lines_standard_output(ManyLines).substr(0, 712704))));
    EXPECT_EQ(std::string(system.standard_error.begin(), system.standard_error.end()),
              "quorvel: out: system error 28\n");
    EXPECT_EQ(system.open_files(), 0U) << "a file was left open";
}

// A batch of two such texts, the second's 30th write failing: its dots start
// from what the first file left, and are cut back to exactly those made
// before its failed block, as one thread shows them.  The first file's output
// is whole, the second keeps its 29 blocks.
TEST_P(SlowWrites, SecondFileOfABatchShowsTheDotsMadeBeforeItsFailedBlock)
{
    FakeSystem system;
    system.add_file("a.txt", bytes_of(full_lines_uutool_input(ManyLines)));
    system.add_file("b.txt", bytes_of(full_lines_uutool_input(ManyLines)));
    system.write_pause = 1ms;
    system.failures = {{FakeCall::Write, 31 + 30, {101, 28, false}}};
    const RunOfFake result = run_against(system, {"--each", "a.txt", "b.txt"}, GetParam());
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(system.calls_of(FakeCall::Write), 61) << "a block after the failed one was written";
    EXPECT_EQ(hex(result.console), hex(bytes_of(Banner + "a.txt: " + dots(750) + "\r\nb.txt: " + dots(731) +
                                                failure_report("101", "0001:0003"))));
    EXPECT_EQ(hex(*system.file("a.uue")), hex(bytes_of(full_lines_standard_output(ManyLines))));
    EXPECT_EQ(hex(*system.file("b.uue")), hex(bytes_of(full_lines_standard_output(ManyLines).substr(0, 712704))));
    EXPECT_EQ(system.open_files(), 0U) << "a file was left open";
}

// A text of two bodies of 1,200 full data lines each, decoded into two files
// of 54,000 bytes: three writes each, two blocks of 24,576 bytes and the rest
// at the body's end.  The second file's second block fills when its 1,093rd
// line is taken, once the 1,094th is recoded: 2,294 lines in all, 143 dots.
// Its write fails: the console shows those, on one thread or on two, each
// body with its own.
TEST_P(SlowWrites, SecondBodyShowsTheDotsMadeBeforeItsFailedBlock)
{
    constexpr std::size_t BodyLines = 1200;
    std::string text;
    for (const char* name : {"a.bin", "b.bin"}) {
        text += std::string("begin 644 ") + name + "\r";
        for (std::size_t line = 0; line < BodyLines; ++line) {
            text += "M" + std::string(60, 'a') + "\r";
        }
        text += "`\rend\r";
    }
    FakeSystem system;
    system.add_file("text.txt", bytes_of(text));
    system.write_pause = 1ms;
    system.failures = {{FakeCall::Write, 5, {101, 28, false}}};
    const RunOfFake result = run_against(system, {"-d", "text.txt"}, GetParam());
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(system.calls_of(FakeCall::Write), 5) << "a block after the failed one was written";
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(dots(143) + failure_report("101", "0001:0003")))));
    // "M" and sixty "!": 45 bytes of 0x04, 0x10, 0x41 in turn.
    std::string decoded;
    for (std::size_t triple = 0; triple < BodyLines * 15; ++triple) {
        decoded += "\x04\x10\x41";
    }
    ASSERT_TRUE(system.file("a.bin").has_value());
    EXPECT_EQ(hex(*system.file("a.bin")), hex(bytes_of(decoded)));
    EXPECT_FALSE(system.file("b.bin").has_value()) << "the part of a file was left";
    EXPECT_EQ(system.open_files(), 0U) << "a file was left open";
}

// Lines of one grave accent, each recoding the one before: 8,192 lines, 512
// dots, to a block of output, so that the dots of the blocks waiting in the
// ring are more than the console holds, and the console, full, waits for the
// writer.  Each write waits 5 ms, time enough for the first thread to make
// far more than the console holds before the first block is stored.  393,216
// lines: 48 blocks, 24,576 dots.  The 20th block is handed over once the
// 163,841st line is recoded: 10,240 dots before it.
constexpr std::size_t GraveAccentLines = 393216;
constexpr std::chrono::milliseconds GraveAccentWritePause = 5ms;

TEST_P(SlowWrites, FullConsoleShowsEveryDotOnce)
{
    FakeSystem system;
    system.add_file("in.txt", bytes_of(grave_accent_lines(GraveAccentLines)));
    system.write_pause = GraveAccentWritePause;
    const RunOfFake result = run_against(system, {"in.txt", "out"}, GetParam());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(system.calls_of(FakeCall::Write), 48);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(dots(24576) + "\r\n"))));
    std::string expected;
    for (std::size_t line = 0; line < GraveAccentLines; ++line) {
        expected += "`\r\n";
    }
    EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(expected)));
}

TEST_P(SlowWrites, FullConsoleFailedTwentiethShowsTheDotsMadeBeforeItsBlock)
{
    FakeSystem system;
    system.add_file("in.txt", bytes_of(grave_accent_lines(GraveAccentLines)));
    system.write_pause = GraveAccentWritePause;
    system.failures = {{FakeCall::Write, 20, {101, 28, false}}};
    const RunOfFake result = run_against(system, {"in.txt", "out"}, GetParam());
    EXPECT_EQ(result.status, 101);
    EXPECT_EQ(system.calls_of(FakeCall::Write), 20) << "a block after the failed one was written";
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(dots(10240) + failure_report("101", "0001:0003")))));
    std::string expected;
    // The 19 blocks stored: 8,192 lines each.
    for (std::size_t line = 0; line < std::size_t{19} * 8192; ++line) {
        expected += "`\r\n";
    }
    EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(expected)));
    EXPECT_EQ(system.open_files(), 0U) << "a file was left open";
}

std::string threads_name(const ::testing::TestParamInfo<Threads>& threads)
{
    return threads.param == Threads::One ? "OnOneThread" : "OnTwoThreads";
}

INSTANTIATE_TEST_SUITE_P(Cases, SlowWrites, ::testing::Values(Threads::One, Threads::Two), threads_name);

// Whether standard output had received more than the text before the progress
// at one of its writes made before so many calls of a kind: the user was shown
// progress while the run was going.
bool progress_shown_before(const FakeSystem& system, std::size_t text_before, FakeCall call, int calls)
{
    return std::any_of(system.output_writes.begin(), system.output_writes.end(),
                       [&](const FakeSystem::OutputWrite& write) {
                           const auto made = write.calls.find(call);
                           return write.received > text_before && (made == write.calls.end() || made->second < calls);
                       });
}

// 40,000 data lines: 2,480,020 bytes read in 101 blocks and a last read that
// finds the end, and 2,500 dots, fewer than the console holds, so that only the
// pace makes them go out before the end.  Each write waits 2 ms, so at most
// 50 blocks are stored in the first 100 ms, and the first thread, which hands
// over at most 16 more than are stored, makes more than 30 of its reads after
// them.
TEST(SlowWrites, ConsoleShowsProgressWhileTheReadsGoOn)
{
    constexpr std::size_t Lines = 40000;
    FakeSystem system;
    system.add_file("in.txt", bytes_of(full_lines_uutool_input(Lines)));
    system.write_pause = 2ms;
    EXPECT_EQ(run_with_console_on_system(system, {"in.txt", "out"}, Threads::Two), 0);
    ASSERT_EQ(system.calls_of(FakeCall::Read), 102);
    EXPECT_EQ(hex(system.standard_output), hex(bytes_of(banner_then(dots(2500) + "\r\n"))));
    EXPECT_TRUE(progress_shown_before(system, banner_then("").size(), FakeCall::Read, 102))
        << "no dot was shown before the last read";
    EXPECT_EQ(hex(*system.file("out")), hex(bytes_of(full_lines_standard_output(Lines))));
}

// A batch of 40 small files whose one write each waits 10 ms: their 440 bytes
// of lines, far fewer than the console holds, go out at the pace, while the
// batch is going.
TEST(SlowWrites, BatchShowsItsLinesWhileItGoesOn)
{
    constexpr int Files = 40;
    FakeSystem system;
    std::vector<std::string> names;
    std::string lines;
    for (int file = 0; file < Files; ++file) {
        names.push_back("f" + std::to_string(10 + file) + ".txt");
        system.add_file(names.back(), bytes_of("line\r"));
        lines += names.back() + ": \r\n";
    }
    system.write_pause = 10ms;
    std::vector<const char*> arguments{"--each"};
    for (const std::string& name : names) {
        arguments.push_back(name.c_str());
    }
    EXPECT_EQ(run_with_console_on_system(system, arguments, Threads::AsTheRunDecides), 0);
    ASSERT_EQ(system.calls_of(FakeCall::CloseOutput), Files);
    EXPECT_EQ(hex(system.standard_output), hex(bytes_of(Banner + lines)));
    EXPECT_TRUE(progress_shown_before(system, Banner.size(), FakeCall::CloseOutput, Files))
        << "no line was shown before the last file was done";
}

}  // namespace
}  // namespace quorvel::testing
