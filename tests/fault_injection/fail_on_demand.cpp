// Makes one file call fail on demand, for the tests only: loaded into the real
// program with LD_PRELOAD, it stands in front of the C library's calls,
// counts them, and does to the one the test names what the system could do.
//
// QUORVEL_FAULT=CALL:WHICH:FAULT
//   CALL   open (of a file, not a folder), read, write (any descriptor but the
//          console's), console (writes to standard output), close (of a file
//          that open counted), ftruncate, lock (fcntl's lock commands), dup2
//          or lstat (a look at a name that does not follow a last link),
//          folderstat (a look at a folder held open, fstatat of "."),
//          thread (pthread_create)
//   WHICH  the call's number, counting from 1, or * for every call of the kind
//   FAULT  an errno name (EIO, ENOSPC, EACCES, EMFILE, EROFS, EWOULDBLOCK,
//          ENOLCK, EBADF, EINTR, EAGAIN): the call fails with it;
//          "epipe": EPIPE, and the SIGPIPE the system sends with it;
//          "zero": a write that stores nothing;
//          "short": a write that stores at most 8 bytes;
//          "note": the call goes through, and the number of console bytes
//          written so far is appended to the file QUORVEL_FAULT_NOTES;
//          "sigint": a SIGINT is sent to the process, as Ctrl-C sends it, and
//          the call then goes through; "sigterm" and "sighup" the same with
//          SIGTERM (kill's default) and SIGHUP (a terminal that went away);
//          "hardlink=FROM=TO", "symlink=TARGET=NAME", "file=NAME": the call
//          goes through, and then that name appears, as if another process
//          had made it at that moment;
//          "foreignlink=TARGET=NAME": the same, but NAME is first removed, and
//          the link made belongs to the unprivileged user
//
// QUORVEL_CONSOLE_ROOM=BYTES, with a fault or alone: the console takes that
//   many bytes in all and then nothing more, as a terminal that nobody reads
//   does: the write that reaches the room stores what fits, and every later
//   one waits until a signal comes and then fails with EINTR.
//
// Every other call passes through untouched.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

enum class Call {
    Open,
    Read,
    Write,
    Console,
    Close,
    Truncate,
    Lock,
    Duplicate,
    LinkStatus,
    FolderStatus,
    Thread,
    Count
};

enum class Fault { None, Errno, BrokenPipe, StoresNothing, StoresLittle, Note, Interrupt, NameAppears };

enum class Appearing { HardLink, SymbolicLink, File, ForeignLink };

constexpr std::size_t LittleStored = 8;
constexpr int ConsoleDescriptor = 1;
constexpr mode_t NewFileMode = 0644;
constexpr uid_t NobodyId = 65534;
// Descriptors below this are tracked: whether open counted them.
constexpr int TrackedDescriptors = 1024;

struct Plan {
    bool parsed = false;
    Call call = Call::Count;
    long which = 0;  // 0: every call
    Fault fault = Fault::None;
    int error = 0;
    int signal_number = SIGINT;
    Appearing appearing = Appearing::File;
    std::string first_name;
    std::string second_name;
};

struct Name {
    const char* text;
    int value;
};

constexpr Name CallNames[] = {
    {"open", static_cast<int>(Call::Open)},        {"read", static_cast<int>(Call::Read)},
    {"write", static_cast<int>(Call::Write)},      {"console", static_cast<int>(Call::Console)},
    {"close", static_cast<int>(Call::Close)},      {"ftruncate", static_cast<int>(Call::Truncate)},
    {"lock", static_cast<int>(Call::Lock)},        {"dup2", static_cast<int>(Call::Duplicate)},
    {"lstat", static_cast<int>(Call::LinkStatus)}, {"folderstat", static_cast<int>(Call::FolderStatus)},
    {"thread", static_cast<int>(Call::Thread)},
};

constexpr Name ErrnoNames[] = {
    {"EIO", EIO},     {"ENOSPC", ENOSPC},           {"EACCES", EACCES}, {"EMFILE", EMFILE},
    {"EROFS", EROFS}, {"EWOULDBLOCK", EWOULDBLOCK}, {"ENOLCK", ENOLCK}, {"EBADF", EBADF},
    {"EINTR", EINTR}, {"EAGAIN", EAGAIN},
};

