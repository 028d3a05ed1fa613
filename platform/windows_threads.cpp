// The helper thread on Windows: the system's own threads, lock and condition,
// with nothing from the C++ library.
#include "platform/threads.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace quorvel::platform {

namespace {

// The helper only moves blocks between the lock and the system's calls.
constexpr SIZE_T HelperStackBytes = SIZE_T{64} * 1024;

HANDLE helper = nullptr;
SRWLOCK shared_lock = SRWLOCK_INIT;
CONDITION_VARIABLE shared_signal = CONDITION_VARIABLE_INIT;

struct Started {
    Task task = nullptr;
    void* context = nullptr;
};
Started started;

// The handler runs on a thread the system starts for it; it reads these once.
volatile Task interrupt_hook = nullptr;
void* volatile interrupt_context = nullptr;
bool hook_handler_added = false;

DWORD WINAPI run_helper(LPVOID /*unused*/)
{
    started.task(started.context);
    return 0;
}

// Added after the handler that ends the process, so called before it: it says
// its last word and lets that handler go on.
BOOL WINAPI say_last_word(DWORD event)
{
    const Task hook = interrupt_hook;
    if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && hook != nullptr) {
        hook(interrupt_context);
    }
    return FALSE;
}

}  // namespace

bool start_helper(Task task, void* context)
{
    started = {task, context};
    helper = CreateThread(nullptr, HelperStackBytes, run_helper, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    return helper != nullptr;
}

void join_helper()
{
    (void)WaitForSingleObject(helper, INFINITE);
    (void)CloseHandle(helper);
    helper = nullptr;
}

void lock_shared()
{
    AcquireSRWLockExclusive(&shared_lock);
}

void unlock_shared()
{
    ReleaseSRWLockExclusive(&shared_lock);
}

void wait_shared(unsigned milliseconds)
{
    (void)SleepConditionVariableSRW(&shared_signal, &shared_lock, milliseconds, 0);
}

void signal_shared()
{
    WakeAllConditionVariable(&shared_signal);
}

std::uint64_t milliseconds_now()
{
    return GetTickCount64();
}

void set_interrupt_hook(Task hook, void* context)
{
    interrupt_hook = nullptr;
    interrupt_context = context;
    interrupt_hook = hook;
    if (hook != nullptr && !hook_handler_added) {
        hook_handler_added = SetConsoleCtrlHandler(say_last_word, TRUE) != FALSE;
    }
}

}  // namespace quorvel::platform
