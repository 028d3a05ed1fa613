#pragma once

#include "platform/platform.h"

#include <cstddef>

namespace quorvel {

// How one read went: the bytes it delivered, and the system's word on it.
struct BlockRead {
    std::size_t delivered = 0;
    platform::Outcome outcome{};
};

// Where the reader's blocks come from.  A read may deliver fewer bytes than asked
// without meaning anything; only a read that delivers nothing ends the input.
class ByteSource {
public:
    virtual BlockRead read_block(unsigned char* into, std::size_t capacity) = 0;

protected:
    ByteSource() = default;
    ~ByteSource() = default;
    ByteSource(const ByteSource&) = default;
    ByteSource& operator=(const ByteSource&) = default;
    ByteSource(ByteSource&&) = default;
    ByteSource& operator=(ByteSource&&) = default;
};

}  // namespace quorvel
