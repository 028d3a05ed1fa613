#include "common/console.h"

namespace quorvel {

void Console::show(std::string_view text)
{
    for (const char byte : text) {
        show_byte(static_cast<unsigned char>(byte));
    }
}

void Console::write_out()
{
    if (used_ > 0 && !silenced_) {
        output_.write(held_.data(), used_);
    }
    used_ = 0;
}

void Console::silence()
{
    silenced_ = true;
    used_ = 0;
}

}  // namespace quorvel
