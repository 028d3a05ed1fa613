// The POSIX side of the platform layer: how errno values become the DOS error
// numbers that users see, what the system tells of the processors a run may
// use, and the folders that a batch holds.
#include "driver/output_name.h"
#include "platform/platform.h"
#include "platform/threads.h"
#include "support/bytes.h"
#include "support/name_cases.h"
#include "support/scratch_directory.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quorvel::testing {
namespace {

struct ErrnoCase {
    int error;
    platform::Direction direction;
    int dos_error;
};

void PrintTo(const ErrnoCase& c, std::ostream* out)
{
    *out << "errno " << c.error << (c.direction == platform::Direction::Reading ? " reading" : " writing");
}

class DosErrorFromErrno : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(DosErrorFromErrno, MapsToTheDosNumber)
{
    EXPECT_EQ(platform::dos_error_from_system(GetParam().error, GetParam().direction), GetParam().dos_error)
        << "errno " << GetParam().error;
}

const ErrnoCase ErrnoCases[] = {
    ErrnoCase{ENOENT, platform::Direction::Writing, 3},       ErrnoCase{ENOTDIR, platform::Direction::Reading, 3},
    ErrnoCase{ENAMETOOLONG, platform::Direction::Reading, 3}, ErrnoCase{EMFILE, platform::Direction::Reading, 4},
    ErrnoCase{ENFILE, platform::Direction::Writing, 4},       ErrnoCase{EACCES, platform::Direction::Reading, 5},
    ErrnoCase{EPERM, platform::Direction::Writing, 5},        ErrnoCase{EISDIR, platform::Direction::Writing, 5},
    ErrnoCase{ETXTBSY, platform::Direction::Writing, 5},      ErrnoCase{EBADF, platform::Direction::Reading, 6},
    ErrnoCase{EROFS, platform::Direction::Writing, 150},      ErrnoCase{ENXIO, platform::Direction::Reading, 152},
    ErrnoCase{ENODEV, platform::Direction::Reading, 152},
// A system without Linux's own error for a drive with no medium has no row.
#if !defined(QUORVEL_PORTABLE_POSIX)
    ErrnoCase{ENOMEDIUM, platform::Direction::Reading, 152},
#endif
    ErrnoCase{EIO, platform::Direction::Reading, 161},        ErrnoCase{EIO, platform::Direction::Writing, 160},
    ErrnoCase{ENOSPC, platform::Direction::Writing, 101},     ErrnoCase{EDQUOT, platform::Direction::Writing, 101},
    ErrnoCase{EFBIG, platform::Direction::Writing, 101},      ErrnoCase{EINVAL, platform::Direction::Reading, 162},
    ErrnoCase{ELOOP, platform::Direction::Writing, 162}};

INSTANTIATE_TEST_SUITE_P(Cases, DosErrorFromErrno, ::testing::ValuesIn(ErrnoCases));

// A name is never cut: the longest that Linux opens (4,096 bytes with its NUL)
// still gets its extension, and a longer one is refused rather than cut.
TEST(DeriveOutputName, LongestNameKeepsItsExtension)
{
    FileName derived;
    ASSERT_TRUE(derive_output_name(std::string(4096, 'n').c_str(), derived));
    EXPECT_EQ(derived.size(), 4100U);
    EXPECT_FALSE(derive_output_name(std::string(4097, 'n').c_str(), derived));
    EXPECT_EQ(derived.size(), 0U);
}

#if defined(CPU_SET)
// What the platform says on a thread of its own whose set of processors is
// narrowed to the first so many of those the tests may use.  The set ends
// with the thread: the tests' own is never changed.
struct NarrowedAnswer {
    bool narrowed = false;
    bool several = false;
};

NarrowedAnswer answer_on_processors(int count)
{
    NarrowedAnswer answer;
    std::thread narrowed([count, &answer] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
            return;
        }
        cpu_set_t chosen;
        CPU_ZERO(&chosen);
        int taken = 0;
        for (std::size_t processor = 0; processor < std::size_t{CPU_SETSIZE} && taken < count; ++processor) {
            if (CPU_ISSET(processor, &allowed)) {
                CPU_SET(processor, &chosen);
                ++taken;
            }
        }
        answer.narrowed = taken == count && ::sched_setaffinity(0, sizeof chosen, &chosen) == 0;
        answer.several = platform::may_use_several_processors();
    });
    narrowed.join();
    return answer;
}

