#include "driver/output_writer.h"

#include "common/files.h"

#include <algorithm>
#include <cstring>

namespace quorvel {

void FileSink::write_block(const unsigned char* bytes, std::size_t count)
{
    write_all(descriptor_, bytes, count);
}

void FileSink::close()
{
    close_file(descriptor_, FailureSite::CloseOutput);
}

void OutputWriter::write_line(const LineText& line)
{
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
