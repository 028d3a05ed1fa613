#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// A second thread beside the first, whether there is a processor for it, and
// what the two need to take turns: one lock, one signal, a clock, and a last
// word before an interrupt ends the process.  The program runs at most one
// helper at a time; the system object holds what the two share, and the
// helper's owner holds the stack it runs on, so nothing is allocated for them.

namespace quorvel::platform {

using Task = void (*)(void* context);

// Whether the process may run on more than one processor at once: its
// affinity, where the system tells it, or else the processors online.  True
// when the system tells neither.
[[nodiscard]] bool may_use_several_processors();

// A clock that only goes forward, in milliseconds from some start.
[[nodiscard]] std::uint64_t milliseconds_now();

// Room for the helper's stack, where the system runs a thread on the caller's
// memory (POSIX): the C library refuses a stack below its minimum, which on
// 64-bit ARM is 128 KiB (room for the processor's large signal frames), and
// macOS takes one only at a page boundary, whose pages are of 16 KiB on ARM,
// so the room holds a page more than the stack.  Windows makes the stack
// itself, and needs none.
#if defined(_WIN32)
inline constexpr std::size_t HelperStackRoom = 0;
#else
inline constexpr std::size_t HelperStackPage = std::size_t{16} * 1024;
inline constexpr std::size_t HelperStackRoom = std::size_t{128} * 1024 + HelperStackPage;
#endif
struct HelperStack {
    std::array<unsigned char, HelperStackRoom> bytes;
};

// The helper thread and what the two threads share: the system's object
// holds its lock, its signal and the helper's handle.
class Threads {
public:
    // Starts the helper thread on task(context), on the stack given, which
    // must outlive it.  It takes no interrupts: they reach the first thread,
    // whose state the last word shows.  False when the system gives no
    // thread; the caller then does the work itself.
    [[nodiscard]] virtual bool start_helper(Task task, void* context, HelperStack& stack) = 0;

    // Waits until the helper's task has returned.
    virtual void join_helper() = 0;

    // The lock that the two threads share.
    virtual void lock_shared() = 0;
    virtual void unlock_shared() = 0;

    // Holding the lock: gives it up until the other thread signals or about
    // milliseconds have passed, then takes it again.  The caller looks again
    // at what it waits for, as a wait may also end for no reason.  False when
    // the time ran out: a signal that never comes only slows the threads
    // down, so that is how a lost one can be seen.
    [[nodiscard]] virtual bool wait_shared(unsigned milliseconds) = 0;

    // Wakes the other thread if it waits.
    virtual void signal_shared() = 0;

protected:
    Threads() = default;
    ~Threads() = default;
    Threads(const Threads&) = default;
    Threads& operator=(const Threads&) = default;
    Threads(Threads&&) = default;
    Threads& operator=(Threads&&) = default;
};

// The system's threads, a part of the system's object.
Threads& this_threads();

// What the interrupt's handler needs of the threads; its state is the
// process's own (posix_process.cpp, windows_process.cpp), as the handler
// reaches it from wherever it interrupts.

// Called by the interrupt's handler, just before the process ends with the
// interrupted status: the console's held bytes go out then.  Null: nothing.
void set_interrupt_hook(Task hook, void* context);

// Around a write of the console's held bytes and the note of what went out.
// An interrupt that comes meanwhile waits for the end of it, which then ends
// the process as the interrupt would have: its last word never shows a byte
// twice, nor misses one.
void begin_console_write();
void end_console_write();

// An interrupt waits for the console's write to end: no more of the write is
// tried, whether the interrupt broke it off or it stored only part.
[[nodiscard]] bool interrupt_waiting();

}  // namespace quorvel::platform
