// The helper thread on Windows: the system's own threads, lock and condition,
// with nothing from the C++ library.
#include "platform/threads.h"

#include "platform/windows_process.h"

#include <atomic>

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

// Where the console's write stands, for the handler, which runs on a thread
// of its own beside the one that writes the console.
enum ConsoleWriteState : int { Idle, Writing, InterruptWaiting, Ending };
std::atomic<int> console_write{Idle};
std::atomic<DWORD> ending_thread{0};
std::atomic<bool> handler_ending{false};

// How long an interrupt waits for the console: for a write under way to end,
// so that its last word comes after it, and for the last word itself.  A
// console that nobody reads may never take the write: the run then ends
// without the last word, or with part of it, which nobody would see.
constexpr DWORD LastWordWaitMilliseconds = 1000;

// Added after the handler that ends the process, so called before it: it says
// its last word and lets that handler go on.  While the console is being
// written, the end of that write ends the process instead, and this thread
// waits for it, for a while; and a timer ends the process after that while,
// whichever thread's last word is still waiting then.
BOOL WINAPI say_last_word(DWORD event)
{
    const Task hook = interrupt_hook;
    if (!is_interrupt(event) || hook == nullptr) {
        return FALSE;
    }
    // A second Ctrl-C while the first is ending the run waits for that end:
    // one thread alone may write the last word.
    if (handler_ending.exchange(true)) {
        Sleep(INFINITE);
    }
    ending_thread.store(GetCurrentThreadId());
    // The last word may never get out, whoever writes it: a paused console,
    // or a terminal that nobody reads, holds its write for ever.  Without the
    // timer the run ends now, and the word is lost.
    if (!end_as_interrupted_after(LastWordWaitMilliseconds)) {
        end_as_interrupted();
    }
    int seen = Idle;
    if (!console_write.compare_exchange_strong(seen, Ending) && seen == Writing &&
        console_write.compare_exchange_strong(seen, InterruptWaiting)) {
        Sleep(LastWordWaitMilliseconds);
        // Unless the write's end has taken the ending over meanwhile.
        int still_waiting = InterruptWaiting;
        if (console_write.compare_exchange_strong(still_waiting, Ending)) {
            end_as_interrupted();
        }
        Sleep(INFINITE);
    }
    hook(interrupt_context);
    return FALSE;
}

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

bool wait_shared(unsigned milliseconds)
{
    return SleepConditionVariableSRW(&shared_signal, &shared_lock, milliseconds, 0) != 0 ||
           GetLastError() != ERROR_TIMEOUT;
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

void begin_console_write()
{
    int seen = Idle;
    if (console_write.compare_exchange_strong(seen, Writing) || seen != Ending) {
        return;
    }
    // The run is ending on the handler's thread, which is writing its last
    // word: this thread writes nothing more.
    if (ending_thread.load() != GetCurrentThreadId()) {
        Sleep(INFINITE);
    }
}

void end_console_write()
{
    int writing = Writing;
    if (console_write.compare_exchange_strong(writing, Idle)) {
        return;
    }
    // The last word itself, on the thread that is ending the run: that thread
    // goes on to the end.
    if (writing == Ending && ending_thread.load() == GetCurrentThreadId()) {
        return;
    }
    // An interrupt came during the write.  Whichever of this thread and the
    // handler, which waits for a while only, takes the ending ends the run.
    ending_thread.store(GetCurrentThreadId());
    if (writing == InterruptWaiting && console_write.compare_exchange_strong(writing, Ending)) {
        const Task hook = interrupt_hook;
        if (hook != nullptr) {
            hook(interrupt_context);
        }
        end_as_interrupted();
    }
    Sleep(INFINITE);
}

bool interrupt_waiting()
{
    return console_write.load() == InterruptWaiting;
}

}  // namespace quorvel::platform
