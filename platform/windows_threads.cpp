// The helper thread on Windows: the system's own threads, lock and condition,
// with nothing from the C++ library.
#include "platform/windows_threads.h"

namespace quorvel::platform {

namespace {

// The helper only moves blocks between the lock and the system's calls.
constexpr SIZE_T HelperStackBytes = SIZE_T{64} * 1024;

}  // namespace

bool may_use_several_processors()
{
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    // A failed call tells nothing; zero masks tell threads in more than one
    // processor group, so more than one processor.
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) == FALSE || process_mask == 0) {
        return true;
    }
    // More than one bit set.
    return (process_mask & (process_mask - 1)) != 0;
}

std::uint64_t milliseconds_now()
{
    return GetTickCount64();
}

DWORD WINAPI WindowsThreads::run_helper(LPVOID self)
{
    const auto* threads = static_cast<const WindowsThreads*>(self);
    threads->task_(threads->context_);
    return 0;
}

// The system makes the stack, of the size reserved here: the caller's room
// is none.
bool WindowsThreads::start_helper(Task task, void* context, HelperStack& /*stack*/)
{
    task_ = task;
    context_ = context;
    helper_ = CreateThread(nullptr, HelperStackBytes, run_helper, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    return helper_ != nullptr;
}

void WindowsThreads::join_helper()
{
    (void)WaitForSingleObject(helper_, INFINITE);
    (void)CloseHandle(helper_);
    helper_ = nullptr;
}

void WindowsThreads::lock_shared()
{
    AcquireSRWLockExclusive(&shared_lock_);
}

void WindowsThreads::unlock_shared()
{
    ReleaseSRWLockExclusive(&shared_lock_);
}

bool WindowsThreads::wait_shared(unsigned milliseconds)
{
    return SleepConditionVariableSRW(&shared_signal_, &shared_lock_, milliseconds, 0) != 0 ||
           GetLastError() != ERROR_TIMEOUT;
}

void WindowsThreads::signal_shared()
{
    WakeAllConditionVariable(&shared_signal_);
}

}  // namespace quorvel::platform
