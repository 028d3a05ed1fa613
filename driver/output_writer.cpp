#include "driver/output_writer.h"

#include "chunk/vector.h"

#include <cstring>

namespace quorvel {

namespace {

// In chunks from the start and one that ends with the line, overlapping the one
// before: a line of any length but the shortest without a call or a loop of
// bytes.
void copy_line(unsigned char* to, const unsigned char* from, std::size_t size)
{
    using Chunk = chunk::Chunk16;
    if (size < Chunk::Size) {
        std::memcpy(to, from, size);
        return;
    }
    for (std::size_t offset = 0; offset + Chunk::Size < size; offset += Chunk::Size) {
        Chunk::load(from + offset).store(to + offset);
    }
    Chunk::load(from + size - Chunk::Size).store(to + size - Chunk::Size);
}

}  // namespace

LineBytes OutputWriter::hold(const unsigned char* bytes, std::size_t size)
{
    unsigned char* at = buffer_.data() + used_;
    copy_line(at, bytes, size);
    std::memcpy(at + size, DosLineEnd, sizeof DosLineEnd);
    held_ = size + sizeof DosLineEnd;
    return {at, size};
}

RunFailure OutputWriter::write_held()
{
    used_ += held_;
    held_ = 0;
    if (used_ < BlockSize) {
        return NoFailure;
    }
    const RunFailure written = write_block(BlockSize);
    used_ -= BlockSize;
    std::memmove(buffer_.data(), buffer_.data() + BlockSize, used_);
    return written;
}

RunFailure OutputWriter::write_rest()
{
    RunFailure written = write_held();
    if (!written.failed() && used_ > 0) {
        written = write_block(used_);
        used_ = 0;
    }
    return written;
}

RunFailure OutputWriter::write_block(std::size_t count)
{
    if (ledger_ != nullptr) {
        ledger_->before_block();
    }
    return sink_.write_block(buffer_.data(), count);
}

}  // namespace quorvel
