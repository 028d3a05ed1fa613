// The helper thread on POSIX systems: the C library's threads, on a stack of
// the program's own, so that starting one takes nothing from the heap.
#include "platform/posix_parts.h"
#include "platform/threads.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#if defined(QUORVEL_PORTABLE_POSIX)
// Built as on a system without Linux's affinity calls, to show the fallback works.
#undef CPU_COUNT
#endif

namespace quorvel::platform {

namespace {

// The helper only moves blocks between the lock and the system's calls; but
// the C library refuses a stack below its minimum, which on 64-bit ARM is
// 128 KiB (room for the processor's large signal frames), and the run would
// then write on one thread.
constexpr std::size_t HelperStackBytes = std::size_t{128} * 1024;
constexpr long NanosecondsPerMillisecond = 1000L * 1000;
constexpr long NanosecondsPerSecond = 1000 * NanosecondsPerMillisecond;
constexpr std::uint64_t MillisecondsPerSecond = 1000;
constexpr int StandardOutput = STDOUT_FILENO;
// macOS takes a stack only at a page boundary, and its pages are of 16 KiB on
// ARM.
constexpr std::size_t LargestPage = std::size_t{16} * 1024;

alignas(LargestPage) std::array<unsigned char, HelperStackBytes> helper_stack;
pthread_t helper{};
pthread_mutex_t shared_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t shared_signal = PTHREAD_COND_INITIALIZER;

struct Started {
    Task task = nullptr;
    void* context = nullptr;
};
Started started;

// Written by the first thread only; read by the handler that interrupts it.
volatile Task interrupt_hook = nullptr;
void* volatile interrupt_context = nullptr;

// Where the console's write stands, for the handler that interrupts it: the
// first thread writes the console, and the handler runs on that thread.
enum ConsoleWriteState : int { Idle, Writing, InterruptWaiting, Ending };
std::atomic<int> console_write{Idle};
static_assert(std::atomic<int>::is_always_lock_free, "read and written in a signal handler");

extern "C" void* run_helper(void* /*unused*/)
{
    started.task(started.context);
    return nullptr;
}

// Whether standard output takes a write now.  A pipe that nobody reads would
// keep the last word waiting for ever, and with it the end of the run; Linux
// tells a pipe writable when it has room for a page more, and the console
// holds no more than a page, so the last word then goes out without waiting.
bool console_takes_bytes()
{
    pollfd console{StandardOutput, POLLOUT, 0};
    return ::poll(&console, 1, 0) == 1 && (console.revents & POLLOUT) != 0;
}

// The deadline of a wait, on the clock that a condition waits by.
timespec deadline_after(unsigned milliseconds)
{
    timespec now{};
    (void)::clock_gettime(CLOCK_REALTIME, &now);
    now.tv_nsec += static_cast<long>(milliseconds) * NanosecondsPerMillisecond;
    now.tv_sec += now.tv_nsec / NanosecondsPerSecond;
    now.tv_nsec %= NanosecondsPerSecond;
    return now;
}

// The processors online, where the system counts them; more than one when it
// does not.
bool several_online()
{
#if defined(_SC_NPROCESSORS_ONLN)
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online < 0 || online > 1;
#else
    return true;
#endif
}

}  // namespace

#if defined(CPU_COUNT)
bool may_use_several_processors()
{
    // The calling thread's set: on the first thread, the one the run started
    // with, as taskset or a container's limits left it.  A system of more
    // processors than the set holds refuses the call.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return several_online();
    }
    return CPU_COUNT(&allowed) > 1;
}
#else
bool may_use_several_processors()
{
    return several_online();
}
#endif

bool start_helper(Task task, void* context)
{
    started = {task, context};
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) {
        return false;
    }
    bool made = ::pthread_attr_setstack(&attributes, helper_stack.data(), helper_stack.size()) == 0;
    // Every signal blocked while it starts, so the helper inherits them all
    // blocked; the first thread's own mask comes back at once.
    sigset_t all{};
    sigset_t before{};
    (void)sigfillset(&all);
    made = made && ::pthread_sigmask(SIG_SETMASK, &all, &before) == 0;
    if (made) {
        made = ::pthread_create(&helper, &attributes, run_helper, nullptr) == 0;
        (void)::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    (void)::pthread_attr_destroy(&attributes);
    return made;
}

void join_helper()
{
    (void)::pthread_join(helper, nullptr);
}

void lock_shared()
{
    (void)::pthread_mutex_lock(&shared_lock);
}

void unlock_shared()
{
    (void)::pthread_mutex_unlock(&shared_lock);
}

bool wait_shared(unsigned milliseconds)
{
    const timespec deadline = deadline_after(milliseconds);
    return ::pthread_cond_timedwait(&shared_signal, &shared_lock, &deadline) != ETIMEDOUT;
}

void signal_shared()
{
    (void)::pthread_cond_broadcast(&shared_signal);
}

std::uint64_t milliseconds_now()
{
    timespec now{};
    (void)::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * MillisecondsPerSecond +
           static_cast<std::uint64_t>(now.tv_nsec / NanosecondsPerMillisecond);
}

void set_interrupt_hook(Task hook, void* context)
{
    interrupt_hook = nullptr;
    interrupt_context = context;
    interrupt_hook = hook;
}

void run_interrupt_hook()
{
    const Task hook = interrupt_hook;
    if (hook != nullptr && console_takes_bytes()) {
        hook(interrupt_context);
    }
}

bool claim_interrupt()
{
    if (interrupt_hook == nullptr) {
        return true;
    }
    int seen = Idle;
    if (console_write.compare_exchange_strong(seen, Ending) || seen != Writing) {
        return true;
    }
    return !console_write.compare_exchange_strong(seen, InterruptWaiting);
}

void begin_console_write()
{
    // Ending: the interrupt's own last word is writing, and goes on.
    int idle = Idle;
    (void)console_write.compare_exchange_strong(idle, Writing);
}

void end_console_write()
{
    int writing = Writing;
    if (!console_write.compare_exchange_strong(writing, Idle) && writing == InterruptWaiting) {
        console_write.store(Ending);
        end_as_interrupted();
    }
}

bool interrupt_waiting()
{
    return console_write.load() == InterruptWaiting;
}

}  // namespace quorvel::platform
