#pragma once

#include "driver/byte_sink.h"
#include "driver/run_failure.h"
#include "input/byte_source.h"
#include "platform/platform.h"

namespace quorvel {

// The open input file.  A refused read is recorded and reads as the end; the
// conversion sees the failure and stops.
class FileSource final : public ByteSource {
public:
    FileSource(platform::System& system, platform::File file, RunFailure& failure)
        : system_(system), file_(file), failure_(failure)
    {
    }
    std::size_t read_block(unsigned char* into, std::size_t capacity) override
    {
        std::size_t delivered = 0;
        failure_.record(system_.read_some(file_, into, capacity, delivered), FailureSite::ReadInput);
        return failure_.failed() ? 0 : delivered;
    }

private:
    platform::System& system_;
    platform::File file_;
    RunFailure& failure_;
};

// The output file.  After a failed write nothing more is written or closed.
class FileSink final : public ByteSink {
public:
    FileSink(platform::System& system, platform::File file, RunFailure& failure)
        : system_(system), file_(file), failure_(failure)
    {
    }
    void write_block(const unsigned char* bytes, std::size_t count) override
    {
        if (!failure_.failed()) {
            failure_.record(system_.write_all(file_, bytes, count), FailureSite::WriteOutput);
        }
    }
    void close() override
    {
        if (!failure_.failed()) {
            failure_.record(system_.close(file_, platform::Direction::Writing), FailureSite::CloseOutput);
        }
    }

private:
    platform::System& system_;
    platform::File file_;
    RunFailure& failure_;
};

}  // namespace quorvel
