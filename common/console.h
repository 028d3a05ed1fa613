#pragma once

#include "platform/platform.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvel {

// Where the console's bytes finally go: standard output for the program, a
// recording for the tests.
class ConsoleOutput {
public:
    virtual void write(const unsigned char* bytes, std::size_t count) = 0;
    // The first write that failed; none for an output that cannot fail.
    [[nodiscard]] virtual platform::Outcome first_failure() const { return platform::Succeeded; }

protected:
    constexpr ConsoleOutput() = default;
    ~ConsoleOutput() = default;
    ConsoleOutput(const ConsoleOutput&) = default;
    ConsoleOutput& operator=(const ConsoleOutput&) = default;
    ConsoleOutput(ConsoleOutput&&) = default;
    ConsoleOutput& operator=(ConsoleOutput&&) = default;
};

// The console of a look or a pass that shows nothing: its dots go nowhere.
class NoConsoleOutput final : public ConsoleOutput {
public:
    void write(const unsigned char* /*bytes*/, std::size_t /*count*/) override {}
};

class Console;

// Who decides, while a file is written, when the held bytes go out and how
// many: a conversion that writes its blocks on another thread may show the
// dots made after a block it handed over only once that block is stored,
// since a failed write is reported after exactly the dots made before it.
class HeldBytesKeeper {
public:
    // A call that may wait comes next: the console's turn, if it is one.
    virtual void before_wait() = 0;
    // How many bytes, counted from the console's first, may have gone out.
    [[nodiscard]] virtual std::uint64_t may_show() = 0;
    // The console is full: write some out or take some back, waiting if need be.
    virtual void make_room(Console& console) = 0;

protected:
    HeldBytesKeeper() = default;
    ~HeldBytesKeeper() = default;
    HeldBytesKeeper(const HeldBytesKeeper&) = default;
    HeldBytesKeeper& operator=(const HeldBytesKeeper&) = default;
    HeldBytesKeeper(HeldBytesKeeper&&) = default;
    HeldBytesKeeper& operator=(HeldBytesKeeper&&) = default;
};

// The user-facing texts and dots, held until the program is about to wait or
// end: a dot costs a store instead of a system call, and the user still sees
// every byte before any read, write, close, report or exit that could keep
// them waiting.  Whoever is about to wait calls write_out.
class Console {
public:
    // Enough for the banner to wait in until the program knows whether
    // standard output is one of its files.
    static constexpr std::size_t HeldBytes = 4096;

    constexpr explicit Console(ConsoleOutput& output) : output_(output) {}

    void show(std::string_view text);
    void show_byte(unsigned char byte)
    {
        if (used_ == held_.size()) {
            make_room();
        }
        held_[used_++] = byte;
    }

    // Writes out what is held, in the order it was shown, as far as a keeper
    // lets it.
    void write_out();

    // A call that may keep the user waiting comes next: what is held goes
    // out, unless a keeper says this is not the console's turn.
    void before_wait();

    // Writes out the held bytes made before mark (a count of made()).
    void write_out_before(std::uint64_t mark);

    // Forgets the held bytes made from mark on: they are never shown.
    void take_back(std::uint64_t mark);

    // Every held byte out, whatever a keeper says: the run ends now.
    void write_out_all();

    // The first write out that failed: a console that goes away is no reason
    // to stop converting, but a help that was never shown is a failure.
    [[nodiscard]] platform::Outcome write_failure() const { return output_.first_failure(); }

    // How many bytes were ever shown to the console.
    [[nodiscard]] std::uint64_t made() const { return gone_ + used_; }
    // How many of them are no longer held: written out, or silenced.
    [[nodiscard]] std::uint64_t gone() const { return gone_; }

    // From now on the keeper decides how much may go out; null: all of it.
    void set_keeper(HeldBytesKeeper* keeper) { keeper_ = keeper; }

    // From now on nothing reaches the output: standard output has turned out to
    // be one of the files converted, and the console's bytes would corrupt it.
    void silence();

private:
    void make_room();

    ConsoleOutput& output_;
    HeldBytesKeeper* keeper_ = nullptr;
    std::array<unsigned char, HeldBytes> held_{};
    std::size_t used_ = 0;
    // Bytes no longer held: written out, or dropped by the silence.
    std::uint64_t gone_ = 0;
    bool silenced_ = false;
};

}  // namespace quorvel
