// What the real system calls do around a run on POSIX systems, end to end: a
// FIFO as the output whose reader comes late or reads slowly, another process
// racing the program for the output's name, and standard error on a full
// device or joined to the console.
#include "support/bytes.h"
#include "support/console_bytes.h"
#include "support/full_device.h"
#include "support/large_texts.h"
#include "support/sanitized_build.h"
#include "support/scratch_directory.h"
#include "support/shell_run.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace quorvel::testing {
namespace {

const fs::path Examples = QUORVEL_EXAMPLES;

class SystemCalls : public ScratchDirectory {
protected:
    void SetUp() override
    {
        ScratchDirectory::SetUp();
        fs::copy_file(Examples / "sample.txt", at("in.txt"));
        sample_ = read_file(Examples / "sample.txt");
        converted_ = read_file(Examples / "sample.uue");
    }

    Bytes sample_;
    Bytes converted_;
};

// --- a FIFO as the output -------------------------------------------------

// Whether the process has ended, leaving it to be waited for.
bool has_ended(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

void pause_for(std::chrono::microseconds pause)
{
    std::this_thread::sleep_for(pause);
}

// Reads the FIFO, a block at a time with a pause after each, until the run
// writing it has ended and all it wrote is read.  The FIFO gives no bytes and
// no end while a writer is still to come: that is told apart from the end by
// the writer's process.
Bytes read_until_ended(int reader, pid_t writer, std::size_t block, std::chrono::microseconds pause)
{
    constexpr std::chrono::milliseconds NotYetThere{1};
    Bytes all;
    Bytes chunk(block);
    bool ended = false;
    for (;;) {
        const ssize_t got = ::read(reader, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got > 0) {
            all.insert(all.end(), chunk.begin(), chunk.begin() + got);
            pause_for(pause);
            continue;
        }
        // Once the writer has ended, one more read gives whatever it wrote
        // last, and then the end.
        if (ended || got < 0) {
            return all;
        }
        ended = has_ended(writer);
        if (!ended) {
            pause_for(NotYetThere);
        }
    }
}

// Opened for reading without waiting for a writer, then read with waits.
int open_reader(const fs::path& fifo)
{
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) {
        return reader;
    }
    const int flags = ::fcntl(reader, F_GETFL);
    if (flags < 0 || ::fcntl(reader, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(reader);
        return -1;
    }
    return reader;
}

// A FIFO with no reader yet: the program waits for one rather than failing.
// The reader comes a second later; no duration is measured.
TEST_F(SystemCalls, FifoOutputWaitsForItsReader)
{
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    const StartedRun started = start({"in.txt", "fifo"});
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const int reader = open_reader(at("fifo"));
    if (reader < 0) {
        // The run would wait for a reader for ever.
        ::kill(started.pid, SIGKILL);
        (void)finish_program(started);
        FAIL() << "the FIFO cannot be opened for reading";
    }
    const Bytes written = read_until_ended(reader, started.pid, 4096, std::chrono::microseconds(0));
    ::close(reader);
    const RunResult result = finish_program(started);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(".\r\n"))));
    EXPECT_EQ(hex(written), hex(converted_));
}

// A reader already there lets the program open the FIFO at once; it must then
// wait for the reader at each write, not find the FIFO full and fail.  1.3 MB:
// twenty times what a FIFO holds.
TEST_F(SystemCalls, SlowReaderOfAFifoGetsAll)
{
    constexpr std::size_t Lines = 20992;
    write_file(at("big.txt"), bytes_of(full_lines_uutool_input(Lines)));
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    const int reader = open_reader(at("fifo"));
    ASSERT_GE(reader, 0);
    const StartedRun started = start({"big.txt", "fifo"});
    const Bytes written = read_until_ended(reader, started.pid, 4096, std::chrono::microseconds(100));
    ::close(reader);
    const RunResult result = finish_program(started);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(std::string(1312, '.') + "\r\n"))));
    const Bytes expected = bytes_of(full_lines_standard_output(Lines));
    // Too long to show whole: its length, and where it first differs.
    ASSERT_EQ(written.size(), 1322519U);
    const auto differs = std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
    EXPECT_TRUE(differs.first == written.end())
        << "differs from byte " << (differs.first - written.begin()) << ": "
        << hex(Bytes(differs.first, std::min(differs.first + 16, written.end())));
}

