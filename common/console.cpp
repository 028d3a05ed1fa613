#include "common/console.h"

#include "platform/platform.h"

namespace quorvel {

namespace {

class StandardOutput final : public ConsoleOutput {
public:
    constexpr StandardOutput() = default;
    void write(const unsigned char* bytes, std::size_t count) override { platform::write_console(bytes, count); }
};

// Both are set up before the program starts, with no code run and nothing
// allocated, so a failure at any point can still be reported.
StandardOutput standard_output;
Console console_on_standard_output(standard_output);

}  // namespace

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

Console& process_console()
{
    return console_on_standard_output;
}

}  // namespace quorvel
