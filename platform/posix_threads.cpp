// The helper thread on POSIX systems: the C library's threads, on a stack of
// the caller's own, so that starting one takes nothing from the heap.
#include "platform/posix_parts.h"
#include "platform/threads.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#if defined(QUORVEL_PORTABLE_POSIX)
// Built as on a system without Linux's affinity calls, to show the fallback works.
#undef CPU_COUNT
#endif

namespace quorvel::platform {

namespace {

// The helper only moves blocks between the lock and the system's calls; the
// C library's minimum is the stack's size, the room's page more its alignment.
constexpr std::size_t HelperStackBytes = HelperStackRoom - HelperStackPage;
constexpr long NanosecondsPerMillisecond = 1000L * 1000;
constexpr long NanosecondsPerSecond = 1000 * NanosecondsPerMillisecond;
constexpr std::uint64_t MillisecondsPerSecond = 1000;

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

// The stack's start within the room, at its first page boundary.
unsigned char* stack_start(HelperStack& stack)
{
    const auto address = reinterpret_cast<std::uintptr_t>(stack.bytes.data());
    const std::size_t past_boundary = address % HelperStackPage;
    return stack.bytes.data() + (past_boundary == 0 ? 0 : HelperStackPage - past_boundary);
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

std::uint64_t milliseconds_now()
{
    timespec now{};
    (void)::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * MillisecondsPerSecond +
           static_cast<std::uint64_t>(now.tv_nsec / NanosecondsPerMillisecond);
}

void* PosixThreads::run_helper(void* self)
{
    const auto* threads = static_cast<const PosixThreads*>(self);
    threads->task_(threads->context_);
    return nullptr;
}

bool PosixThreads::start_helper(Task task, void* context, HelperStack& stack)
{
    task_ = task;
    context_ = context;
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) {
        return false;
    }
    bool made = ::pthread_attr_setstack(&attributes, stack_start(stack), HelperStackBytes) == 0;
    // Every signal blocked while it starts, so the helper inherits them all
    // blocked; the first thread's own mask comes back at once.
    sigset_t all{};
    sigset_t before{};
    (void)sigfillset(&all);
    made = made && ::pthread_sigmask(SIG_SETMASK, &all, &before) == 0;
    if (made) {
        made = ::pthread_create(&helper_, &attributes, run_helper, this) == 0;
        (void)::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    (void)::pthread_attr_destroy(&attributes);
    return made;
}

void PosixThreads::join_helper()
{
    (void)::pthread_join(helper_, nullptr);
}

void PosixThreads::lock_shared()
{
    (void)::pthread_mutex_lock(&shared_lock_);
}

void PosixThreads::unlock_shared()
{
    (void)::pthread_mutex_unlock(&shared_lock_);
}

bool PosixThreads::wait_shared(unsigned milliseconds)
{
    const timespec deadline = deadline_after(milliseconds);
    return ::pthread_cond_timedwait(&shared_signal_, &shared_lock_, &deadline) != ETIMEDOUT;
}

void PosixThreads::signal_shared()
{
    (void)::pthread_cond_broadcast(&shared_signal_);
}

}  // namespace quorvel::platform