// --- a run's input, which another run would write ---------------------------

// Whether another process holds a lock on the file that keeps writers out,
// waiting for it up to ten seconds while the process runs.
bool locked_by(pid_t holder, const fs::path& file)
{
    constexpr int Tries = 10000;
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    bool locked = false;
    for (int attempt = 0; attempt < Tries && !locked && !has_ended(holder); ++attempt) {
        struct flock asked {};
        asked.l_type = F_WRLCK;
        asked.l_whence = SEEK_SET;
        locked = ::fcntl(descriptor, F_GETLK, &asked) == 0 && asked.l_type != F_UNLCK;
        if (!locked) {
            pause_for(std::chrono::milliseconds(1));
        }
    }
    ::close(descriptor);
    return locked;
}

// Run A converts x.uut into a FIFO, whose reader comes only once run B has
// tried to write its own output into x.uut: B is refused with 32 and changes
// nothing, and A's output is the conversion of x.uut as it was.  The second
// text's first block holds no line that would be recoded, so that only the
// lock keeps B from replacing it.
struct HeldInputCase {
    const char* name;
    // Lines before the sample's text, and what they become.
    std::string note;
    std::string converted_note;
};

std::string times(std::size_t count, const std::string& text)
{
    std::string all;
    for (std::size_t turn = 0; turn < count; ++turn) {
        all += text;
    }
    return all;
}

class InputBeingRead : public SystemCalls, public ::testing::WithParamInterface<HeldInputCase> {};

TEST_P(InputBeingRead, IsNotAnotherRunsOutput)
{
    const HeldInputCase& c = GetParam();
    const Bytes text = joined({bytes_of(c.note), sample_});
    write_file(at("x.uut"), text);
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    const StartedRun reading = start({"x.uut", "fifo"});
    EXPECT_TRUE(locked_by(reading.pid, at("x.uut"))) << "run A never held its input";

    const RunResult writing = run({"in.txt", "x.uut"});
    const int reader = open_reader(at("fifo"));
    if (reader < 0) {
        ::kill(reading.pid, SIGKILL);
        (void)finish_program(reading);
        FAIL() << "the FIFO cannot be opened for reading";
    }
    const Bytes written = read_until_ended(reader, reading.pid, 4096, std::chrono::microseconds(0));
    ::close(reader);
    const RunResult read = finish_program(reading);

    EXPECT_EQ(writing.status, 32);
    EXPECT_EQ(hex(writing.console), hex(bytes_of(banner_then(failure_report("032", "0001:0002")))));
    EXPECT_EQ(std::string(writing.errors.begin(), writing.errors.end()),
              "quorvel: x.uut: the file is locked by another run or program\n");
    EXPECT_EQ(hex(read_file(at("x.uut"))), hex(text)) << "run B changed x.uut";
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(hex(written), hex(joined({bytes_of(c.converted_note), converted_})));
}

INSTANTIATE_TEST_SUITE_P(Cases, InputBeingRead,
                         ::testing::Values(HeldInputCase{"UutoolText", "", ""},
                                           // 25,000 bytes, more than the first block.
                                           HeldInputCase{"LongNoteBeforeTheText", times(5000, "note\n"),
                                                         times(5000, "note\r\n")}),
                         CaseName());

