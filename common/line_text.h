#pragma once

#include "chunk/chunk_size.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>

namespace quorvel {

// The longest line the converter keeps; a longer run of bytes is cut into pieces
// of this size by the reader.
inline constexpr std::size_t MaxLineLength = 255;

// The two bytes that end a line, alone or as a pair.
inline constexpr unsigned char CarriageReturn = '\r';
inline constexpr unsigned char LineFeed = '\n';

// A line where it lies: in the reader's block, in the writer's buffer or in a
// LineText, without its line end.  Its bytes may be changed in place; those
// around it are not the line's.  Valid as long as its store holds the line.
struct LineBytes {
    unsigned char* data;
    std::size_t size;

    [[nodiscard]] bool empty() const { return size == 0; }
    [[nodiscard]] unsigned char operator[](std::size_t index) const { return data[index]; }
};

// A line without its line end: raw 8-bit bytes in fixed storage, never more than
// MaxLineLength of them.  No character set is assumed.
class LineText {
public:
    [[nodiscard]] std::size_t size() const { return length_; }
    [[nodiscard]] bool empty() const { return length_ == 0; }
    [[nodiscard]] bool full() const { return length_ == MaxLineLength; }
    [[nodiscard]] std::size_t room() const { return MaxLineLength - length_; }

    [[nodiscard]] const unsigned char* data() const { return bytes_.data(); }
    [[nodiscard]] unsigned char* data() { return bytes_.data(); }
    [[nodiscard]] unsigned char operator[](std::size_t index) const { return bytes_[index]; }
    [[nodiscard]] LineBytes bytes() { return {bytes_.data(), length_}; }

    void clear() { length_ = 0; }

    void push_back(unsigned char byte)
    {
        assert(!full());
        bytes_[length_++] = byte;
    }

    void append(const unsigned char* from, std::size_t count)
    {
        assert(count <= room());
        std::memcpy(bytes_.data() + length_, from, count);
        length_ += count;
    }

    void assign(const unsigned char* from, std::size_t count)
    {
        clear();
        append(from, count);
    }

    // Room for whole chunks over any line, for the vector code.
    static constexpr std::size_t StorageSize =
        (MaxLineLength + chunk::ChunkSize - 1) / chunk::ChunkSize * chunk::ChunkSize;

private:
    std::array<unsigned char, StorageSize> bytes_{};
    std::size_t length_ = 0;
};

}  // namespace quorvel
