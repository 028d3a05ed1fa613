#pragma once

#include "common/console.h"
#include "driver/console_pace.h"
#include "driver/output_thread.h"
#include "driver/run_failure.h"

#include <array>
#include <cstdint>

namespace quorvel {

// When the console shows what it holds while a file is converted and nothing
// writes on a second thread: before each call that may wait, or only at the
// turns of a batch, whose small files between files wait on nothing.
enum class ConsoleTurns { BeforeEveryCall, AtTheCallersTurn };

// The one account of the dots shown while a file is converted or decoded:
// how many of the console's bytes had been made before each block of the
// output, and so how many the console may show.  A failed write is reported
// after exactly the dots made before its block, on one thread or two.
//
// On one thread a block is stored before the next is made, so the console
// may show all it holds, and does so at every turn.  While a second thread
// writes, it shows nothing made after the oldest block not yet stored (nor
// after the start, until the output is emptied); a turn comes when a pace has
// passed, and once the writer has failed the console is cut back to what was
// made before the failed block.  From its making to its end this is the
// console's keeper.
class DotLedger final : public HeldBytesKeeper {
public:
    DotLedger(Console& console, ConsoleTurns turns) : console_(console), turns_(turns) { console_.set_keeper(this); }
    DotLedger(const DotLedger&) = delete;
    DotLedger& operator=(const DotLedger&) = delete;
    DotLedger(DotLedger&&) = delete;
    DotLedger& operator=(DotLedger&&) = delete;
    ~DotLedger() { console_.set_keeper(nullptr); }

    // Shows what the console holds, then has the thread write the output.
    // False when the system gives no thread: nothing was done.
    [[nodiscard]] bool start_writing_on(OutputThread& thread);

    // Ends the thread once it has stored what it was handed, or failed: the
    // run's failure, as OutputThread::stop gives it.  The console then holds
    // only what was made before a failed block, and the output is written on
    // this thread again.
    [[nodiscard]] RunFailure stop_thread(const RunFailure& readers);

    // Before a read of the input, the opening or the close of an output: the
    // console's turn.
    void before_wait() override;

    // Before a block goes to the output: notes what the console made before
    // it, once the block has room to go, and takes a turn.
    void before_block();

    [[nodiscard]] std::uint64_t may_show() override;
    void make_room(Console& console) override;

private:
    // With the thread's progress: the mark before which the console may show all.
    [[nodiscard]] std::uint64_t limit(const OutputThread::Progress& progress) const;
    [[nodiscard]] std::uint64_t& mark_of(std::uint64_t block) { return marks_[block % marks_.size()]; }
    [[nodiscard]] std::uint64_t mark_of(std::uint64_t block) const { return marks_[block % marks_.size()]; }

    Console& console_;
    ConsoleTurns turns_;
    ConsolePace pace_;
    OutputThread* thread_ = nullptr;
    // The console's count when the thread started: until the output is
    // emptied, nothing after it.
    std::uint64_t start_mark_ = 0;
    // The console's count as each block in the thread's ring was handed over,
    // and as the one after them, which the ring refuses after a failure.
    std::array<std::uint64_t, OutputThread::RingBlocks + 1> marks_{};
};

}  // namespace quorvel
