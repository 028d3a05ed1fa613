#pragma once

#include "common/block_size.h"
#include "common/console.h"
#include "driver/byte_sink.h"
#include "driver/console_pace.h"
#include "driver/conversion.h"
#include "driver/output_file.h"
#include "driver/run_failure.h"
#include "platform/threads.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorvel {

// Carries the output's blocks to the output's owner on a second thread, the
// writer, while the first, the reader, reads and recodes: the same blocks, in
// the same order and of the same sizes as one thread writes them, through a
// small ring of blocks.  The writer first has the owner empty the output.
//
// What a run with one thread would have reported is kept.  Each block handed
// over carries the count of console bytes made before it; the console shows
// nothing made after the oldest block not yet stored (or after the start,
// until the emptying is done), so when that block's write fails the console
// is cut back to exactly the dots one thread would have shown before it.  The
// writer stops at its first failure and stores nothing after it; the reader,
// told so by its next write, hands over nothing more.  A failure of the
// reader is told only once every block handed over before it is stored, and
// a failure of the writer, whose call came first in a run with one thread,
// takes its place.
class OutputThread final : public ByteSink, public HeldBytesKeeper, public ConsoleTurn {
public:
    // The blocks that may wait to be stored.
    static constexpr std::size_t RingBlocks = 16;

    OutputThread(OutputFile& output, Console& console, platform::Threads& threads)
        : output_(output), console_(console), threads_(threads)
    {
    }
    OutputThread(const OutputThread&) = delete;
    OutputThread& operator=(const OutputThread&) = delete;
    OutputThread(OutputThread&&) = delete;
    OutputThread& operator=(OutputThread&&) = delete;
    // The writer is ended before the output's owner can close the file.
    ~OutputThread() { (void)stop(NoFailure); }

    // Shows what the console holds, then starts the writer.  False when the
    // system gives no thread: nothing was done.
    [[nodiscard]] bool start();

    // Copies the block into the ring and hands it over, once there is room;
    // the writer's failure, once it has failed.  The writer's own buffer stays
    // in the reader's cache: filling the ring's blocks line by line, which the
    // writer's core has just read, costs more than one copy.
    RunFailure write_block(const unsigned char* bytes, std::size_t count) override;
    // Ends the writer once all is stored, then closes the output.
    RunFailure close() override;

    // Waits until every block handed over is stored or the writer has failed,
    // and ends the writer.  Gives the run's failure: the writer's, whose call
    // came first, or else the reader's.  The console is then cut back to what
    // was shown before the writer's failed call, and shows all it holds again.
    [[nodiscard]] RunFailure stop(const RunFailure& readers);

    // The console's held bytes out, as far as they may go, when a pace has passed.
    void before_call() override;

    [[nodiscard]] std::uint64_t may_show() override;
    void make_room(Console& console) override;

private:
    static void run_writer(void* self);
    void run();
    // On the writer, with the lock held: the failure and what the console
    // showed before its call.
    void fail(const RunFailure& failure, std::uint64_t mark);
    // With the lock held: the mark before which the console may show all.
    [[nodiscard]] std::uint64_t limit() const;
    // With the lock held: whether enough is waiting to wake the writer for.
    // Its close is signalled by stop itself.
    [[nodiscard]] bool enough_for_writer() const;
    // With the lock held: whether the other thread sleeps until what is there
    // now, and is to be signalled.
    [[nodiscard]] bool writer_to_wake();
    [[nodiscard]] bool reader_to_wake();
    void signal_if(bool& due);
    void sleep_until_stored(std::uint64_t blocks);
    // The ring's next free block, waiting for one if need be.
    [[nodiscard]] unsigned char* free_block();

    struct Slot {
        std::array<unsigned char, BlockSize> bytes;
        std::size_t count;
        // The console bytes made before the block was handed over.
        std::uint64_t mark;
    };
    [[nodiscard]] Slot& slot_for(std::uint64_t block);
    [[nodiscard]] const Slot& slot_for(std::uint64_t block) const;

    OutputFile& output_;
    Console& console_;
    platform::Threads& threads_;
    bool running_ = false;
    ConsolePace pace_;

    // Shared, under the threads' lock.
    std::uint64_t handed_ = 0;
    std::uint64_t stored_ = 0;
    std::uint64_t empty_mark_ = 0;
    bool emptied_ = false;
    bool closing_ = false;
    // The console waits for the oldest block to be stored: the writer is
    // woken for a single block.
    bool console_waits_ = false;
    bool writer_sleeps_ = false;
    bool reader_sleeps_ = false;
    // What the sleeping reader waits for: so many blocks stored.
    std::uint64_t reader_waits_for_ = 0;
    RunFailure writer_failure_;
    std::uint64_t failure_mark_ = 0;

    // The blocks themselves: a slot is the reader's until it is handed over,
    // then the writer's until it is stored.
    std::array<Slot, RingBlocks> ring_{};
    // The writer's own stack, as long as the writer runs.
    platform::HelperStack writer_stack_{};
};

}  // namespace quorvel