// As under taskset -c 0: a second thread could only take turns with the first.
TEST(MayUseSeveralProcessors, NotWithOneProcessor)
{
    const NarrowedAnswer answer = answer_on_processors(1);
    ASSERT_TRUE(answer.narrowed) << "the thread's set of processors could not be narrowed";
#if defined(QUORVEL_PORTABLE_POSIX)
    // Built without Linux's affinity calls, it counts the processors online.
    EXPECT_EQ(answer.several, ::sysconf(_SC_NPROCESSORS_ONLN) > 1);
#else
    EXPECT_FALSE(answer.several);
#endif
}

TEST(MayUseSeveralProcessors, WithTwoProcessors)
{
    const NarrowedAnswer answer = answer_on_processors(2);
    if (!answer.narrowed) {
        GTEST_SKIP() << "the tests may use only one processor";
    }
    EXPECT_TRUE(answer.several);
}
#endif
class HeldFolder : public ScratchDirectory {
protected:
    platform::System& system = platform::this_system();
};

// A held folder finds its entries by their own names, and a look kept from an
// earlier find stands for the look: what changed since is not seen until the
// open, which finds the name gone.
TEST_F(HeldFolder, FindsItsEntriesAndKeepsTheLook)
{
    fs::create_directory(at("sub"));
    write_file(at("sub/out"), bytes_of("old"));
    platform::Folder folder;
    ASSERT_FALSE(system.find_folder((at("sub").string() + "/").c_str(), folder).failed());
    platform::FileFacts folder_facts;
    ASSERT_FALSE(system.stat(folder.file(), folder_facts).failed());
    EXPECT_EQ(folder_facts.kind, platform::FileKind::Directory);

    platform::OutputLook look;
    platform::OutputPlace place;
    ASSERT_FALSE(system.find_output_from(folder, "out", look, place).failed());
    EXPECT_TRUE(look.kept);
    EXPECT_EQ(place.kind, platform::EntryKind::Present);
    EXPECT_EQ(place.facts.size, 3U);
    place.folder.close();

    fs::remove(at("sub/out"));
    platform::OutputPlace again;
    ASSERT_FALSE(system.find_output_from(folder, "out", look, again).failed());
    EXPECT_EQ(again.kind, platform::EntryKind::Present) << "the kept look was not taken";
    platform::File output{};
    const platform::Outcome opened = system.open_existing(again, platform::Access::Writing, output);
    EXPECT_TRUE(opened.failed());
    EXPECT_TRUE(opened.name_changed);
    again.folder.close();
    EXPECT_FALSE(fs::exists(at("sub/out")));

    platform::OutputLook fresh;
    platform::OutputPlace missing;
    ASSERT_FALSE(system.find_output_from(folder, "out", fresh, missing).failed());
    EXPECT_EQ(missing.kind, platform::EntryKind::Missing);
    missing.folder.close();
}

