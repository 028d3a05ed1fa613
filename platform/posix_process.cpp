// The process on POSIX systems: its start (signals, the standard streams), its
// end, and the errno values it tells the user about.
#include "platform/posix_parts.h"

#include "platform/dos_error.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(QUORVEL_PORTABLE_POSIX)
#undef ENOMEDIUM
#endif

namespace quorvel::platform {

namespace {

constexpr int StandardInput = STDIN_FILENO;
constexpr int StandardError = STDERR_FILENO;
constexpr int StandardStreams = 3;
constexpr int FirstFreeDescriptor = StandardStreams;
constexpr int Failed = -1;

int status_on_interrupt = 0;

// The standard streams that were closed at start, and what now holds their
// places: one pipe that reads as empty, one that no one reads.
struct Placeholders {
    bool present = false;
    FileIdentity reading{};
    FileIdentity writing{};
};
Placeholders placeholders;

FileIdentity identity_from(const struct stat& status)
{
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

extern "C" void end_on_interrupt(int /*signal*/)
{
    if (claim_interrupt()) {
        end_as_interrupted();
    }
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
    return ::fcntl(descriptor, F_GETFD) == Failed && errno == EBADF;
}

// Moves a new descriptor out of the standard range, so that it does not take
// a closed stream's place by accident.
bool above_standard_streams(int& descriptor)
{
    const int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, FirstFreeDescriptor);
    (void)::close(descriptor);
    descriptor = moved;
    return moved >= 0;
}

// Both ends of a new pipe, above the standard streams.
bool make_pipe(std::array<int, 2>& ends)
{
    return ::pipe(ends.data()) == 0 && above_standard_streams(ends[0]) && above_standard_streams(ends[1]);
}

bool identity_of_descriptor(int descriptor, FileIdentity& identity)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return false;
    }
    identity = identity_from(status);
    return true;
}

// A closed standard stream is given a pipe of the program's own: standard
// input one with no writer (it reads as empty), standard output and error one
// with no reader (writes to it fail and are ignored).  No file the program
// opens can then take descriptor 1 and receive the console's texts, and the
// pipes' identities tell when /dev/stdin or the like names such a stream.
Outcome reserve_standard_streams()
{
    std::array<bool, StandardStreams> closed{};
    bool any_closed = false;
    for (int descriptor = StandardInput; descriptor <= StandardError; ++descriptor) {
        closed[static_cast<std::size_t>(descriptor)] = descriptor_closed(descriptor);
        any_closed = any_closed || closed[static_cast<std::size_t>(descriptor)];
    }
    if (!any_closed) {
        return Succeeded;
    }
    std::array<int, 2> reading{Failed, Failed};
    std::array<int, 2> writing{Failed, Failed};
    bool made = make_pipe(reading) && make_pipe(writing) && identity_of_descriptor(reading[0], placeholders.reading) &&
                identity_of_descriptor(writing[1], placeholders.writing);
    placeholders.present = made;
    for (int descriptor = StandardInput; made && descriptor <= StandardError; ++descriptor) {
        const int end = descriptor == StandardInput ? reading[0] : writing[1];
        made = !closed[static_cast<std::size_t>(descriptor)] || ::dup2(end, descriptor) == descriptor;
    }
    const Outcome outcome = made ? Succeeded : Outcome{dos_error_from_system(errno, Direction::Reading), errno, false};
    // Only the places hold the pipes now: the other ends are gone, so the first
    // reads as empty and writes to the second fail rather than fill it.
    for (const int end : {reading[0], reading[1], writing[0], writing[1]}) {
        if (end >= 0) {
            (void)::close(end);
        }
    }
    return outcome;
}
}  // namespace

void end_as_interrupted()
{
    run_interrupt_hook();
    ::_exit(status_on_interrupt);
}

bool is_placeholder(const FileIdentity& identity)
{
    return placeholders.present && (identity == placeholders.reading || identity == placeholders.writing);
}

Outcome prepare_process(int argc, char** argv, int interrupted_status, Arguments& arguments)
{
    status_on_interrupt = interrupted_status;
    handle_interrupt();
    set_signal_action(SIGPIPE, SIG_IGN);
    set_signal_action(SIGXFSZ, SIG_IGN);
    arguments = {argc, argv};
    return reserve_standard_streams();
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
