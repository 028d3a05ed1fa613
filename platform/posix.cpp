// The platform layer on POSIX systems: descriptors, errno and signals.
#include "platform/platform.h"

#include "common/dos_error.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
