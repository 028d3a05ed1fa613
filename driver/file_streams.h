#pragma once

#include "driver/output_writer.h"
#include "input/byte_source.h"
#include "platform/platform.h"

namespace quorvel {

// The open input file.  A refused read ends the program with its error number.
class FileSource final : public ByteSource {
public:
    explicit FileSource(platform::File file) : file_(file) {}
    std::size_t read_block(unsigned char* into, std::size_t capacity) override
    {
        return platform::read_some(file_, into, capacity);
    }

private:
    platform::File file_;
};

// The output file.  A failed or short write, or a failed close, ends the program
// with its error number.
class FileSink final : public ByteSink {
public:
    explicit FileSink(platform::File file) : file_(file) {}
    void write_block(const unsigned char* bytes, std::size_t count) override
    {
        platform::write_all(file_, bytes, count);
    }
    void close() override { platform::close_file(file_, FailureSite::CloseOutput); }

private:
    platform::File file_;
};

}  // namespace quorvel