// A name found through a link from the held folder is no entry of it: its
// look is not kept, and its place holds the folder the link leads to.
TEST_F(HeldFolder, LinkedNameIsNotKept)
{
    fs::create_directory(at("sub"));
    fs::create_directory(at("elsewhere"));
    write_file(at("elsewhere/target"), bytes_of("old"));
    fs::create_symlink(at("elsewhere/target"), at("sub/out"));
    platform::Folder folder;
    ASSERT_FALSE(system.find_folder(at("sub").c_str(), folder).failed());
    platform::OutputLook look;
    platform::OutputPlace place;
    ASSERT_FALSE(system.find_output_from(folder, "out", look, place).failed());
    EXPECT_FALSE(look.kept);
    EXPECT_EQ(place.kind, platform::EntryKind::Present);
    EXPECT_TRUE(place.folder.owned());
    platform::File output{};
    ASSERT_FALSE(system.open_existing(place, platform::Access::Writing, output).failed());
    place.folder.close();
    const Bytes written = bytes_of("new");
    EXPECT_FALSE(system.write_all(output, written.data(), written.size()).failed());
    EXPECT_FALSE(system.close(output, platform::Direction::Writing).failed());
    EXPECT_EQ(hex(read_file(at("elsewhere/target"))), hex(bytes_of("new")));
}

