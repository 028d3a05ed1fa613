#include "driver/output_thread.h"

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
// A write that finds the ring full waits for room as long as it takes.
constexpr unsigned RoomSleepMilliseconds = 1000;

}  // namespace

bool OutputThread::start()
{
    running_ = threads_.start_helper(run_writer, this, writer_stack_);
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
        failure_ = emptied;
        threads_.unlock_shared();
        threads_.signal_shared();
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
            failure_ = written;
            reader_due = true;
            break;
        }
        ++stored_;
        hurried_ = hurried_ && stored_ < handed_;
        reader_due = reader_to_wake();
    }
    threads_.unlock_shared();
    signal_if(reader_due);
}

bool OutputThread::enough_for_writer() const
{
    const std::uint64_t waiting = handed_ - stored_;
    return waiting >= WriterWakeBlocks || (waiting > 0 && hurried_);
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

void OutputThread::sleep_until_stored(std::uint64_t blocks, unsigned milliseconds)
{
    reader_sleeps_ = true;
    reader_waits_for_ = blocks;
    bool writer_due = writer_to_wake();
    signal_if(writer_due);
    // A signal or the time: either way the caller looks at the ring again.
    (void)threads_.wait_shared(milliseconds);
    reader_sleeps_ = false;
}

bool OutputThread::room_within(unsigned milliseconds)
{
    threads_.lock_shared();
    if (ring_full()) {
        sleep_until_stored(handed_ - HalfRing, milliseconds);
    }
    const bool room = !ring_full();
    threads_.unlock_shared();
    return room;
}

RunFailure OutputThread::write_block(const unsigned char* bytes, std::size_t count)
{
    while (!room_within(RoomSleepMilliseconds)) {
    }
    // After a failure nothing more is handed over, and the writer has stopped:
    // the slot is never written.  Before, it is the reader's until handed over.
    Slot& slot = slot_for(handed_);
    std::memcpy(slot.bytes.data(), bytes, count);
    slot.count = count;
    bool writer_due = false;
    threads_.lock_shared();
    const RunFailure failure = failure_;
    if (!failure.failed()) {
        ++handed_;
        writer_due = writer_to_wake();
    }
    threads_.unlock_shared();
    signal_if(writer_due);
    return failure;
}

OutputThread::Progress OutputThread::progress()
{
    threads_.lock_shared();
    const Progress now{emptied_, handed_, stored_, failure_.failed()};
    threads_.unlock_shared();
    return now;
}

void OutputThread::hurry()
{
    threads_.lock_shared();
    hurried_ = true;
    bool writer_due = writer_to_wake();
    threads_.unlock_shared();
    signal_if(writer_due);
}

void OutputThread::wait_until_stored(std::uint64_t blocks, unsigned milliseconds)
{
    threads_.lock_shared();
    hurried_ = true;
    if (!failure_.failed() && !(emptied_ && stored_ >= blocks)) {
        sleep_until_stored(blocks, milliseconds);
    }
    threads_.unlock_shared();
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
    }
    return first_failure(failure_, readers);
}

}  // namespace quorvel
