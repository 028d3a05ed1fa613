#include "driver/dot_ledger.h"

namespace quorvel {

namespace {

// A reader that waits for the writer keeps the console's pace meanwhile.
constexpr unsigned WaitMilliseconds = ConsolePace::Milliseconds;
// No block is waiting: the console may show all it holds.
constexpr std::uint64_t NoLimit = UINT64_MAX;

}  // namespace

bool DotLedger::start_writing_on(OutputThread& thread)
{
    // The banner out first: the emptying, like the first read, may take long.
    console_.write_out();
    start_mark_ = console_.made();
    if (!thread.start()) {
        return false;
    }
    thread_ = &thread;
    return true;
}

RunFailure DotLedger::stop_thread(const RunFailure& readers)
{
    if (thread_ == nullptr) {
        return readers;
    }
    const RunFailure failure = thread_->stop(readers);
    const OutputThread::Progress stopped = thread_->progress();
    if (stopped.failed) {
        // What was made since the failed call is never shown.
        console_.take_back(limit(stopped));
    }
    thread_ = nullptr;
    return failure;
}

std::uint64_t DotLedger::limit(const OutputThread::Progress& progress) const
{
    if (!progress.emptied) {
        return start_mark_;
    }
    return progress.failed || progress.stored < progress.handed ? mark_of(progress.stored) : NoLimit;
}

void DotLedger::before_wait()
{
    if (thread_ == nullptr) {
        if (turns_ == ConsoleTurns::BeforeEveryCall) {
            console_.write_out();
        }
        return;
    }
    if (pace_.due()) {
        // The writer is woken even for a single block: the console waits for it.
        thread_->hurry();
        console_.write_out();
    }
}

void DotLedger::before_block()
{
    if (thread_ != nullptr) {
        while (!thread_->room_within(WaitMilliseconds)) {
            before_wait();
        }
        mark_of(thread_->progress().handed) = console_.made();
    }
    before_wait();
}

std::uint64_t DotLedger::may_show()
{
    return thread_ == nullptr ? console_.made() : limit(thread_->progress());
}

void DotLedger::make_room(Console& console)
{
    if (thread_ == nullptr) {
        console.write_out();
        return;
    }
    for (;;) {
        const OutputThread::Progress progress = thread_->progress();
        const std::uint64_t mark = limit(progress);
        if (progress.failed) {
            console.write_out_before(mark);
            // After a failure, what was made since its call is never shown.
            console.take_back(mark);
            return;
        }
        if (mark > console.gone()) {
            // What may not go out yet stays held: it goes once its block is stored.
            console.write_out_before(mark);
            return;
        }
        thread_->wait_until_stored(progress.emptied ? progress.stored + 1 : 0, WaitMilliseconds);
    }
}

}  // namespace quorvel