// The other way round: run A writes x.uue, waiting at its input, a FIFO that
// the test feeds only once run B has tried to read x.uue as its input.  B is
// refused with 32 rather than convert a half-written text, and makes no
// output; A's output is whole.
TEST_F(SystemCalls, OutputBeingWrittenIsNotAnotherRunsInput)
{
    ASSERT_EQ(::mkfifo(at("fed.txt").c_str(), 0600), 0);
    const StartedRun writing = start({"fed.txt", "x.uue"});
    // Waits for the run to open its input.
    const int feeder = ::open(at("fed.txt").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(feeder, 0);
    for (int attempt = 0; attempt < 10000 && !fs::exists(at("x.uue")) && !has_ended(writing.pid); ++attempt) {
        pause_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(locked_by(writing.pid, at("x.uue"))) << "run A never held its output";

    const RunResult reading = run({"x.uue", "y.out"});
    ASSERT_EQ(::write(feeder, sample_.data(), sample_.size()), static_cast<ssize_t>(sample_.size()));
    ::close(feeder);
    const RunResult written = finish_program(writing);

    EXPECT_EQ(reading.status, 32);
    EXPECT_EQ(hex(reading.console), hex(bytes_of(banner_then(failure_report("032", "0001:0001")))));
    EXPECT_EQ(std::string(reading.errors.begin(), reading.errors.end()),
              "quorvel: x.uue: the file is locked by another run or program\n");
    EXPECT_FALSE(fs::exists(at("y.out"))) << "run B made its output";
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(hex(read_file(at("x.uue"))), hex(converted_));
}

// --- another process racing for the output's name --------------------------

// A process of the test's own that does one thing to the folder again and
// again until it is ended.  Forked, it makes only system calls.
class Racer {
public:
    // As another user (the unprivileged one) when the test runs as root.
    explicit Racer(const std::function<void()>& turn, bool as_unprivileged_user = false)
    {
        pid_ = ::fork();
        if (pid_ == 0) {
#if defined(__linux__)
            // Gone with the test, should it end first.
            (void)::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
            if (as_unprivileged_user && (::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)) {
                ::_exit(ExecFailedStatus);
            }
            for (;;) {
                turn();
            }
        }
    }
    Racer(const Racer&) = delete;
    Racer& operator=(const Racer&) = delete;
    Racer(Racer&&) = delete;
    Racer& operator=(Racer&&) = delete;
    ~Racer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }

    [[nodiscard]] bool running() const
    {
        return pid_ > 0;
    }

private:
    pid_t pid_ = -1;
};

// Enough runs for a race lost one run in a few dozen to show; fewer in the
// sanitizers' builds, where every run takes several times as long.
constexpr int RacedRuns = SanitizedBuild || ThreadSanitizedBuild ? 40 : 300;

// Another process keeps making the output's name and removing it: each look
// that the next call finds out of date is made again, and the run succeeds.
// The racer pauses between its changes, so that it cannot change the name at
// every one of the program's few looks in a row.
TEST_F(SystemCalls, OutputNameMadeAndRemovedMeanwhileStillConverts)
{
    const std::string output = at("out").string();
    const timespec pause{0, 50000};
    const Racer racer([&output, &pause] {
        const int made = ::open(output.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (made >= 0) {
            ::close(made);
        }
        ::nanosleep(&pause, nullptr);
        ::unlink(output.c_str());
        ::nanosleep(&pause, nullptr);
    });
    ASSERT_TRUE(racer.running());
    for (int attempt = 0; attempt < RacedRuns; ++attempt) {
        const RunResult result = run({"in.txt", "out"});
        ASSERT_EQ(result.status, 0) << "run " << attempt << ": "
                                    << std::string(result.errors.begin(), result.errors.end());
    }
}

// Another process keeps renaming a hard link of the input, and a file of its
// own, over the output's name.  Whichever the program finds, the file it
// opens is checked before it is emptied: the input must never lose a byte.
TEST_F(SystemCalls, HardLinkOfTheInputRenamedOverTheOutputNeverHurtsIt)
{
    const std::string input = at("in.txt").string();
    const std::string output = at("out").string();
    const std::string link = at("link").string();
    const std::string decoy = at("decoy").string();
    const Racer racer([&] {
        (void)::link(input.c_str(), link.c_str());
        (void)::rename(link.c_str(), output.c_str());
        const int made = ::open(decoy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (made >= 0) {
            ::close(made);
        }
        (void)::rename(decoy.c_str(), output.c_str());
    });
    ASSERT_TRUE(racer.running());
    for (int attempt = 0; attempt < RacedRuns; ++attempt) {
        const RunResult result = run({"in.txt", "out"});
        ASSERT_TRUE(result.status == 0 || result.status == 5) << "run " << attempt << ": status " << result.status;
        ASSERT_EQ(hex(read_file(at("in.txt"))), hex(sample_)) << "run " << attempt << " changed the input";
    }
}

// --- another user racing for the target of the user's own link -------------

// In a shared sticky folder the user's own link names an entry that is not
// there; another user keeps making that entry appear and vanish.  Whether the
// run finds it there or missing, it must neither write through the other
// user's link nor into their file: every run is refused, and none may end 0.
struct LastLinkRaceCase {
    const char* name;
    // What the other user plants at the link's target and removes again.
    std::function<void(const std::string& target, const std::string& victim)> plant;
};

void PrintTo(const LastLinkRaceCase& c, std::ostream* out)
{
    *out << c.name;
}

// Enough runs for a race lost in one run of a hundred to show; fewer in the
// sanitizers' builds, where every run takes several times as long.
constexpr int LastLinkRuns = SanitizedBuild || ThreadSanitizedBuild ? 300 : 2000;

// What the runs came to.
struct RaceTally {
    // Ended 0: the conversion went through what the other user planted.
    int escapes = 0;
    // Refused, the planted entry seen, or the link's target missing.
    int foreign = 0;
    int dangling = 0;
    int other = 0;
};

class LastLinkRace : public SystemCalls, public ::testing::WithParamInterface<LastLinkRaceCase> {};

TEST_P(LastLinkRace, NeverWritesThroughTheOtherUsersEntry)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to be the victim while another user plants the entry";
    }
    fs::create_directory(at("shared"));
    ASSERT_EQ(::chmod(at("shared").c_str(), 01777), 0);
    fs::create_directory(at("private"));
    ASSERT_EQ(::chmod(at("private").c_str(), 0700), 0);
    const Bytes precious = bytes_of("root's own file\n");
    write_file(at("private/victim.uue"), precious);
    write_file(at("job.txt"), bytes_of("line\r"));
    fs::create_symlink("theirs.uue", at("shared/mine.uue"));
    const std::string target = at("shared/theirs.uue").string();
    const std::string victim = at("private/victim.uue").string();
    const LastLinkRaceCase& c = GetParam();
    const Racer racer([&c, &target, &victim] { c.plant(target, victim); }, true);
    ASSERT_TRUE(racer.running());

    RaceTally tally;
    const std::string foreign = "quorvel: shared/mine.uue: another user's link or file in a shared folder\n";
    const std::string dangling = "quorvel: shared/mine.uue: a symbolic link to nothing\n";
    for (int attempt = 0; attempt < LastLinkRuns; ++attempt) {
        const RunResult result = run({"job.txt", "shared/mine.uue"});
        const std::string errors(result.errors.begin(), result.errors.end());
        if (result.status == 0) {
            ++tally.escapes;
        } else if (result.status == 5 && errors == foreign) {
            ++tally.foreign;
        } else if (result.status == 5 && errors == dangling) {
            ++tally.dangling;
        } else {
            ++tally.other;
        }
    }
    EXPECT_EQ(tally.escapes, 0) << tally.escapes << " of " << LastLinkRuns
                                << " runs wrote through the other user's entry with status 0";
    EXPECT_EQ(hex(read_file(at("private/victim.uue"))), hex(precious)) << "the victim's own file changed";
    EXPECT_EQ(tally.other, 0) << "runs that ended otherwise";
    // Both sides of the race were met, or it was no race.
    EXPECT_GT(tally.foreign, 0) << "the other user's entry was never seen";
    EXPECT_GT(tally.dangling, 0) << "the link's target was never seen missing";
}

INSTANTIATE_TEST_SUITE_P(Cases, LastLinkRace,
                         ::testing::Values(LastLinkRaceCase{"TheirLinkToTheVictimsFile",
                                                            [](const std::string& target, const std::string& victim) {
                                                                (void)::symlink(victim.c_str(), target.c_str());
                                                                (void)::unlink(target.c_str());
                                                            }},
                                           LastLinkRaceCase{"TheirOwnFile",
                                                            [](const std::string& target, const std::string&) {
                                                                const int made = ::open(
                                                                    target.c_str(),
                                                                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                                                                if (made >= 0) {
                                                                    ::close(made);
                                                                }
                                                                (void)::unlink(target.c_str());
                                                            }}),
                         CaseName());

// --- another user planting an output while a batch converts -----------------

// A batch looks at every output before its first file.  In a shared sticky
// folder, while the first file converts, the user's own old b.uue goes and
// another user puts a file or a FIFO (with a reader) in its place: b.txt is
// refused with 5 and nothing is written into what they planted, and the batch
// goes on to c.txt.  The first input is a FIFO that the test feeds only once
// the run has looked at every output and opened it.
struct PlantedCase {
    const char* name;
    bool fifo;
    // The FIFO has a reader, who would get what is written; without one, an
    // open that waited for a reader would hold the run for ever.
    bool read = true;
};

class PlantedMidBatch : public SystemCalls, public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedMidBatch, IsRefusedAndTheBatchGoesOn)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to be the victim while the entry is another user's";
    }
    const PlantedCase& c = GetParam();
    fs::create_directory(at("shared"));
    ASSERT_EQ(::chmod(at("shared").c_str(), 01777), 0);
    ASSERT_EQ(::mkfifo(at("shared/a.txt").c_str(), 0600), 0);
    fs::copy_file(at("in.txt"), at("shared/b.txt"));
    write_file(at("shared/c.txt"), bytes_of("begin line\r"));
    write_file(at("shared/b.uue"), bytes_of("begin 644 b\r\n`\r\nend\r\n"));
    // An earlier output's form, which only the rule for shared folders refuses.
    const Bytes theirs = bytes_of("begin 644 theirs\r\n`\r\nend\r\n");
    const std::string planted = at("shared/b.uue").string();

    const StartedRun batch = start({"--each", "shared/a.txt", "shared/b.txt", "shared/c.txt"});
    // Waits for the run to open its first input, after the looks.
    const int feeder = ::open(at("shared/a.txt").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(feeder, 0);
    ASSERT_EQ(::unlink(planted.c_str()), 0);
    int reader = -1;
    if (c.fifo) {
        ASSERT_EQ(::mkfifo(planted.c_str(), 0666), 0);
        reader = c.read ? open_reader(planted) : -1;
        ASSERT_TRUE(!c.read || reader >= 0);
    } else {
        write_file(planted, theirs);
        ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
    }
    ASSERT_EQ(::chown(planted.c_str(), NobodyId, NobodyId), 0);
    ASSERT_EQ(::write(feeder, sample_.data(), sample_.size()), static_cast<ssize_t>(sample_.size()));
    ::close(feeder);
    const RunResult result = finish_program(batch);

    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(hex(result.console), hex(bytes_of(Banner + "shared/a.txt: .\r\nshared/b.txt: " +
                                                failure_report("005", "0001:0002") + "shared/c.txt: \r\n")));
    EXPECT_EQ(std::string(result.errors.begin(), result.errors.end()),
              "quorvel: shared/b.uue, the output of shared/b.txt: another user's link or file in a shared folder\n");
    if (c.fifo && c.read) {
        // Every writer has gone: a read tells what was written, or the end.
        std::array<unsigned char, 64> got{};
        EXPECT_EQ(::read(reader, got.data(), got.size()), 0) << "the run wrote into their FIFO";
        ::close(reader);
    } else if (!c.fifo) {
        EXPECT_EQ(hex(read_file(at("shared/b.uue"))), hex(theirs)) << "the run wrote into their file";
    }
    EXPECT_EQ(hex(read_file(at("shared/a.uue"))), hex(converted_));
    EXPECT_EQ(hex(read_file(at("shared/c.uue"))), hex(bytes_of("begin line\r\n")));
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedMidBatch,
                         ::testing::Values(PlantedCase{"TheirFile", false}, PlantedCase{"TheirFifo", true},
                                           PlantedCase{"TheirFifoWithoutReader", true, false}),
                         CaseName());

