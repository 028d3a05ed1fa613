// The process on POSIX systems: its start (signals, the standard streams), its
// end, and the errno values it tells the user about.
#include "platform/posix_parts.h"

#include "platform/dos_error.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(QUORVEL_PORTABLE_POSIX)
#undef ENOMEDIUM
#endif

namespace quorvel::platform {

namespace {

constexpr int StandardInput = STDIN_FILENO;
constexpr int StandardOutput = STDOUT_FILENO;
constexpr int StandardError = STDERR_FILENO;
constexpr int StandardStreams = 3;
constexpr int FirstFreeDescriptor = StandardStreams;
constexpr int Failed = -1;

// The signals that end a run as an interrupt: Ctrl-C, and a request to end
// (kill's default, a session's end) that deserves the same last word.
constexpr std::array<int, 3> EndingSignals{SIGINT, SIGTERM, SIGHUP};

// How long the first interrupt lets the run wait for the console: its last
// word, and the write that it waits for.  A terminal that nobody reads or
// that Ctrl-S stopped, or a full pipe, would keep the run for ever; after
// this the run ends without a last word, which nobody would have seen.
constexpr unsigned LastWordWaitSeconds = 1;

// The new output that an interrupt removes: the folder held open for it, its
// name there, and the open file, which the name must still lead to.
struct DoomedOutput {
    int folder = AT_FDCWD;
    int descriptor = Failed;
    std::array<char, NAME_MAX + 1> entry{};
};

// Where the console's write stands, for the handler that interrupts it: the
// first thread writes the console, and the handler runs on that thread.
enum ConsoleWriteState : int { Idle, Writing, InterruptWaiting, Ending };
static_assert(std::atomic<int>::is_always_lock_free, "read and written in a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

// What the handlers of an interrupt and of its alarm reach, wherever they
// interrupt the run: how it is to end, the last word, the console's write and
// the file to remove.  A broken pipe's end goes the same way out.  The one
// state of the process that is not an object's: a handler is given no object.
struct HandlerState {
    int interrupted_status = 0;
    bool pipe_signal_ignored_at_start = false;
    // The first ending's way out, once one has come: the signal that ends the
    // process (0: none, the status alone) and the status where it cannot.
    // Whatever ends the run after it, the console's write or the alarm, ends
    // it as that one would have.  Until one comes, an interrupt's.
    volatile sig_atomic_t ending_taken = 0;
    volatile sig_atomic_t ending_signal = SIGINT;
    volatile sig_atomic_t ending_status = 0;
    // Written by the first thread only; read by the handler that interrupts it.
    volatile Task interrupt_hook = nullptr;
    void* volatile interrupt_context = nullptr;
    std::atomic<int> console_write{Idle};
    DoomedOutput doomed;
    // Set once the rest is written, cleared before it changes: the handler,
    // which runs on the thread that writes them, never sees half of it.
    std::atomic<bool> doomed_set{false};
};
HandlerState handler_state;

FileIdentity identity_from(const struct stat& status)
{
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// The way out of the first ending that comes; false, and nothing changed,
// when one came before.
bool take_ending(int signal_number, int status)
{
    if (handler_state.ending_taken != 0) {
        return false;
    }
    handler_state.ending_signal = signal_number;
    handler_state.ending_status = status;
    handler_state.ending_taken = 1;
    return true;
}

[[noreturn]] void end_as_interrupted();

// Whether standard output takes a write now.  A pipe that nobody reads would
// keep the last word waiting for ever, and with it the end of the run; Linux
// tells a pipe writable when it has room for a page more, and the console
// holds no more than a page, so the last word then goes out without waiting.
bool console_takes_bytes()
{
    pollfd console{StandardOutput, POLLOUT, 0};
    return ::poll(&console, 1, 0) == 1 && (console.revents & POLLOUT) != 0;
}

// The last word before an interrupt ends the process.
void run_interrupt_hook()
{
    const Task hook = handler_state.interrupt_hook;
    if (hook != nullptr && console_takes_bytes()) {
        hook(handler_state.interrupt_context);
    }
}

// Whether the handler may end the process now; false when the console is
// being written, whose end then ends it.
bool claim_interrupt()
{
    if (handler_state.interrupt_hook == nullptr) {
        return true;
    }
    int seen = Idle;
    if (handler_state.console_write.compare_exchange_strong(seen, Ending) || seen != Writing) {
        return true;
    }
    return !handler_state.console_write.compare_exchange_strong(seen, InterruptWaiting);
}

extern "C" void end_on_interrupt(int signal_number)
{
    // The wait is timed from the first interrupt: a second one does not put
    // the end off.
    if (take_ending(signal_number, handler_state.interrupted_status)) {
        (void)::alarm(LastWordWaitSeconds);
    }
    if (claim_interrupt()) {
        end_as_interrupted();
    }
}

sigset_t ending_signals()
{
    sigset_t set{};
    (void)sigemptyset(&set);
    for (const int signal_number : EndingSignals) {
        (void)sigaddset(&set, signal_number);
    }
    return set;
}

void set_signal_action(int signal_number, void (*handler)(int), const sigset_t& blocked_meanwhile)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = blocked_meanwhile;
    // Cannot fail for these signals and handlers.
    (void)::sigaction(signal_number, &action, nullptr);
}

void set_signal_action(int signal_number, void (*handler)(int))
{
    sigset_t none{};
    (void)sigemptyset(&none);
    set_signal_action(signal_number, handler, none);
}

bool signal_ignored(int signal_number)
{
    struct sigaction current {};
    return ::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// A shell starts the background jobs of a script with Ctrl-C ignored, so that a
// Ctrl-C meant for the foreground leaves them running, and nohup starts a run
// with SIGHUP ignored; each such signal stays ignored.  While one of them
// ends the run, the others wait, so that the last word is said once.
void handle_interrupt()
{
    for (const int signal_number : EndingSignals) {
        if (!signal_ignored(signal_number)) {
            set_signal_action(signal_number, end_on_interrupt, ending_signals());
        }
    }
}

// The name still leads to the open file: not to an entry that someone put in
// its place meanwhile, which is theirs.
bool still_named(const DoomedOutput& output)
{
    struct stat open_file {};
    struct stat named {};
    return ::fstat(output.descriptor, &open_file) == 0 &&
           ::fstatat(output.folder, output.entry.data(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

// Async-signal-safe calls only: it runs in the handler.
void remove_doomed_output()
{
    const DoomedOutput& doomed = handler_state.doomed;
    if (handler_state.doomed_set.load() && still_named(doomed)) {
        (void)::unlinkat(doomed.folder, doomed.entry.data(), 0);
    }
}

// The signal again, with its default action, so that the process ends by it
// and its parent sees that; the interrupted status only if it does not.
void end_by_signal(int signal_number)
{
    set_signal_action(signal_number, SIG_DFL);
    // Let through again: the same signal still pending ends the process here,
    // as the one raised does.
    sigset_t only{};
    (void)sigemptyset(&only);
    (void)sigaddset(&only, signal_number);
    (void)::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    (void)::raise(signal_number);
}

// The end itself, once the last word is said or given up: the new output
// removed, then the end by the ending's signal, or with its status where
// there is none or it cannot be raised again.
[[noreturn]] void end_now()
{
    remove_doomed_output();
    if (handler_state.ending_signal != 0) {
        end_by_signal(handler_state.ending_signal);
    }
    ::_exit(handler_state.ending_status);
}

// The wait for the console is over: the run ends as the interrupt would have,
// without its last word.  An alarm that no interrupt set, sent by someone
// else, ends the run too, as it would by default, but by itself.
extern "C" void end_without_last_word(int signal_number)
{
    (void)take_ending(signal_number, handler_state.interrupted_status);
    end_now();
}

// The alarm is the run's own, and must come even when the run was started
// with it blocked or ignored.
void handle_alarm()
{
    set_signal_action(SIGALRM, end_without_last_word, ending_signals());
    sigset_t alarm_only{};
    (void)sigemptyset(&alarm_only);
    (void)sigaddset(&alarm_only, SIGALRM);
    (void)::pthread_sigmask(SIG_UNBLOCK, &alarm_only, nullptr);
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
    Placeholders placeholders;
    bool made = make_pipe(reading) && make_pipe(writing) && identity_of_descriptor(reading[0], placeholders.reading) &&
                identity_of_descriptor(writing[1], placeholders.writing);
    placeholders.present = made;
    keep_placeholders(placeholders);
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

void end_as_interrupted()
{
    // A second interrupt meanwhile would say the last word again.
    const sigset_t blocked = ending_signals();
    (void)::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    run_interrupt_hook();
    // The last word is out: no alarm may come between the removal and the end.
    (void)::alarm(0);
    end_now();
}

}  // namespace

void set_interrupt_hook(Task hook, void* context)
{
    handler_state.interrupt_hook = nullptr;
    handler_state.interrupt_context = context;
    handler_state.interrupt_hook = hook;
}

void begin_console_write()
{
    // Ending: the interrupt's own last word is writing, and goes on.
    int idle = Idle;
    (void)handler_state.console_write.compare_exchange_strong(idle, Writing);
}

void end_console_write()
{
    int writing = Writing;
    if (!handler_state.console_write.compare_exchange_strong(writing, Idle) && writing == InterruptWaiting) {
        handler_state.console_write.store(Ending);
        end_as_interrupted();
    }
}

bool interrupt_waiting()
{
    return handler_state.console_write.load() == InterruptWaiting;
}

void remove_on_interrupt(int folder, const char* entry, int descriptor)
{
    handler_state.doomed_set.store(false);
    DoomedOutput& doomed = handler_state.doomed;
    const std::size_t length = std::strlen(entry);
    // A created file's name fits, as the system allows no longer part.
    if (length >= doomed.entry.size()) {
        return;
    }
    std::memcpy(doomed.entry.data(), entry, length + 1);
    doomed.folder = folder;
    doomed.descriptor = descriptor;
    handler_state.doomed_set.store(true);
}

void keep_on_interrupt()
{
    handler_state.doomed_set.store(false);
}

Outcome prepare_process(int argc, char** argv, int interrupted_status, Arguments& arguments)
{
    handler_state.interrupted_status = interrupted_status;
    handler_state.ending_status = interrupted_status;
    handle_interrupt();
    handle_alarm();
    handler_state.pipe_signal_ignored_at_start = signal_ignored(SIGPIPE);
    set_signal_action(SIGPIPE, SIG_IGN);
    set_signal_action(SIGXFSZ, SIG_IGN);
    arguments = {argc, argv};
    return reserve_standard_streams();
}

void exit_process(int status)
{
    ::_exit(status);
}

void end_on_broken_pipe(int status)
{
    const sigset_t blocked = ending_signals();
    (void)::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    // The shell's way of telling that the reader went first, as for cat;
    // a run started with the signal ignored keeps it so, and ends with the
    // status alone.  An interrupt that came first, and waits for the
    // console's write, keeps its own way out.
    (void)take_ending(handler_state.pipe_signal_ignored_at_start ? 0 : SIGPIPE, status);
    end_as_interrupted();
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
    case EPIPE:
        return dos_error::BrokenPipe;
    default:
        return dos_error::GeneralFailure;
    }
}
}  // namespace quorvel::platform
