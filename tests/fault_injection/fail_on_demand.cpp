// Makes one kind of file call fail on demand, for the tests only: loaded into
// the real program with LD_PRELOAD, it stands in front of the C library's
// calls, counts them, and fails the one the test names, the way the system
// would.
//
// QUORVEL_FAULT=CALL:WHICH:FAULT
//   CALL   open, read, write (any descriptor but the console's), console
//          (writes to standard output), close, ftruncate or flock
//   WHICH  the call's number, counting from 1, or * for every call of the kind
//   FAULT  an errno name (EIO, ENOSPC, EACCES, EMFILE, EROFS, EWOULDBLOCK,
//          ENOLCK), "epipe" (EPIPE and the SIGPIPE the system sends with it),
//          "zero" (a write that stores nothing) or "short" (a write that stores
//          at most 8 bytes)
//
// Every other call passes through untouched.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

enum class Call { Open, Read, Write, Console, Close, Truncate, Lock, Count };

enum class Fault { None, Errno, BrokenPipe, StoresNothing, StoresLittle };

constexpr std::size_t LittleStored = 8;
constexpr int ConsoleDescriptor = 1;

struct Plan {
    bool parsed = false;
    Call call = Call::Count;
    long which = 0;  // 0: every call
    Fault fault = Fault::None;
    int error = 0;
};

struct Name {
    const char* text;
    int value;
};

constexpr Name CallNames[] = {
    {"open", static_cast<int>(Call::Open)},   {"read", static_cast<int>(Call::Read)},
    {"write", static_cast<int>(Call::Write)}, {"console", static_cast<int>(Call::Console)},
    {"close", static_cast<int>(Call::Close)}, {"ftruncate", static_cast<int>(Call::Truncate)},
    {"flock", static_cast<int>(Call::Lock)},
};

constexpr Name ErrnoNames[] = {
    {"EIO", EIO},     {"ENOSPC", ENOSPC},           {"EACCES", EACCES}, {"EMFILE", EMFILE},
    {"EROFS", EROFS}, {"EWOULDBLOCK", EWOULDBLOCK}, {"ENOLCK", ENOLCK}, {"EBADF", EBADF},
};

template <std::size_t N>
bool look_up(const Name (&names)[N], const char* text, std::size_t length, int& value)
{
    for (const Name& name : names) {
        if (std::strlen(name.text) == length && std::strncmp(name.text, text, length) == 0) {
            value = name.value;
            return true;
        }
    }
    return false;
}

Plan read_plan()
{
    Plan plan;
    const char* spec = std::getenv("QUORVEL_FAULT");
    if (spec == nullptr) {
        return plan;
    }
    const char* first_colon = std::strchr(spec, ':');
    const char* second_colon = first_colon == nullptr ? nullptr : std::strchr(first_colon + 1, ':');
    if (second_colon == nullptr) {
        return plan;
    }
    int call = 0;
    if (!look_up(CallNames, spec, static_cast<std::size_t>(first_colon - spec), call)) {
        return plan;
    }
    plan.call = static_cast<Call>(call);
    plan.which = first_colon[1] == '*' ? 0 : std::strtol(first_colon + 1, nullptr, 10);
    const char* fault = second_colon + 1;
    if (std::strcmp(fault, "epipe") == 0) {
        plan.fault = Fault::BrokenPipe;
    } else if (std::strcmp(fault, "zero") == 0) {
        plan.fault = Fault::StoresNothing;
    } else if (std::strcmp(fault, "short") == 0) {
        plan.fault = Fault::StoresLittle;
    } else if (look_up(ErrnoNames, fault, std::strlen(fault), plan.error)) {
        plan.fault = Fault::Errno;
    } else {
        return plan;
    }
    plan.parsed = true;
    return plan;
}

const Plan& plan()
{
    static const Plan the_plan = read_plan();
    return the_plan;
}

std::atomic<long> counts[static_cast<std::size_t>(Call::Count)];

// The fault for this call of the kind, or Fault::None to pass it through.
Fault fault_for(Call call)
{
    const long number = ++counts[static_cast<std::size_t>(call)];
    const Plan& the_plan = plan();
    if (!the_plan.parsed || the_plan.call != call || (the_plan.which != 0 && the_plan.which != number)) {
        return Fault::None;
    }
    return the_plan.fault;
}

template <class Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// -1 with errno set, as the failed system call returns.
int fail(int error)
{
    errno = error;
    return -1;
}

using OpenFunction = int (*)(const char*, int, ...);
using ReadFunction = ssize_t (*)(int, void*, size_t);
using WriteFunction = ssize_t (*)(int, const void*, size_t);
using CloseFunction = int (*)(int);
using TruncateFunction = int (*)(int, off_t);
using LockFunction = int (*)(int, int);

int open_through(const char* real_name, const char* path, int flags, mode_t mode)
{
    if (fault_for(Call::Open) == Fault::Errno) {
        return fail(plan().error);
    }
    static const OpenFunction real = next<OpenFunction>(real_name);
    return real(path, flags, mode);
}

mode_t mode_argument(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, unsigned)) : 0;
}

ssize_t write_through(int descriptor, const void* bytes, size_t count)
{
    static const WriteFunction real = next<WriteFunction>("write");
    switch (fault_for(descriptor == ConsoleDescriptor ? Call::Console : Call::Write)) {
    case Fault::Errno:
        return fail(plan().error);
    case Fault::BrokenPipe:
        ::raise(SIGPIPE);
        return fail(EPIPE);
    case Fault::StoresNothing:
        return 0;
    case Fault::StoresLittle:
        return real(descriptor, bytes, count < LittleStored ? count : LittleStored);
    case Fault::None:
        break;
    }
    return real(descriptor, bytes, count);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    return open_through("open", path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    return open_through("open64", path, flags, mode);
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
    if (fault_for(Call::Close) == Fault::Errno) {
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

// The call shares its name with the C library's lock record structure.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
int flock(int descriptor, int operation) noexcept
{
    if (fault_for(Call::Lock) == Fault::Errno) {
        return fail(plan().error);
    }
    static const LockFunction real = next<LockFunction>("flock");
    return real(descriptor, operation);
}
#pragma GCC diagnostic pop

}  // extern "C"
