#pragma once

#include "common/block_size.h"
#include "driver/byte_sink.h"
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
// small ring of blocks.  The writer first has the owner empty the output.  It
// stops at its first failure and stores nothing after it; the reader, told so
// by its next write, hands over nothing more.  What the console may show
// meanwhile is the dot ledger's to decide, from what this tells of its blocks.
class OutputThread final : public ByteSink {
public:
    // The blocks that may wait to be stored.
    static constexpr std::size_t RingBlocks = 16;

    // How far the writer has come.
    struct Progress {
        bool emptied = false;
        // Blocks handed over, and stored: after a failure, the failed block
        // is the one at stored.
        std::uint64_t handed = 0;
        std::uint64_t stored = 0;
        bool failed = false;
    };

    OutputThread(OutputFile& output, platform::Threads& threads) : output_(output), threads_(threads) {}
    OutputThread(const OutputThread&) = delete;
    OutputThread& operator=(const OutputThread&) = delete;
    OutputThread(OutputThread&&) = delete;
    OutputThread& operator=(OutputThread&&) = delete;
    // The writer is ended before the output's owner can close the file.
    ~OutputThread() { (void)stop(NoFailure); }

    // Starts the writer.  False when the system gives no thread: nothing was
    // done.
    [[nodiscard]] bool start();

    // Copies the block into the ring and hands it over, once there is room;
    // the writer's failure, once it has failed.  The writer's own buffer stays
    // in the reader's cache: filling the ring's blocks line by line, which the
    // writer's core has just read, costs more than one copy.
    RunFailure write_block(const unsigned char* bytes, std::size_t count) override;

    // Waits at most milliseconds for a free block in the ring: whether the
    // next write will find one (or the writer's failure) at once.
    [[nodiscard]] bool room_within(unsigned milliseconds);

    [[nodiscard]] Progress progress();

    // Someone waits for the oldest block: the writer is woken for a single
    // one, rather than for enough to be worth its waking.
    void hurry();
    // Hurries the writer and waits at most milliseconds until it has stored
    // so many blocks, emptied the output first, or failed.
    void wait_until_stored(std::uint64_t blocks, unsigned milliseconds);

    // Waits until every block handed over is stored or the writer has failed,
    // and ends the writer.  Gives the run's failure: the writer's, whose call
    // came first, or else the reader's.
    [[nodiscard]] RunFailure stop(const RunFailure& readers);

private:
    static void run_writer(void* self);
    void run();
    // With the lock held: whether enough is waiting to wake the writer for.
    // Its close is signalled by stop itself.
    [[nodiscard]] bool enough_for_writer() const;
    // With the lock held: whether the other thread sleeps until what is there
    // now, and is to be signalled.
    [[nodiscard]] bool writer_to_wake();
    [[nodiscard]] bool reader_to_wake();
    void signal_if(bool& due);
    // With the lock held: the reader sleeps until so many blocks are stored.
    void sleep_until_stored(std::uint64_t blocks, unsigned milliseconds);
    [[nodiscard]] bool ring_full() const { return handed_ - stored_ >= RingBlocks && !failure_.failed(); }

    struct Slot {
        std::array<unsigned char, BlockSize> bytes;
        std::size_t count;
    };
    [[nodiscard]] Slot& slot_for(std::uint64_t block) { return ring_[block % RingBlocks]; }

    OutputFile& output_;
    platform::Threads& threads_;
    bool running_ = false;

    // Shared, under the threads' lock.
    std::uint64_t handed_ = 0;
    std::uint64_t stored_ = 0;
    bool emptied_ = false;
    bool closing_ = false;
    // Someone waits for the oldest block: the writer is woken for a single one.
    bool hurried_ = false;
    bool writer_sleeps_ = false;
    bool reader_sleeps_ = false;
    // What the sleeping reader waits for: so many blocks stored.
    std::uint64_t reader_waits_for_ = 0;
    RunFailure failure_;

    // The blocks themselves: a slot is the reader's until it is handed over,
    // then the writer's until it is stored.
    std::array<Slot, RingBlocks> ring_{};
    // The writer's own stack, as long as the writer runs.
    platform::HelperStack writer_stack_{};
};

}  // namespace quorvel
