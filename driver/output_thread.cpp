#include "driver/output_thread.h"

#include "platform/threads.h"

#include <cstring>

namespace quorvel {

namespace {

// The reader, finding the ring full, sleeps until half of it is free, so that
// it wakes about once every eight blocks rather than at each one.
constexpr std::uint64_t HalfRing = OutputThread::RingBlocks / 2;
// The writer, whose writes are the run's pace, never sleeps while a block is
// waiting; once it has caught up it is woken as soon as two are, since each
// block it waits for beyond that is time the run loses.
constexpr std::uint64_t WriterWakeBlocks = 2;
// The writer waits for a signal; the bound only keeps a wait from being endless.
constexpr unsigned WriterSleepMilliseconds = 1000;
// The reader's sleep is bounded by the console's pace, which it keeps.
constexpr unsigned ReaderSleepMilliseconds = ConsolePace::Milliseconds;
// No block is waiting: the console may show all it holds.
constexpr std::uint64_t NoLimit = UINT64_MAX;

}  // namespace

OutputThread::Slot& OutputThread::slot_for(std::uint64_t block)
{
    return ring_[block % RingBlocks];
}

const OutputThread::Slot& OutputThread::slot_for(std::uint64_t block) const
{
    return ring_[block % RingBlocks];
}

bool OutputThread::start()
{
    // The banner out first: the emptying, like the first read, may take long.
    console_.write_out();
    empty_mark_ = console_.made();
    running_ = threads_.start_helper(run_writer, this, writer_stack_);
    if (running_) {
        console_.set_keeper(this);
    }
    return running_;
}

void OutputThread::run_writer(void* self)
{
    static_cast<OutputThread*>(self)->run();
}

void OutputThread::run()
{
    const RunFailure emptied = output_.truncate();
    threads_.lock_shared();
    if (emptied.failed()) {
        fail(emptied, empty_mark_);
        threads_.unlock_shared();
        return;
    }
    emptied_ = true;
    bool reader_due = reader_to_wake();
    for (;;) {
        while (stored_ == handed_ && !closing_) {
            signal_if(reader_due);
            writer_sleeps_ = true;
            // A signal or the time: either way the ring is looked at again.
            (void)threads_.wait_shared(WriterSleepMilliseconds);
            writer_sleeps_ = false;
        }
        if (stored_ == handed_) {
            break;
        }
        const Slot& slot = slot_for(stored_);
        threads_.unlock_shared();
        signal_if(reader_due);
        const RunFailure written = output_.write_block(slot.bytes.data(), slot.count);
        threads_.lock_shared();
        if (written.failed()) {
            fail(written, slot.mark);
            break;
        }
        ++stored_;
        console_waits_ = console_waits_ && stored_ < handed_;
        reader_due = reader_to_wake();
    }
    threads_.unlock_shared();
    signal_if(reader_due);
}

void OutputThread::fail(const RunFailure& failure, std::uint64_t mark)
{
    writer_failure_ = failure;
    failure_mark_ = mark;
    threads_.signal_shared();
}

bool OutputThread::enough_for_writer() const
{
    const std::uint64_t waiting = handed_ - stored_;
    return waiting >= WriterWakeBlocks || (waiting > 0 && console_waits_);
}

// A thread that is to be woken stops counting as asleep, so that it is woken
// once, not again for every block that changes hands before it runs.
bool OutputThread::writer_to_wake()
{
    const bool due = writer_sleeps_ && enough_for_writer();
    writer_sleeps_ = writer_sleeps_ && !due;
    return due;
}

bool OutputThread::reader_to_wake()
{
    const bool due = reader_sleeps_ && stored_ >= reader_waits_for_;
    reader_sleeps_ = reader_sleeps_ && !due;
    return due;
}

// The signal goes once the lock is given up where it can be: a thread woken
// while the other still holds the lock would only wait again for it.
void OutputThread::signal_if(bool& due)
{
    if (due) {
        threads_.signal_shared();
        due = false;
    }
}

std::uint64_t OutputThread::limit() const
{
    if (writer_failure_.failed()) {
        return failure_mark_;
    }
    if (!emptied_) {
        return empty_mark_;
    }
    return stored_ < handed_ ? slot_for(stored_).mark : NoLimit;
}

RunFailure OutputThread::write_block(const unsigned char* bytes, std::size_t count)
{
    std::memcpy(free_block(), bytes, count);
    bool writer_due = false;
    threads_.lock_shared();
    const RunFailure failure = writer_failure_;
    if (!failure.failed()) {
        Slot& slot = slot_for(handed_);
        slot.count = count;
        slot.mark = console_.made();
        ++handed_;
        writer_due = writer_to_wake();
    }
    threads_.unlock_shared();
    signal_if(writer_due);
    return failure;
}

void OutputThread::sleep_until_stored(std::uint64_t blocks)
{
    reader_sleeps_ = true;
    reader_waits_for_ = blocks;
    bool writer_due = writer_to_wake();
    signal_if(writer_due);
    // A signal or the time: either way the caller looks at the ring again.
    (void)threads_.wait_shared(ReaderSleepMilliseconds);
    reader_sleeps_ = false;
}

unsigned char* OutputThread::free_block()
{
    threads_.lock_shared();
    while (handed_ - stored_ >= RingBlocks && !writer_failure_.failed()) {
        sleep_until_stored(handed_ - HalfRing);
        threads_.unlock_shared();
        before_call();
        threads_.lock_shared();
    }
    // After a failure nothing more is handed over, and the writer has stopped:
    // the block is never written.
    unsigned char* room = slot_for(handed_).bytes.data();
    threads_.unlock_shared();
    return room;
}

std::uint64_t OutputThread::may_show()
{
    threads_.lock_shared();
    const std::uint64_t mark = limit();
    threads_.unlock_shared();
    return mark;
}

void OutputThread::make_room(Console& console)
{
    threads_.lock_shared();
    for (;;) {
        const std::uint64_t mark = limit();
        if (writer_failure_.failed()) {
            threads_.unlock_shared();
            console.write_out_before(mark);
            // After a failure, what was made since its call is never shown.
            console.take_back(mark);
            return;
        }
        if (mark > console.gone()) {
            threads_.unlock_shared();
            // What may not go out yet stays held: it goes once its block is stored.
            console.write_out_before(mark);
            return;
        }
        console_waits_ = true;
        sleep_until_stored(emptied_ ? stored_ + 1 : stored_);
    }
}

void OutputThread::before_call()
{
    if (!pace_.due()) {
        return;
    }
    threads_.lock_shared();
    console_waits_ = true;
    bool writer_due = writer_to_wake();
    threads_.unlock_shared();
    signal_if(writer_due);
    console_.write_out();
}

RunFailure OutputThread::stop(const RunFailure& readers)
{
    if (running_) {
        threads_.lock_shared();
        closing_ = true;
        threads_.signal_shared();
        threads_.unlock_shared();
        threads_.join_helper();
        running_ = false;
        console_.set_keeper(nullptr);
        if (writer_failure_.failed()) {
            console_.take_back(failure_mark_);
        }
    }
    return first_failure(writer_failure_, readers);
}

RunFailure OutputThread::close()
{
    const RunFailure stored = stop(NoFailure);
    return stored.failed() ? stored : output_.close();
}

}  // namespace quorvel
