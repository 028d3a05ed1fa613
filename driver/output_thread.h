#pragma once

#include "common/console.h"
#include "driver/byte_sink.h"
#include "driver/run_failure.h"
#include "input/byte_source.h"
#include "platform/platform.h"

#include <cstddef>
#include <cstdint>

namespace quorvel {

// The output's emptying and its blocks' writes on a second thread, while the
// first reads and recodes: the same blocks, in the same order and of the same
// sizes as one thread writes them, through a small ring of blocks.
//
// What a run with one thread would have reported is kept.  Each block handed
// over carries the count of console bytes made before it; the console shows
// nothing made after the oldest block not yet stored (or after the start,
// until the emptying is done), so when that block's write fails the console
// is cut back to exactly the dots one thread would have shown before it.  The
// helper stops at its first failure and stores nothing after it; the first
// thread, seeing it, hands over nothing more.  A failure of the first thread
// is told only once every block handed over before it is stored, and a
// failure of the helper, whose call came first in a run with one thread,
// takes its place.
class OutputThread final : public ByteSink, public HeldBytesKeeper {
public:
    // The blocks that may wait to be stored.
    static constexpr std::size_t RingBlocks = 16;
    // The longest the console holds what it may show.
    static constexpr unsigned PaceMilliseconds = 100;

    // needs_emptying: false for a file made new, which holds nothing.
    OutputThread(platform::System& system, platform::File output, bool needs_emptying, Console& console,
                 RunFailure& failure)
        : system_(system), output_(output), needs_emptying_(needs_emptying), console_(console), failure_(failure)
    {
    }
    OutputThread(const OutputThread&) = delete;
    OutputThread& operator=(const OutputThread&) = delete;
    OutputThread(OutputThread&&) = delete;
    OutputThread& operator=(OutputThread&&) = delete;
    ~OutputThread() = default;

    // Shows what the console holds, then starts the helper, which empties the
    // output first.  False when the system gives no thread: nothing was done.
    [[nodiscard]] bool start();

    // Copies the block into the ring and hands it over, once there is room;
    // refused once either thread has failed.  The writer's own buffer stays
    // in the first thread's cache: filling the ring's blocks line by line,
    // which the helper's core has just read, costs more than one copy.
    void write_block(const unsigned char* bytes, std::size_t count) override;
    // Stops the helper once all is stored, then closes the output.
    void close() override;

    // Waits until every block handed over is stored or the helper has failed,
    // and ends the helper; the helper's failure then takes the run's place,
    // and the console is cut back to what was shown before the failed call.
    // The console shows all it holds again from here on.
    void stop();

    // The console's held bytes out, as far as they may go, when a pace has passed.
    void keep_console_moving();

    [[nodiscard]] std::uint64_t may_show() override;
    void make_room(Console& console) override;

private:
    static void run_helper(void* self);
    void run();
    // On the helper, with the lock held: the failure and what the console
    // showed before its call.
    void fail(const platform::Outcome& outcome, FailureSite site, std::uint64_t mark);
    // With the lock held: the mark before which the console may show all.
    [[nodiscard]] std::uint64_t limit() const;
    // With the lock held: whether enough is waiting to wake the helper for.
    // Its close is signalled by stop itself.
    [[nodiscard]] bool wakes_helper() const;
    // With the lock held: whether the other thread waits for what is there
    // now, and is to be signalled.
    [[nodiscard]] bool helper_is_due();
    [[nodiscard]] bool first_is_due();
    static void signal_if(bool& due);
    void wait_for_stored(std::uint64_t blocks);
    // The ring's next free block, waiting for one if need be.
    [[nodiscard]] unsigned char* free_block();

    platform::System& system_;
    platform::File output_;
    bool needs_emptying_;
    Console& console_;
    RunFailure& failure_;
    bool running_ = false;
    std::uint64_t last_shown_ = 0;

    // Shared, under the platform's lock.
    std::uint64_t handed_ = 0;
    std::uint64_t stored_ = 0;
    std::uint64_t empty_mark_ = 0;
    bool emptied_ = false;
    bool closing_ = false;
    bool hurry_ = false;
    bool helper_waiting_ = false;
    // What the first thread waits for: so many blocks stored.
    bool first_waiting_ = false;
    std::uint64_t first_wants_ = 0;
    RunFailure helper_failure_;
    std::uint64_t failure_mark_ = 0;
};

// The input, with the console's held bytes shown at the helper's pace before
// each read.
class PacedSource final : public ByteSource {
public:
    PacedSource(ByteSource& source, OutputThread& output) : source_(source), output_(output) {}
    std::size_t read_block(unsigned char* into, std::size_t capacity) override;

private:
    ByteSource& source_;
    OutputThread& output_;
};

}  // namespace quorvel
