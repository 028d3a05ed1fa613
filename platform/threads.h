#pragma once

#include <cstdint>

// A second thread beside the first, whether there is a processor for it, and
// what the two need to take turns: one lock, one signal, a clock, and a last
// word before an interrupt ends the process.  The program runs at most one helper at a time, so each of these is
// one object of the layer's own, and nothing is allocated for them.

namespace quorvel::platform {

using Task = void (*)(void* context);

// Whether the process may run on more than one processor at once: its
// affinity, where the system tells it, or else the processors online.  True
// when the system tells neither.
[[nodiscard]] bool may_use_several_processors();

// Starts the helper thread on task(context).  It takes no interrupts: they
// reach the first thread, whose state the last word shows.  False when the
// system gives no thread; the caller then does the work itself.
[[nodiscard]] bool start_helper(Task task, void* context);

// Waits until the helper's task has returned.
void join_helper();

// The lock that the two threads share.
void lock_shared();
void unlock_shared();

// Holding the lock: gives it up until the other thread signals or about
// milliseconds have passed, then takes it again.  The caller looks again at
// what it waits for, as a wait may also end for no reason.  False when the
// time ran out: a signal that never comes only slows the threads down, so
// that is how a lost one can be seen.
[[nodiscard]] bool wait_shared(unsigned milliseconds);

// Wakes the other thread if it waits.
void signal_shared();

// A clock that only goes forward, in milliseconds from some start.
[[nodiscard]] std::uint64_t milliseconds_now();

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