constexpr Name SignalNames[] = {
    {"sigint", SIGINT},
    {"sigterm", SIGTERM},
    {"sighup", SIGHUP},
};

constexpr Name AppearingNames[] = {
    {"hardlink", static_cast<int>(Appearing::HardLink)},
    {"symlink", static_cast<int>(Appearing::SymbolicLink)},
    {"file", static_cast<int>(Appearing::File)},
    {"foreignlink", static_cast<int>(Appearing::ForeignLink)},
};

template <std::size_t N>
bool look_up(const Name (&names)[N], const std::string& text, int& value)
{
    for (const Name& name : names) {
        if (text == name.text) {
            value = name.value;
            return true;
        }
    }
    return false;
}

// "file=NAME" or "hardlink=FROM=TO" and the like.
bool read_appearing(const std::string& fault, Plan& plan)
{
    const std::size_t first = fault.find('=');
    int appearing = 0;
    if (first == std::string::npos || !look_up(AppearingNames, fault.substr(0, first), appearing)) {
        return false;
    }
    plan.appearing = static_cast<Appearing>(appearing);
    const std::size_t second = fault.find('=', first + 1);
    plan.first_name = fault.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    plan.second_name = second == std::string::npos ? "" : fault.substr(second + 1);
    plan.fault = Fault::NameAppears;
    return true;
}

bool read_fault(const std::string& fault, Plan& plan)
{
    if (fault == "epipe") {
        plan.fault = Fault::BrokenPipe;
    } else if (fault == "zero") {
        plan.fault = Fault::StoresNothing;
    } else if (fault == "short") {
        plan.fault = Fault::StoresLittle;
    } else if (fault == "note") {
        plan.fault = Fault::Note;
    } else if (look_up(SignalNames, fault, plan.signal_number)) {
        plan.fault = Fault::Interrupt;
    } else if (look_up(ErrnoNames, fault, plan.error)) {
        plan.fault = Fault::Errno;
    } else {
        return read_appearing(fault, plan);
    }
    return true;
}

Plan read_plan()
{
    Plan plan;
    const char* setting = std::getenv("QUORVEL_FAULT");
    if (setting == nullptr) {
        return plan;
    }
    const std::string text = setting;
    const std::size_t first_colon = text.find(':');
    const std::size_t second_colon = text.find(':', first_colon + 1);
    int call = 0;
    if (second_colon == std::string::npos || !look_up(CallNames, text.substr(0, first_colon), call)) {
        return plan;
    }
    plan.call = static_cast<Call>(call);
    plan.which = text[first_colon + 1] == '*' ? 0 : std::strtol(text.c_str() + first_colon + 1, nullptr, 10);
    plan.parsed = read_fault(text.substr(second_colon + 1), plan);
    return plan;
}

const Plan& plan()
{
    static const Plan the_plan = read_plan();
    return the_plan;
}

std::atomic<long> counts[static_cast<std::size_t>(Call::Count)];
std::atomic<long> console_bytes_written{0};
std::atomic<bool> counted_descriptors[TrackedDescriptors];

void note_counted(int descriptor)
{
    if (descriptor >= 0 && descriptor < TrackedDescriptors) {
        counted_descriptors[descriptor] = true;
    }
}

// A descriptor that open counted, forgotten as it is closed.
bool was_counted(int descriptor)
{
    return descriptor >= 0 && descriptor < TrackedDescriptors && counted_descriptors[descriptor].exchange(false);
}

template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Written with the system call itself, so that the note does not count as a
// write of the program's.
void note_console_bytes()
{
    const char* notes = std::getenv("QUORVEL_FAULT_NOTES");
    if (notes == nullptr) {
        return;
    }
    const std::string line = std::to_string(console_bytes_written.load()) + "\n";
    const long descriptor = ::syscall(SYS_openat, AT_FDCWD, notes, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        (void)::syscall(SYS_write, descriptor, line.data(), line.size());
        (void)::syscall(SYS_close, descriptor);
    }
}

