#pragma once

#include "platform/threads.h"

#include <cstdint>

namespace quorvel {

// The longest the console holds what it may show while work goes on without
// waiting for anything: a long batch of small files, a conversion whose
// writes wait on another thread.
class ConsolePace {
public:
    static constexpr std::uint64_t Milliseconds = 100;

    // True once a pace has passed since it was last true: the console is due.
    [[nodiscard]] bool due()
    {
        const std::uint64_t now = platform::milliseconds_now();
        if (now - last_due_ < Milliseconds) {
            return false;
        }
        last_due_ = now;
        return true;
    }

private:
    std::uint64_t last_due_ = platform::milliseconds_now();
};

}  // namespace quorvel