// --- standard output into a file another run reads ------------------------

// Run A reads x.txt into a FIFO nobody reads yet; run B sends "-" into x.txt
// with ">>": B is refused with 32 and appends nothing, and A's output is the
// conversion of x.txt as it was.
TEST_F(SystemCalls, DashIntoAnotherRunsInputIsRefused)
{
    write_file(at("x.txt"), sample_);
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    const StartedRun reading = start({"x.txt", "fifo"});
    EXPECT_TRUE(locked_by(reading.pid, at("x.txt"))) << "run A never held its input";

    const ShellResult appending = shell(directory_, "\"$Q\" in.txt - >> x.txt");
    const int reader = open_reader(at("fifo"));
    if (reader < 0) {
        ::kill(reading.pid, SIGKILL);
        (void)finish_program(reading);
        FAIL() << "the FIFO cannot be opened for reading";
    }
    const Bytes written = read_until_ended(reader, reading.pid, 4096, std::chrono::microseconds(0));
    ::close(reader);
    const RunResult read = finish_program(reading);

    EXPECT_EQ(appending.status, 32);
    EXPECT_EQ(std::string(appending.errors.begin(), appending.errors.end()),
              "quorvel: standard output: the file is locked by another run or program\n");
    EXPECT_EQ(hex(read_file(at("x.txt"))), hex(sample_)) << "run B appended to x.txt";
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(hex(written), hex(converted_));
}