void make_name_appear()
{
    const Plan& the_plan = plan();
    switch (the_plan.appearing) {
    case Appearing::HardLink:
        (void)::link(the_plan.first_name.c_str(), the_plan.second_name.c_str());
        break;
    case Appearing::SymbolicLink:
        (void)::symlink(the_plan.first_name.c_str(), the_plan.second_name.c_str());
        break;
    case Appearing::ForeignLink:
        (void)::unlink(the_plan.second_name.c_str());
        (void)::symlink(the_plan.first_name.c_str(), the_plan.second_name.c_str());
        (void)::lchown(the_plan.second_name.c_str(), NobodyId, NobodyId);
        break;
    case Appearing::File:
        (void)::syscall(SYS_close, ::syscall(SYS_openat, AT_FDCWD, the_plan.first_name.c_str(),
                                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NewFileMode));
        break;
    }
}

// The fault for this call of the kind, or Fault::None to pass it through.  A
// note is taken and an interrupt sent here, before the call: sent to the
// process, the interrupt reaches whichever thread takes it, as Ctrl-C's does.
Fault fault_for(Call call)
{
    const long number = ++counts[static_cast<std::size_t>(call)];
    const Plan& the_plan = plan();
    if (!the_plan.parsed || the_plan.call != call || (the_plan.which != 0 && the_plan.which != number)) {
        return Fault::None;
    }
    if (the_plan.fault == Fault::Note) {
        note_console_bytes();
    }
    if (the_plan.fault == Fault::Interrupt) {
        (void)::kill(::getpid(), the_plan.signal_number);
    }
    return the_plan.fault;
}

// -1 with errno set, as the failed system call returns.
int fail(int error)
{
    errno = error;
    return -1;
}

constexpr long NoRoomLimit = -1;

long read_console_room()
{
    const char* setting = std::getenv("QUORVEL_CONSOLE_ROOM");
    return setting == nullptr ? NoRoomLimit : std::strtol(setting, nullptr, 10);
}

long console_room()
{
    static const long room = read_console_room();
    return room;
}

// How much of a console write of so many bytes the console still takes; 0
// once it takes nothing more.
std::size_t console_takes(std::size_t count)
{
    if (console_room() == NoRoomLimit) {
        return count;
    }
    const long left = console_room() - console_bytes_written.load();
    return left <= 0 ? 0 : std::min(count, static_cast<std::size_t>(left));
}

using OpenAtFunction = int (*)(int, const char*, int, ...);
using ReadFunction = ssize_t (*)(int, void*, size_t);
using WriteFunction = ssize_t (*)(int, const void*, size_t);
using CloseFunction = int (*)(int);
using TruncateFunction = int (*)(int, off_t);
using ControlFunction = int (*)(int, int, ...);
using DuplicateFunction = int (*)(int, int);
using StatusAtFunction = int (*)(int, const char*, struct stat*, int);
using ThreadFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// Folders are opened only to look and open in them; the files are counted.
int open_at_through(const char* real_name, int folder, const char* path, int flags, mode_t mode)
{
    const bool counted = (flags & O_DIRECTORY) == 0;
    if (counted && fault_for(Call::Open) == Fault::Errno) {
        return fail(plan().error);
    }
    static const OpenAtFunction real = next<OpenAtFunction>(real_name);
    const int descriptor = real(folder, path, flags, mode);
    if (counted) {
        note_counted(descriptor);
    }
    return descriptor;
}

mode_t mode_argument(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, unsigned)) : 0;
}

ssize_t write_through(int descriptor, const void* bytes, size_t count)
{
    static const WriteFunction real = next<WriteFunction>("write");
    const bool console = descriptor == ConsoleDescriptor;
    std::size_t passed = count;
    switch (fault_for(console ? Call::Console : Call::Write)) {
    case Fault::Errno:
        return fail(plan().error);
    case Fault::BrokenPipe:
        ::raise(SIGPIPE);
        return fail(EPIPE);
    case Fault::StoresNothing:
        return 0;
    case Fault::StoresLittle:
        passed = count < LittleStored ? count : LittleStored;
        break;
    default:
        break;
    }
    if (console) {
        passed = console_takes(passed);
        if (passed == 0 && count > 0) {
            // A signal whose handler returns breaks the wait, as it breaks
            // a write that has stored nothing.
            (void)::pause();
            return fail(EINTR);
        }
    }
    const ssize_t stored = real(descriptor, bytes, passed);
    if (console && stored > 0) {
        console_bytes_written += stored;
    }
    return stored;
}

