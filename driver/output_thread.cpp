#include "driver/output_thread.h"

#include "common/block_size.h"
#include "platform/threads.h"

#include <array>
#include <cstring>

namespace quorvel {

namespace {

struct Slot {
    std::array<unsigned char, BlockSize> bytes;
    std::size_t count;
    // The console bytes made before the block was handed over.
    std::uint64_t mark;
};

// In static storage: one conversion at a time has a helper.
std::array<Slot, OutputThread::RingBlocks> ring;

// The first thread, finding the ring full, sleeps until half of it is free,
// so that it wakes about once every eight blocks rather than at each one.
constexpr std::uint64_t HalfRing = OutputThread::RingBlocks / 2;
// The helper, whose writes are the run's pace, never sleeps while a block is
// waiting; once it has caught up it is woken as soon as two are, since each
// block it waits for beyond that is time the run loses.
constexpr std::uint64_t HelperWakeBlocks = 2;
// The helper waits for a signal; the bound only keeps a wait from being endless.
constexpr unsigned HelperWaitMilliseconds = 1000;
constexpr std::uint64_t Everything = UINT64_MAX;

Slot& slot_for(std::uint64_t block)
{
    return ring[block % OutputThread::RingBlocks];
}

}  // namespace

bool OutputThread::start()
{
    // The banner out first: the emptying, like the first read, may take long.
    console_.write_out();
    empty_mark_ = console_.made();
    last_shown_ = platform::milliseconds_now();
    running_ = platform::start_helper(run_helper, this);
    if (running_) {
        console_.keep_by(this);
    }
    return running_;
}

void OutputThread::run_helper(void* self)
{
    static_cast<OutputThread*>(self)->run();
}

void OutputThread::run()
{
    const platform::Outcome emptied = needs_emptying_ ? system_.empty(output_) : platform::Succeeded;
    platform::lock_shared();
    if (emptied.failed()) {
        fail(emptied, FailureSite::CreateOutput, empty_mark_);
        platform::unlock_shared();
        return;
    }
    emptied_ = true;
    bool first_due = first_is_due();
    for (;;) {
        while (stored_ == handed_ && !closing_) {
            signal_if(first_due);
            helper_waiting_ = true;
            platform::wait_shared(HelperWaitMilliseconds);
            helper_waiting_ = false;
        }
        if (stored_ == handed_) {
            break;
        }
        const Slot& slot = slot_for(stored_);
        platform::unlock_shared();
        signal_if(first_due);
        const platform::Outcome written = system_.write_all(output_, slot.bytes.data(), slot.count);
        platform::lock_shared();
        if (written.failed()) {
            fail(written, FailureSite::WriteOutput, slot.mark);
            break;
        }
        ++stored_;
        hurry_ = hurry_ && stored_ < handed_;
        first_due = first_is_due();
    }
    platform::unlock_shared();
    signal_if(first_due);
}

void OutputThread::fail(const platform::Outcome& outcome, FailureSite site, std::uint64_t mark)
{
    helper_failure_.record(outcome, site);
    failure_mark_ = mark;
    platform::signal_shared();
}

bool OutputThread::wakes_helper() const
{
    const std::uint64_t waiting = handed_ - stored_;
    return waiting >= HelperWakeBlocks || (waiting > 0 && hurry_);
}

// A thread that is to be woken stops counting as waiting, so that it is woken
// once, not again for every block that changes hands before it runs.
bool OutputThread::helper_is_due()
{
    const bool due = helper_waiting_ && wakes_helper();
    helper_waiting_ = helper_waiting_ && !due;
    return due;
}

bool OutputThread::first_is_due()
{
    const bool due = first_waiting_ && stored_ >= first_wants_;
    first_waiting_ = first_waiting_ && !due;
    return due;
}

// The signal goes once the lock is given up where it can be: a thread woken
// while the other still holds the lock would only wait again for it.
void OutputThread::signal_if(bool& due)
{
    if (due) {
        platform::signal_shared();
        due = false;
    }
}

std::uint64_t OutputThread::limit() const
{
    if (helper_failure_.failed()) {
        return failure_mark_;
    }
    if (!emptied_) {
        return empty_mark_;
    }
    return stored_ < handed_ ? slot_for(stored_).mark : Everything;
}

void OutputThread::write_block(const unsigned char* bytes, std::size_t count)
{
    if (failure_.failed()) {
        return;
    }
    std::memcpy(free_block(), bytes, count);
    bool helper_due = false;
    platform::lock_shared();
    if (helper_failure_.failed()) {
        failure_ = helper_failure_;
    } else {
        Slot& slot = slot_for(handed_);
        slot.count = count;
        slot.mark = console_.made();
        ++handed_;
        helper_due = helper_is_due();
    }
    platform::unlock_shared();
    signal_if(helper_due);
}

void OutputThread::wait_for_stored(std::uint64_t blocks)
{
    first_waiting_ = true;
    first_wants_ = blocks;
    bool helper_due = helper_is_due();
    signal_if(helper_due);
    platform::wait_shared(PaceMilliseconds);
    first_waiting_ = false;
}

unsigned char* OutputThread::free_block()
{
    platform::lock_shared();
    while (handed_ - stored_ >= RingBlocks && !helper_failure_.failed()) {
        wait_for_stored(handed_ - HalfRing);
        platform::unlock_shared();
        keep_console_moving();
        platform::lock_shared();
    }
    // After a failure nothing more is handed over, and the helper has stopped:
    // the block is never written.
    unsigned char* room = slot_for(handed_).bytes.data();
    platform::unlock_shared();
    return room;
}

std::uint64_t OutputThread::may_show()
{
    platform::lock_shared();
    const std::uint64_t mark = limit();
    platform::unlock_shared();
    return mark;
}

void OutputThread::make_room(Console& console)
{
    platform::lock_shared();
    for (;;) {
        const std::uint64_t mark = limit();
        if (helper_failure_.failed()) {
            platform::unlock_shared();
            console.write_out_before(mark);
            // After a failure, what was made since its call is never shown.
            console.take_back(mark);
            return;
        }
        if (mark > console.gone()) {
            platform::unlock_shared();
            // What may not go out yet stays held: it goes once its block is stored.
            console.write_out_before(mark);
            return;
        }
        hurry_ = true;
        wait_for_stored(emptied_ ? stored_ + 1 : stored_);
    }
}

void OutputThread::keep_console_moving()
{
    const std::uint64_t now = platform::milliseconds_now();
    if (now - last_shown_ < PaceMilliseconds) {
        return;
    }
    last_shown_ = now;
    platform::lock_shared();
    hurry_ = true;
    bool helper_due = helper_is_due();
    platform::unlock_shared();
    signal_if(helper_due);
    console_.write_out();
}

void OutputThread::stop()
{
    if (!running_) {
        return;
    }
    platform::lock_shared();
    closing_ = true;
    platform::signal_shared();
    platform::unlock_shared();
    platform::join_helper();
    running_ = false;
    console_.keep_by(nullptr);
    if (helper_failure_.failed()) {
        failure_ = helper_failure_;
        console_.take_back(failure_mark_);
    }
}

void OutputThread::close()
{
    stop();
    if (!failure_.failed()) {
        failure_.record(system_.close(output_, platform::Direction::Writing), FailureSite::CloseOutput);
    }
}

std::size_t PacedSource::read_block(unsigned char* into, std::size_t capacity)
{
    output_.keep_console_moving();
    return source_.read_block(into, capacity);
}

}  // namespace quorvel