// A regular file looked at, and a FIFO that nobody reads put in its name
// before the open: the open that never waits finds no reader, and tells the
// name changed, for the caller to look again, instead of holding the run until
// a reader comes.  Looked at again it is a FIFO, which is opened once it has
// a reader, and what is written goes to that reader.
TEST_F(HeldFolder, FileThatBecameAFifoWithoutReaderIsAChangedName)
{
    write_file(at("out"), bytes_of("old"));
    platform::OutputPlace place;
    ASSERT_FALSE(system.find_output(at("out").c_str(), place).failed());
    ASSERT_EQ(place.facts.kind, platform::FileKind::Regular);
    fs::remove(at("out"));
    ASSERT_EQ(::mkfifo(at("out").c_str(), 0600), 0);
    platform::File output{};
    const platform::Outcome opened = system.open_existing(place, platform::Access::Writing, output);
    EXPECT_TRUE(opened.failed());
    EXPECT_TRUE(opened.name_changed);

    platform::OutputPlace again;
    ASSERT_FALSE(system.find_output(at("out").c_str(), again).failed());
    EXPECT_EQ(again.facts.kind, platform::FileKind::Pipe);
    const int reader = ::open(at("out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_FALSE(system.open_existing(again, platform::Access::Writing, output).failed());
    const Bytes written = bytes_of("new");
    EXPECT_FALSE(system.write_all(output, written.data(), written.size()).failed());
    EXPECT_FALSE(system.close(output, platform::Direction::Writing).failed());
    std::array<unsigned char, 8> got{};
    EXPECT_EQ(::read(reader, got.data(), got.size()), 3);
    EXPECT_EQ(hex(Bytes(got.begin(), got.begin() + 3)), hex(bytes_of("new")));
    ::close(reader);
}

// A folder is reached only through folders: a file on the way, or at the end,
// or a name that is missing, holds nothing.
TEST_F(HeldFolder, OnlyAFolderIsHeld)
{
    write_file(at("file"), bytes_of("x"));
    platform::Folder folder;
    EXPECT_EQ(system.find_folder(at("file").c_str(), folder).error, 3);
    EXPECT_EQ(system.find_folder((at("file").string() + "/sub").c_str(), folder).error, 3);
    EXPECT_EQ(system.find_folder(at("missing").c_str(), folder).error, 3);
    EXPECT_FALSE(folder.owned());
}

std::size_t open_descriptors()
{
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

// A held folder, and a place whose find opened its folder, close it as they
// go; a place moved hands its folder on, and one given another's closes its
// own first.  Nobody leaves them by hand.
TEST_F(HeldFolder, FoldersAreClosedByTheirOwnersAsTheyGo)
{
    fs::create_directory(at("sub"));
    fs::create_directory(at("other"));
    const std::size_t before = open_descriptors();
    {
        platform::Folder folder;
        ASSERT_FALSE(system.find_folder(at("sub").c_str(), folder).failed());
        EXPECT_TRUE(folder.owned());
        platform::OutputPlace place;
        ASSERT_FALSE(system.find_output(at("sub/out").c_str(), place).failed());
        EXPECT_TRUE(place.folder.owned());
        EXPECT_EQ(open_descriptors(), before + 2);

        platform::OutputPlace moved = std::move(place);
        EXPECT_TRUE(moved.folder.owned());
        EXPECT_EQ(open_descriptors(), before + 2) << "a move opens or closes nothing";
        platform::OutputPlace other;
        ASSERT_FALSE(system.find_output(at("other/out").c_str(), other).failed());
        EXPECT_EQ(open_descriptors(), before + 3);
        other = std::move(moved);
        EXPECT_EQ(open_descriptors(), before + 2) << "the place given another's folder closes its own";

        // Found from the held folder, the place borrows it.
        platform::OutputLook look;
        platform::OutputPlace in_held;
        ASSERT_FALSE(system.find_output_from(folder, "out", look, in_held).failed());
        EXPECT_FALSE(in_held.folder.owned());
    }
    EXPECT_EQ(open_descriptors(), before);
}

// --- the run's one ending ---------------------------------------------------

// How a process that came to an end ended: by a signal, or with a status.
struct Ended {
    int signal_number = 0;
    int status = -1;
};

constexpr int InterruptedStatus = 255;
constexpr int BrokenPipeStatus = 109;

void no_last_word(void* /*unused*/) {}

// A process of the test's own, prepared as the program is, whose console is
// being written when the signal comes, if one does, and whose output's reader
// has then gone.  The first ending keeps its way: an interrupt that waits for
// the console's write is not undone by the broken pipe that follows it.
Ended ended_after(int interrupt)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // As a run started from a terminal: a background job's shell would
        // have left Ctrl-C ignored.
        for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            (void)::signal(signal_number, SIG_DFL);
        }
        platform::Arguments arguments{};
        (void)platform::prepare_process(0, nullptr, InterruptedStatus, arguments);
        platform::set_interrupt_hook(no_last_word, nullptr);
        platform::begin_console_write();
        if (interrupt != 0) {
            (void)::raise(interrupt);
        }
        platform::end_on_broken_pipe(BrokenPipeStatus);
    }
    Ended ended;
    int how = 0;
    while (::waitpid(child, &how, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(how)) {
        ended.signal_number = WTERMSIG(how);
    } else if (WIFEXITED(how)) {
        ended.status = WEXITSTATUS(how);
    }
    return ended;
}

struct EndingCase {
    const char* name;
    // The signal that comes while the console is written, or 0.
    int interrupt;
    int ends_by;
};

class FirstEnding : public ::testing::TestWithParam<EndingCase> {};

TEST_P(FirstEnding, KeepsItsSignal)
{
    const Ended ended = ended_after(GetParam().interrupt);
    EXPECT_EQ(ended.signal_number, GetParam().ends_by) << "ended with status " << ended.status;
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstEnding,
                         ::testing::Values(EndingCase{"BrokenPipeAlone", 0, SIGPIPE},
                                           EndingCase{"CtrlCThenBrokenPipe", SIGINT, SIGINT},
                                           EndingCase{"TermThenBrokenPipe", SIGTERM, SIGTERM},
                                           EndingCase{"HangUpThenBrokenPipe", SIGHUP, SIGHUP}),
                         CaseName());

// Only '/' ends a folder here: '\\' and a drive's ':' are bytes of the name,
// and its first dot starts the extension wherever it is.
INSTANTIATE_TEST_SUITE_P(PosixCases, DeriveOutputName,
                         ::testing::Values(NameCase{"BackslashIsAByte", "C:\\OLD.DIR\\PIC.HQX", "C:\\OLD.uue"},
                                           NameCase{"BackslashParent", "..\\PIC.HQX", "..uue"},
                                           NameCase{"BackslashAfterAFolder", "a.b/c\\d.txt", "a.b/c\\d.uue"},
                                           NameCase{"ColonIsAByte", "C:PIC.HQX", "C:PIC.uue"},
                                           NameCase{"ColonThenDot", "C:.profile", "C:.uue"}),
                         CaseName());

}  // namespace
}  // namespace quorvel::testing