int status_at_through(const char* real_name, int folder, const char* path, struct stat* status, int flags)
{
    static const StatusAtFunction real = next<StatusAtFunction>(real_name);
    if ((flags & AT_SYMLINK_NOFOLLOW) == 0) {
        const bool folder_itself = std::strcmp(path, ".") == 0;
        if (folder_itself && fault_for(Call::FolderStatus) == Fault::Errno) {
            return fail(plan().error);
        }
        return real(folder, path, status, flags);
    }
    const Fault fault = fault_for(Call::LinkStatus);
    if (fault == Fault::Errno) {
        return fail(plan().error);
    }
    const int result = real(folder, path, status, flags);
    const int error = errno;
    if (fault == Fault::NameAppears) {
        make_name_appear();
    }
    errno = error;
    return result;
}

bool is_lock_command(int command)
{
#if defined(F_OFD_SETLK)
    if (command == F_OFD_SETLK) {
        return true;
    }
#endif
    return command == F_SETLK;
}

int control_through(const char* real_name, int descriptor, int command, void* argument)
{
    if (is_lock_command(command) && fault_for(Call::Lock) == Fault::Errno) {
        return fail(plan().error);
    }
    static const ControlFunction real = next<ControlFunction>(real_name);
    return real(descriptor, command, argument);
}

}  // namespace

extern "C" {

int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    return open_at_through("openat", folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    return open_at_through("openat64", folder, path, flags, mode);
}

ssize_t read(int descriptor, void* into, size_t capacity)
{
    if (fault_for(Call::Read) == Fault::Errno) {
        return fail(plan().error);
    }
    static const ReadFunction real = next<ReadFunction>("read");
    return real(descriptor, into, capacity);
}

ssize_t write(int descriptor, const void* bytes, size_t count)
{
    return write_through(descriptor, bytes, count);
}

int close(int descriptor)
{
    static const CloseFunction real = next<CloseFunction>("close");
    if (was_counted(descriptor) && fault_for(Call::Close) == Fault::Errno) {
        // The descriptor is released all the same, as Linux does.
        real(descriptor);
        return fail(plan().error);
    }
    return real(descriptor);
}

int ftruncate(int descriptor, off_t length) noexcept
{
    if (fault_for(Call::Truncate) == Fault::Errno) {
        return fail(plan().error);
    }
    static const TruncateFunction real = next<TruncateFunction>("ftruncate");
    return real(descriptor, length);
}

int ftruncate64(int descriptor, off_t length) noexcept
{
    return ftruncate(descriptor, length);
}

// The argument is an integer or a pointer, as the command says; both pass
// through as the C library itself takes them.
int fcntl(int descriptor, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return control_through("fcntl", descriptor, command, argument);
}

int fcntl64(int descriptor, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return control_through("fcntl64", descriptor, command, argument);
}

int dup2(int from, int to) noexcept
{
    if (fault_for(Call::Duplicate) == Fault::Errno) {
        return fail(plan().error);
    }
    static const DuplicateFunction real = next<DuplicateFunction>("dup2");
    return real(from, to);
}

int fstatat(int folder, const char* path, struct stat* status, int flags) noexcept
{
    return status_at_through("fstatat", folder, path, status, flags);
}

// A failure is the error number itself, as pthread_create returns it.
int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) noexcept
{
    if (fault_for(Call::Thread) == Fault::Errno) {
        return plan().error;
    }
    static const ThreadFunction real = next<ThreadFunction>("pthread_create");
    return real(thread, attributes, start, argument);
}

int fstatat64(int folder, const char* path, struct stat64* status, int flags) noexcept
{
    static_assert(sizeof(struct stat64) == sizeof(struct stat), "one layout on this system");
    return status_at_through("fstatat64", folder, path, reinterpret_cast<struct stat*>(status), flags);
}

}  // extern "C"
