#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace quorvel {

// Where the console's bytes finally go: standard output for the program, a
// recording for the tests.
class ConsoleOutput {
public:
    virtual void write(const unsigned char* bytes, std::size_t count) = 0;

protected:
    constexpr ConsoleOutput() = default;
    ~ConsoleOutput() = default;
    ConsoleOutput(const ConsoleOutput&) = default;
    ConsoleOutput& operator=(const ConsoleOutput&) = default;
    ConsoleOutput(ConsoleOutput&&) = default;
    ConsoleOutput& operator=(ConsoleOutput&&) = default;
};

// The user-facing texts and dots, held until the program is about to wait or
// end: a dot costs a store instead of a system call, and the user still sees
// every byte before any read, write, close, report or exit that could keep
// them waiting.  Whoever is about to wait calls write_out.
class Console {
public:
    // Enough for the banner to wait in until the program knows whether
    // standard output is one of its files.
    static constexpr std::size_t HeldBytes = 512;

    constexpr explicit Console(ConsoleOutput& output) : output_(output) {}

    void show(std::string_view text);
    void show_byte(unsigned char byte)
    {
        if (used_ == held_.size()) {
            write_out();
        }
        held_[used_++] = byte;
    }

    // Writes out what is held, in the order it was shown.
    void write_out();

    // From now on nothing reaches the output: standard output has turned out to
    // be one of the files converted, and the console's bytes would corrupt it.
    void silence();

    [[nodiscard]] std::size_t held() const { return used_; }

private:
    ConsoleOutput& output_;
    std::array<unsigned char, HeldBytes> held_{};
    std::size_t used_ = 0;
    bool silenced_ = false;
};

}  // namespace quorvel
