/*
 * Wraps the POSIX file calls so that callers see only success: a failing call has its errno turned
 * into a DOS error number and goes to report_failure together with its site. Calls interrupted by
 * a signal are repeated, except close. For output the order matters: open_output_file leaves old
 * contents alone, identity_of lets the caller compare the file with the input, and only then may
 * empty_output_file cut it to zero length. Nothing here remembers a descriptor, so the caller must
 * pass each one to close_file.
 */
#include "common/files.h"

#include "common/dos_error.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

constexpr mode_t NewFileMode = 0666;  // narrowed by the user's umask
constexpr char PathSeparator = '/';
constexpr char NullDevice[] = "/dev/null";

[[noreturn]] void report_errno(int error, Direction direction, FailureSite site)
{
    report_failure(dos_error_from_errno(error, direction), site);
}

// Follows symbolic links, and answers false for any stat failure, so a directory that cannot be
// reached counts as missing.
bool is_directory(const char* name)
{
    struct stat status {};
    return ::stat(name, &status) == 0 && S_ISDIR(status.st_mode);
}

// A missing name is "file not found" when the directory it names exists, and
// "path not found" when that directory does not.
int missing_name_error(const char* name)
{
    const char* last_separator = std::strrchr(name, PathSeparator);
    if (last_separator == nullptr) {
        return dos_error::FileNotFound;
    }
    std::array<char, PATH_MAX> directory{};
    // Keep the separator itself when it is the first byte, so "/x" looks in "/".
    const std::size_t length = static_cast<std::size_t>(last_separator - name) + (last_separator == name ? 1 : 0);
    // One byte must stay free for the terminating zero, which the zero-filled array supplies after
    // the copy. For "a/b.txt" length is 1 and "a" is looked up.
    if (length >= directory.size()) {
        return dos_error::PathNotFound;
    }
    std::memcpy(directory.data(), name, length);
    return is_directory(directory.data()) ? dos_error::FileNotFound : dos_error::PathNotFound;
}

// The mode matters only when flags hold O_CREAT; for other opens it is ignored.
int open_retrying(const char* name, int flags)
{
    int descriptor = -1;
    do {
        descriptor = ::open(name, flags | O_CLOEXEC, NewFileMode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

}  // namespace

void reserve_standard_descriptors()
{
    // Goes upwards so that the lower descriptors are already open at each step. With 0 and 2
    // closed, the first open takes 0, 1 is passed over, and the next open takes 2.
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free descriptor is this one, so it is what open takes.
            if (open_retrying(NullDevice, O_RDWR) != descriptor) {
                report_errno(errno, Direction::Reading, FailureSite::OpenInput);
            }
        }
    }
}

// Inode numbers are unique only within one device, so both parts must match.
bool operator==(const FileIdentity& left, const FileIdentity& right)
{
    return left.device == right.device && left.inode == right.inode;
}

int open_input_file(const char* name)
{
    const int descriptor = open_retrying(name, O_RDONLY);
    if (descriptor < 0) {
        // Saved at once, because the stat made by missing_name_error may overwrite errno.
        const int error = errno;
        if (error == ENOENT) {
            report_failure(missing_name_error(name), FailureSite::OpenInput);
        }
        report_errno(error, Direction::Reading, FailureSite::OpenInput);
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        report_errno(errno, Direction::Reading, FailureSite::OpenInput);
    }
    // Opening a directory for reading only succeeds on Linux, so it has to be caught here. Asking
    // the descriptor, not the name, examines the very file that was opened.
    if (S_ISDIR(status.st_mode)) {
        report_failure(dos_error::AccessDenied, FailureSite::OpenInput);
    }
    return descriptor;
}

int open_output_file(const char* name)
{
    // There is no O_TRUNC here: if both names reach one file, it would destroy the input before
    // the caller could compare identities.
    const int descriptor = open_retrying(name, O_WRONLY | O_CREAT);
    if (descriptor < 0) {
        report_errno(errno, Direction::Writing, FailureSite::CreateOutput);
    }
    return descriptor;
}

void empty_output_file(int descriptor)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        report_errno(errno, Direction::Writing, FailureSite::CreateOutput);
    }
    if (!S_ISREG(status.st_mode)) {
        return;
    }
    int result = -1;
    do {
        result = ::ftruncate(descriptor, 0);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        report_errno(errno, Direction::Writing, FailureSite::CreateOutput);
    }
}

FileIdentity identity_of(int descriptor, FailureSite site)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        report_errno(errno, Direction::Reading, site);
    }
    return {status.st_dev, status.st_ino};
}

// Pass a capacity above zero: a read of zero bytes can return 0 too, which the caller would take
// for the end.
std::size_t read_some(int descriptor, unsigned char* into, std::size_t capacity)
{
    for (;;) {
        const ssize_t delivered = ::read(descriptor, into, capacity);
        if (delivered >= 0) {
            return static_cast<std::size_t>(delivered);
        }
        if (errno != EINTR) {
            report_errno(errno, Direction::Reading, FailureSite::ReadInput);
        }
    }
}

void write_all(int descriptor, const unsigned char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t stored = ::write(descriptor, bytes, count);
        if (stored < 0 && errno == EINTR) {
            continue;
        }
        if (stored < 0) {
            report_errno(errno, Direction::Writing, FailureSite::WriteOutput);
        }
        if (stored == 0) {
            report_failure(dos_error::DiskFull, FailureSite::WriteOutput);
        }
        // After a partial write only the rest is sent: if 4 of 10 bytes were stored, the next call
        // starts 4 bytes further on with count 6.
        bytes += stored;
        count -= static_cast<std::size_t>(stored);
    }
}

void close_file(int descriptor, FailureSite site)
{
    // Linux releases the descriptor even when close is interrupted, so an EINTR
    // is neither retried (that could close another file) nor a failure.
    if (::close(descriptor) != 0 && errno != EINTR) {
        const Direction direction = site == FailureSite::CloseOutput ? Direction::Writing : Direction::Reading;
        report_errno(errno, direction, site);
    }
}

}  // namespace quorvel
