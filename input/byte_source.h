#pragma once

#include <cstddef>

namespace quorvel {

// A block of input where it lies, and how many bytes it holds.
struct BlockBytes {
    unsigned char* bytes;
    std::size_t count;
};

// Where the reader's blocks come from.  A read may deliver fewer bytes than asked
// without meaning anything; only a read that delivers nothing ends the input.
class ByteSource {
public:
    virtual std::size_t read_block(unsigned char* into, std::size_t capacity) = 0;

    // The next block where it lies.  By default it is read into spare, the
    // reader's own storage; a source that reads ahead delivers it from storage of
    // its own, with as much room after it.  Either way it stays, with the
    // reader's changes, until the next call.
    virtual BlockBytes take_block(unsigned char* spare, std::size_t capacity)
    {
        return {spare, read_block(spare, capacity)};
    }

protected:
    ByteSource() = default;
    ~ByteSource() = default;
    ByteSource(const ByteSource&) = default;
    ByteSource& operator=(const ByteSource&) = default;
    ByteSource(ByteSource&&) = default;
    ByteSource& operator=(ByteSource&&) = default;
};

}  // namespace quorvel
