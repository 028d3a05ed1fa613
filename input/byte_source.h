#pragma once

#include <cstddef>

namespace quorvel {

// Where the reader's blocks come from.  A read may deliver fewer bytes than asked
// without meaning anything; only a read that delivers nothing ends the input.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::size_t read_block(unsigned char* into, std::size_t capacity) = 0;
};

// The open input file.  A refused read ends the program with its error number.
class FileSource final : public ByteSource {
public:
    explicit FileSource(int descriptor) : descriptor_(descriptor) {}
    std::size_t read_block(unsigned char* into, std::size_t capacity) override;

private:
    int descriptor_;
};

}  // namespace quorvel