// --- standard error -----------------------------------------------------------

// A standard error that stores nothing is no reason to stop, nor to try again
// for ever: the run ends as it would have, with its console.
TEST_F(SystemCalls, StandardErrorOnTheFullDeviceChangesNothing)
{
    ASSERT_TRUE(full_device_present()) << "/dev/full is not the full device on this machine";
    const ShellResult result = shell(directory_, "timeout 20 \"$Q\" missing.txt 2>/dev/full");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(hex(result.console), hex(bytes_of(banner_then(failure_report("002", "0001:0001")))));
}

// Standard error joined to the console ("2>&1"): the console's report comes
// first, then the line that tells it in words.
struct JoinedCase {
    const char* name;
    std::string script;
    std::string console;
};

class JoinedStandardError : public SystemCalls, public ::testing::WithParamInterface<JoinedCase> {};

TEST_P(JoinedStandardError, ComesAfterTheReport)
{
    write_file(at("big.txt"), bytes_of(large_uutool_input()));
    fs::copy_file(at("in.txt"), at("in.uue"));
    const ShellResult result = shell(directory_, GetParam().script);
    EXPECT_EQ(hex(bytes_of(own_errors(std::string(result.console.begin(), result.console.end())))),
              hex(bytes_of(GetParam().console)));
    EXPECT_TRUE(result.errors.empty()) << std::string(result.errors.begin(), result.errors.end());
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinedStandardError,
                         ::testing::Values(JoinedCase{"MissingInput", "\"$Q\" missing.txt 2>&1",
                                                      banner_then(failure_report("002", "0001:0001")) +
                                                          "quorvel: missing.txt: No such file or directory\n"},
                                           JoinedCase{"OutputWouldBeTheInput", "\"$Q\" in.uue 2>&1",
                                                      banner_then(WouldOverwriteInput) +
                                                          "quorvel: in.uue: the output would overwrite the input; "
                                                          "to write another file: quorvel in.uue OUTPUT\n"},
                                           // Two threads, the second one's write refused by a
                                           // file-size limit of 1,024 bytes: the dots before the
                                           // failed block, the report, the line.
                                           JoinedCase{
                                               "WriteFailsOnTheSecondThread", "ulimit -f 2; \"$Q\" big.txt out 2>&1",
                                               banner_then(std::string(24, '.') + failure_report("101", "0001:0003")) +
                                                   "quorvel: out: File too large\n"}),
                         CaseName());

}  // namespace
}  // namespace quorvel::testing
