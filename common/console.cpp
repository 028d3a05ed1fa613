/*
 * Holds shown bytes in one buffer and releases or drops them by position, counted from the first
 * byte ever shown. Byte number gone_ sits at the front of held_, so writing out trims the front
 * and taking back trims the end. A keeper, when set, limits write_out, but not write_out_all.
 */
#include "common/console.h"

#include "platform/threads.h"

#include <cstring>

namespace quorvel {

void Console::show(std::string_view text)
{
    for (const char byte : text) {
        show_byte(static_cast<unsigned char>(byte));
    }
}

void Console::make_room()
{
    if (keeper_ != nullptr) {
        keeper_->make_room(*this);
    } else {
        write_out();
    }
}

void Console::write_out()
{
    write_out_before(keeper_ != nullptr ? keeper_->may_show() : made());
}

void Console::before_wait()
{
    if (keeper_ != nullptr) {
        keeper_->before_wait();
    } else {
        write_out();
    }
}

void Console::write_out_before(std::uint64_t mark)
{
    if (mark <= gone_) {
        return;
    }
    // With gone_ 100 and used_ 20, mark 110 gives 10 and mark 500 is cut to 20.
    const std::size_t count = mark - gone_ < used_ ? static_cast<std::size_t>(mark - gone_) : used_;
    // An interrupt's last word shows what is held: it must not come between
    // the write and the note of what went out.
    platform::begin_console_write();
    if (count > 0 && !silenced_) {
        output_.write(held_.data(), count);
    }
    std::memmove(held_.data(), held_.data() + count, used_ - count);
    used_ -= count;
    gone_ += count;
    platform::end_console_write();
}

void Console::take_back(std::uint64_t mark)
{
    if (mark >= gone_ && mark - gone_ < used_) {
        used_ = static_cast<std::size_t>(mark - gone_);
    }
}

void Console::write_out_all()
{
    write_out_before(made());
}

void Console::silence()
{
    silenced_ = true;
    // Dropped bytes count as gone, so made() never falls and earlier marks stay valid.
    gone_ += used_;
    used_ = 0;
}

}  // namespace quorvel
