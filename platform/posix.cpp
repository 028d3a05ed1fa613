// The platform layer on POSIX systems: descriptors, errno and signals.
#include "platform/platform.h"

#include "common/dos_error.h"
#include "common/line_text.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#define QUORVEL_READS_AHEAD 1
#endif

namespace quorvel::platform {

namespace {

constexpr int InterruptedStatus = 255;
constexpr int StandardInput = STDIN_FILENO;
constexpr int StandardOutput = STDOUT_FILENO;
constexpr int StandardError = STDERR_FILENO;
constexpr int StandardStreams = 3;
constexpr int FirstFreeDescriptor = StandardStreams;
constexpr mode_t PermissionBits = S_IRWXU | S_IRWXG | S_IRWXO;
constexpr char PathSeparator = '/';
// A name that a racing run keeps turning from missing into present and back;
// past this many turns the output is reported as refused.
constexpr int CreateAttempts = 8;

// The standard streams that were closed at start, and what now holds their
// places: one pipe that reads as empty, one that no one reads.
struct Placeholders {
    bool present = false;
    FileIdentity reading{};
    FileIdentity writing{};
};
Placeholders placeholders;

[[noreturn]] void report_errno(int error, Direction direction, FailureSite site)
{
    report_failure(dos_error_from_system(error, direction), site);
}

FileIdentity identity_from(const struct stat& status)
{
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

int descriptor_of(File file)
{
    return static_cast<int>(file.handle);
}

File file_of(int descriptor)
{
    return File{descriptor};
}

int open_retrying(const char* name, int flags, mode_t mode)
{
    int descriptor = -1;
    do {
        descriptor = ::open(name, flags | O_CLOEXEC | O_NOCTTY, mode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

void fstat_or_report(int descriptor, struct stat& status, Direction direction, FailureSite site)
{
    if (::fstat(descriptor, &status) != 0) {
        report_errno(errno, direction, site);
    }
}

// --- start-up -------------------------------------------------------------

extern "C" void end_on_interrupt(int /*signal*/)
{
    ::_exit(InterruptedStatus);
}

void set_signal_action(int signal_number, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Cannot fail for these signals and handlers.
    (void)::sigaction(signal_number, &action, nullptr);
}

bool signal_ignored(int signal_number)
{
    struct sigaction current {};
    return ::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// A shell starts the background jobs of a script with Ctrl-C ignored, so that a
// Ctrl-C meant for the foreground leaves them running; that stays so.
void handle_interrupt()
{
    if (!signal_ignored(SIGINT)) {
        set_signal_action(SIGINT, end_on_interrupt);
    }
}

bool descriptor_closed(int descriptor)
{
    return ::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF;
}

// Moves a new descriptor out of the standard range, so that it does not take
// a closed stream's place by accident.
int above_standard_streams(int descriptor)
{
    const int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, FirstFreeDescriptor);
    if (moved < 0) {
        report_errno(errno, Direction::Reading, FailureSite::OpenInput);
    }
    (void)::close(descriptor);
    return moved;
}

struct Pipe {
    int read_end;
    int write_end;
};

Pipe make_pipe()
{
    std::array<int, 2> ends{};
    if (::pipe(ends.data()) != 0) {
        report_errno(errno, Direction::Reading, FailureSite::OpenInput);
    }
    return {above_standard_streams(ends[0]), above_standard_streams(ends[1])};
}

FileIdentity identity_of_descriptor(int descriptor)
{
    struct stat status {};
    fstat_or_report(descriptor, status, Direction::Reading, FailureSite::OpenInput);
    return identity_from(status);
}

void put_in_place(int from, int slot)
{
    if (::dup2(from, slot) != slot) {
        report_errno(errno, Direction::Reading, FailureSite::OpenInput);
    }
}

// A closed standard stream is given a pipe of the program's own: standard
// input one with no writer (it reads as empty), standard output and error one
// with no reader (writes to it fail and are ignored).  No file the program
// opens can then take descriptor 1 and receive the console's texts, and the
// pipes' identities tell when /dev/stdin or the like names such a stream.
void reserve_standard_streams()
{
    std::array<bool, StandardStreams> closed{};
    bool any_closed = false;
    for (int descriptor = StandardInput; descriptor <= StandardError; ++descriptor) {
        closed[static_cast<std::size_t>(descriptor)] = descriptor_closed(descriptor);
        any_closed = any_closed || closed[static_cast<std::size_t>(descriptor)];
    }
    if (!any_closed) {
        return;
    }
    const Pipe reading = make_pipe();
    const Pipe writing = make_pipe();
    placeholders = {true, identity_of_descriptor(reading.read_end), identity_of_descriptor(writing.write_end)};
    if (closed[StandardInput]) {
        put_in_place(reading.read_end, StandardInput);
    }
    for (int descriptor = StandardOutput; descriptor <= StandardError; ++descriptor) {
        if (closed[static_cast<std::size_t>(descriptor)]) {
            put_in_place(writing.write_end, descriptor);
        }
    }
    for (const int end : {reading.read_end, reading.write_end, writing.read_end, writing.write_end}) {
        (void)::close(end);
    }
}

bool is_placeholder(const struct stat& status)
{
    const FileIdentity identity = identity_from(status);
    return placeholders.present && (identity == placeholders.reading || identity == placeholders.writing);
}

// --- names ----------------------------------------------------------------

bool is_directory(const char* name)
{
    struct stat status {};
    return ::stat(name, &status) == 0 && S_ISDIR(status.st_mode);
}

// The directory part of a name, "." when it has none.  False when it does not
// fit, which no name the system accepted can cause.
bool directory_of(const char* name, std::array<char, PATH_MAX>& directory)
{
    const char* last_separator = std::strrchr(name, PathSeparator);
    if (last_separator == nullptr) {
        directory[0] = '.';
        directory[1] = '\0';
        return true;
    }
    // Keep the separator itself when it is the first byte, so "/x" looks in "/".
    const std::size_t length = static_cast<std::size_t>(last_separator - name) + (last_separator == name ? 1 : 0);
    if (length >= directory.size()) {
        return false;
    }
    std::memcpy(directory.data(), name, length);
    directory[length] = '\0';
    return true;
}

// A missing name is "file not found" when the directory it names exists, and
// "path not found" when that directory does not.
int missing_name_error(const char* name)
{
    std::array<char, PATH_MAX> directory{};
    if (!directory_of(name, directory)) {
        return dos_error::PathNotFound;
    }
    return is_directory(directory.data()) ? dos_error::FileNotFound : dos_error::PathNotFound;
}

// A link in a directory that everyone may write to and that keeps each user's
// entries their own (the sticky bit) is followed only when the user running
// the program or the directory's owner made it: anyone else could have put it
// there to turn the output onto a file of the user's.
bool link_may_be_followed(const char* name, const struct stat& link)
{
    std::array<char, PATH_MAX> directory{};
    struct stat parent {};
    if (!directory_of(name, directory) || ::stat(directory.data(), &parent) != 0) {
        return false;
    }
    const bool shared = (parent.st_mode & S_ISVTX) != 0 && (parent.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == parent.st_uid;
}

[[noreturn]] void refuse_output()
{
    report_failure(dos_error::AccessDenied, FailureSite::CreateOutput);
}

void refuse_placeholder(int descriptor, FailureSite site)
{
    struct stat status {};
    fstat_or_report(descriptor, status, Direction::Reading, site);
    if (is_placeholder(status)) {
        report_failure(dos_error::InvalidHandle, site);
    }
}

mode_t permission_bits_of(File input)
{
    struct stat status {};
    fstat_or_report(descriptor_of(input), status, Direction::Reading, FailureSite::CreateOutput);
    return status.st_mode & PermissionBits;
}

// An existing file, opened as it is.  A name that is not a link is opened
// without following one, so a link put there after the look is not followed.
// -1 with errno ENOENT when nothing is there.
int open_existing_output(const char* name)
{
    struct stat entry {};
    if (::lstat(name, &entry) != 0) {
        return -1;
    }
    if (!S_ISLNK(entry.st_mode)) {
        return open_retrying(name, O_WRONLY | O_NOFOLLOW, 0);
    }
    if (!link_may_be_followed(name, entry)) {
        refuse_output();
    }
    const int descriptor = open_retrying(name, O_WRONLY, 0);
    if (descriptor < 0 && errno == ENOENT) {
        // A link to nothing: creating its target could make a file anywhere.
        refuse_output();
    }
    return descriptor;
}

}  // namespace

// --- the interface --------------------------------------------------------

Arguments prepare_process(int argc, char** argv)
{
    handle_interrupt();
    set_signal_action(SIGPIPE, SIG_IGN);
    set_signal_action(SIGXFSZ, SIG_IGN);
    reserve_standard_streams();
    return {argc, argv};
}

void write_console(const unsigned char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(StandardOutput, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

bool console_identity(FileIdentity& identity)
{
    struct stat status {};
    if (::fstat(StandardOutput, &status) != 0 || is_placeholder(status)) {
        return false;
    }
    identity = identity_from(status);
    return true;
}

File open_input(const char* name)
{
    const int descriptor = open_retrying(name, O_RDONLY, 0);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ENOENT) {
            report_failure(missing_name_error(name), FailureSite::OpenInput);
        }
        report_errno(error, Direction::Reading, FailureSite::OpenInput);
    }
    struct stat status {};
    fstat_or_report(descriptor, status, Direction::Reading, FailureSite::OpenInput);
    if (is_placeholder(status)) {
        report_failure(dos_error::InvalidHandle, FailureSite::OpenInput);
    }
    if (S_ISDIR(status.st_mode)) {
        report_failure(dos_error::AccessDenied, FailureSite::OpenInput);
    }
    return file_of(descriptor);
}

bool identity_of_name(const char* name, FileIdentity& identity)
{
    struct stat status {};
    if (::stat(name, &status) != 0) {
        return false;
    }
    identity = identity_from(status);
    return true;
}

File open_output(const char* name, File input)
{
    const mode_t mode = permission_bits_of(input);
    for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
        int descriptor = open_existing_output(name);
        if (descriptor < 0 && errno == ENOENT) {
            // Exclusively: a link put in the name's place meanwhile is not
            // followed but makes this fail, and the name is looked at again.
            descriptor = open_retrying(name, O_WRONLY | O_CREAT | O_EXCL, mode);
        }
        if (descriptor >= 0) {
            refuse_placeholder(descriptor, FailureSite::CreateOutput);
            return file_of(descriptor);
        }
        if (errno != EEXIST && errno != ELOOP) {
            report_errno(errno, Direction::Writing, FailureSite::CreateOutput);
        }
    }
    refuse_output();
}

FileIdentity identity_of(File file, FailureSite site)
{
    struct stat status {};
    fstat_or_report(descriptor_of(file), status, Direction::Reading, site);
    return identity_from(status);
}

void lock_output(File file)
{
    struct stat status {};
    fstat_or_report(descriptor_of(file), status, Direction::Writing, FailureSite::CreateOutput);
    if (!S_ISREG(status.st_mode)) {
        return;
    }
    int result = -1;
    do {
        result = ::flock(descriptor_of(file), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        return;
    }
    if (errno == EWOULDBLOCK) {
        report_failure(dos_error::SharingViolation, FailureSite::CreateOutput);
    }
    // A file system without locks (some network ones) still takes the output;
    // only another run holding it is a reason to stop.
    if (errno != ENOLCK && errno != EINVAL && errno != EOPNOTSUPP) {
        report_errno(errno, Direction::Writing, FailureSite::CreateOutput);
    }
}

void empty_output(File file)
{
    struct stat status {};
    fstat_or_report(descriptor_of(file), status, Direction::Writing, FailureSite::CreateOutput);
    // A file that is already empty is left alone: on ext4, truncating a file to
    // nothing makes its close wait for the whole output to be handed to the
    // disk (the safeguard for programs that rewrite a file in place), which for
    // a new output is a tenth of a second per 200 MB for nothing.
    if (!S_ISREG(status.st_mode) || status.st_size == 0) {
        return;
    }
    int result = -1;
    do {
        result = ::ftruncate(descriptor_of(file), 0);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        report_errno(errno, Direction::Writing, FailureSite::CreateOutput);
    }
}

std::size_t read_some(File file, unsigned char* into, std::size_t capacity)
{
    for (;;) {
        const ssize_t delivered = ::read(descriptor_of(file), into, capacity);
        if (delivered >= 0) {
            return static_cast<std::size_t>(delivered);
        }
        if (errno != EINTR) {
            report_errno(errno, Direction::Reading, FailureSite::ReadInput);
        }
    }
}

#if defined(QUORVEL_READS_AHEAD)

namespace {

// --- reading ahead ---------------------------------------------------------
//
// For a large regular file a helper process reads the blocks into storage
// shared with the program, a few blocks ahead of the conversion, so that the
// copying of the file's bytes out of the system's cache happens beside it.  The
// program takes each block where the helper read it; a failed read is handed
// over with the block and reported only when the program asks for that block.
//
// A process and not a thread: a thread of the C library allocates its thread-
// local storage from the heap, and a helper without it could not call read()
// without clobbering the program's errno.  The helper holds no descriptor but
// the input's, is killed when the program ends, and takes the program's Ctrl-C.

constexpr std::uint32_t ReadAheadSlots = 8;
// Starting the helper and reaping it costs about a millisecond, and each block
// read beside the conversion saves some two microseconds: below some 25 MB
// reading ahead does not pay.
constexpr off_t ReadAheadMinimum = off_t{1024} * static_cast<off_t>(BlockSize);
// The program's wait for a block is nearly always over within a read's time,
// which costs less spinning than sleeping and being woken; the helper, which is
// faster, mostly waits for the program and sleeps at once.
constexpr int ProgramSpins = 500;
constexpr int HelperSpins = 0;
// The shared storage is whole pages of any size the system may use.
constexpr std::size_t SharedAlignment = 65536;
constexpr std::size_t CacheLine = 64;
// Descriptors the helper closes when the system cannot close a range at once.
constexpr int DescriptorsToClose = 1024;

using Counter = std::atomic<std::uint32_t>;
static_assert(sizeof(Counter) == sizeof(std::uint32_t) && Counter::is_always_lock_free);

struct Slot {
    alignas(CacheLine) std::array<unsigned char, BlockSize + ChunkSize> bytes;
};

struct Sleeper {
    Counter sleeping;
    Counter wake_at;
};

struct SharedState {
    // Blocks the helper has read, and blocks the program is done with: block n
    // goes into slot n % ReadAheadSlots.
    alignas(CacheLine) Counter filled;
    alignas(CacheLine) Counter taken;
    // Set once the helper holds no descriptor but the input's.
    alignas(CacheLine) Counter helper_ready;
    // Each side while it sleeps on the other's counter.
    alignas(CacheLine) Sleeper program;
    alignas(CacheLine) Sleeper helper;
    // For each slot, the bytes read, or minus the errno of a failed read.
    std::array<std::int64_t, ReadAheadSlots> results;
    std::array<Slot, ReadAheadSlots> slots;
};

// Static storage that is made shared, in place, when the helper starts.
union alignas(SharedAlignment) SharedArea {
    SharedState state;
    unsigned char pages[(sizeof(SharedState) + SharedAlignment - 1) / SharedAlignment * SharedAlignment];
};
SharedArea shared_area{};
SharedState& shared = shared_area.state;

struct ReadAhead {
    bool decided = false;
    bool running = false;
    int descriptor = -1;
    pid_t helper = -1;
    std::uint32_t next = 0;
};
ReadAhead read_ahead;

void pause_briefly()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Futexes on storage shared between processes: not the private kind.
void sleep_while_unchanged(Counter& counter, std::uint32_t seen)
{
    (void)::syscall(SYS_futex, &counter, FUTEX_WAIT, seen, nullptr, nullptr, 0);
}

void wake_sleeper(Counter& counter)
{
    (void)::syscall(SYS_futex, &counter, FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

// Whether a counter has reached a value, across its wrapping around.
bool reached(std::uint32_t value, std::uint32_t target)
{
    return static_cast<std::int32_t>(value - target) >= 0;
}

// Waits until counter reaches target.  A side that has to sleep for it asks to
// be woken only once the counter reaches wake_at, so that it then has a batch of
// work and the other side makes few system calls to wake it.  The sleeper's
// flag is set before its last look at the counter, and the other side changes
// the counter before its look at the flag, so one of the two sees the other.
void wait_for(Counter& counter, std::uint32_t target, std::uint32_t wake_at, Sleeper& sleeper, int spins)
{
    for (int spin = 0; spin < spins; ++spin) {
        if (reached(counter.load(), target)) {
            return;
        }
        pause_briefly();
    }
    for (;;) {
        sleeper.wake_at.store(wake_at);
        sleeper.sleeping.store(1);
        const std::uint32_t seen = counter.load();
        if (reached(seen, target)) {
            sleeper.sleeping.store(0);
            return;
        }
        sleep_while_unchanged(counter, seen);
        sleeper.sleeping.store(0);
    }
}

void advance(Counter& counter, std::uint32_t value, Sleeper& sleeper)
{
    counter.store(value);
    if (sleeper.sleeping.load() != 0 && reached(value, sleeper.wake_at.load())) {
        wake_sleeper(counter);
    }
}

void close_all_but(int kept)
{
    if (::close_range(0, static_cast<unsigned>(kept) - 1, 0) == 0 &&
        ::close_range(static_cast<unsigned>(kept) + 1, ~0U, 0) == 0) {
        return;
    }
    for (int descriptor = 0; descriptor < DescriptorsToClose; ++descriptor) {
        if (descriptor != kept) {
            (void)::close(descriptor);
        }
    }
}

[[noreturn]] void run_helper(int descriptor, pid_t program)
{
    (void)::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != program) {
        ::_exit(0);
    }
    close_all_but(descriptor);
    advance(shared.helper_ready, 1, shared.program);
    for (std::uint32_t block = 0;; ++block) {
        // The slot is free once the block read into it before is taken.
        wait_for(shared.taken, block - ReadAheadSlots + 1, block - ReadAheadSlots / 2, shared.helper, HelperSpins);
        Slot& slot = shared.slots[block % ReadAheadSlots];
        ssize_t delivered = -1;
        do {
            delivered = ::read(descriptor, slot.bytes.data(), BlockSize);
        } while (delivered < 0 && errno == EINTR);
        shared.results[block % ReadAheadSlots] = delivered < 0 ? -std::int64_t{errno} : std::int64_t{delivered};
        advance(shared.filled, block + 1, shared.program);
        if (delivered <= 0) {
            ::_exit(0);
        }
    }
}

bool worth_reading_ahead(int descriptor, std::size_t capacity)
{
    struct stat status {};
    const long page = ::sysconf(_SC_PAGESIZE);
    return capacity == BlockSize && ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
           status.st_size >= ReadAheadMinimum && page > 0 && SharedAlignment % static_cast<std::size_t>(page) == 0;
}

// Anything that keeps the helper from starting leaves the program reading for
// itself, as it would without one.
void start_reading_ahead(int descriptor, std::size_t capacity)
{
    if (!worth_reading_ahead(descriptor, capacity)) {
        return;
    }
    if (::mmap(shared_area.pages, sizeof shared_area.pages, PROT_READ | PROT_WRITE,
               MAP_SHARED | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) {
        return;
    }
    const pid_t program = ::getpid();
    const pid_t helper = ::fork();
    if (helper < 0) {
        return;
    }
    if (helper == 0) {
        run_helper(descriptor, program);
    }
    // Until the helper has closed them it holds the output's descriptor, and with
    // it the output's lock, which must not outlive the program.
    wait_for(shared.helper_ready, 1, 1, shared.program, 0);
    read_ahead.running = true;
    read_ahead.descriptor = descriptor;
    read_ahead.helper = helper;
}

void reap_helper()
{
    while (::waitpid(read_ahead.helper, nullptr, 0) < 0 && errno == EINTR) {
    }
    read_ahead.running = false;
}

InputBlock block_read_ahead()
{
    const std::uint32_t block = read_ahead.next;
    // The block delivered last is done with: the helper may read into its slot.
    if (block > 0) {
        advance(shared.taken, block, shared.helper);
    }
    wait_for(shared.filled, block + 1, block + 1, shared.program, ProgramSpins);
    const std::int64_t result = shared.results[block % ReadAheadSlots];
    if (result < 0) {
        report_errno(static_cast<int>(-result), Direction::Reading, FailureSite::ReadInput);
    }
    read_ahead.next = block + 1;
    if (result == 0) {
        reap_helper();
    }
    return {shared.slots[block % ReadAheadSlots].bytes.data(), static_cast<std::size_t>(result)};
}

}  // namespace

InputBlock read_block_ahead(File file, unsigned char* spare, std::size_t capacity)
{
    if (!read_ahead.decided) {
        read_ahead.decided = true;
        start_reading_ahead(descriptor_of(file), capacity);
    }
    if (read_ahead.running && read_ahead.descriptor == descriptor_of(file)) {
        return block_read_ahead();
    }
    return {spare, read_some(file, spare, capacity)};
}

#else

InputBlock read_block_ahead(File file, unsigned char* spare, std::size_t capacity)
{
    return {spare, read_some(file, spare, capacity)};
}

#endif

void write_all(File file, const unsigned char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t stored = ::write(descriptor_of(file), bytes, count);
        if (stored < 0 && errno == EINTR) {
            continue;
        }
        if (stored < 0) {
            report_errno(errno, Direction::Writing, FailureSite::WriteOutput);
        }
        if (stored == 0) {
            report_failure(dos_error::DiskFull, FailureSite::WriteOutput);
        }
        bytes += stored;
        count -= static_cast<std::size_t>(stored);
    }
}

void close_file(File file, FailureSite site)
{
    // Linux releases the descriptor even when close is interrupted, so an EINTR
    // is neither retried (that could close another file) nor a failure.
    if (::close(descriptor_of(file)) != 0 && errno != EINTR) {
        const Direction direction = site == FailureSite::CloseOutput ? Direction::Writing : Direction::Reading;
        report_errno(errno, direction, site);
    }
}

void exit_process(int status)
{
    ::_exit(status);
}

int dos_error_from_system(int code, Direction direction)
{
    switch (code) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        return dos_error::PathNotFound;
    case EMFILE:
    case ENFILE:
        return dos_error::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
        return dos_error::AccessDenied;
    case EBADF:
        return dos_error::InvalidHandle;
    case EROFS:
        return dos_error::WriteProtected;
    case ENXIO:
    case ENODEV:
#if defined(ENOMEDIUM)
    case ENOMEDIUM:
#endif
        return dos_error::DriveNotReady;
    case EIO:
        return direction == Direction::Reading ? dos_error::ReadFault : dos_error::WriteFault;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return dos_error::DiskFull;
    default:
        return dos_error::GeneralFailure;
    }
}

}  // namespace quorvel::platform
