#include "driver/output_writer.h"

#include <algorithm>
#include <cstring>

namespace quorvel {

void OutputWriter::write_line(const LineText& line)
{
    // Nearly every line fits in what is left of the buffer: one copy, no loop.
    if (line.size() + sizeof DosLineEnd < buffer_.size() - used_) {
        std::memcpy(buffer_.data() + used_, line.data(), line.size());
        used_ += line.size();
        std::memcpy(buffer_.data() + used_, DosLineEnd, sizeof DosLineEnd);
        used_ += sizeof DosLineEnd;
        return;
    }
    put(line.data(), line.size());
    put(DosLineEnd, sizeof DosLineEnd);
}

void OutputWriter::put(const unsigned char* bytes, std::size_t count)
{
    while (count > 0) {
        const std::size_t taken = std::min(count, buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, bytes, taken);
        used_ += taken;
        bytes += taken;
        count -= taken;
        if (used_ == buffer_.size()) {
            sink_.write_block(buffer_.data(), used_);
            used_ = 0;
        }
    }
}

void OutputWriter::close()
{
    if (used_ > 0) {
        sink_.write_block(buffer_.data(), used_);
        used_ = 0;
    }
    sink_.close();
}

}  // namespace quorvel
