#pragma once

#include "common/console.h"
#include "driver/output_writer.h"
#include "input/byte_source.h"
#include "support/bytes.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace quorvel::testing {

// Delivers its bytes in blocks whose sizes the test chooses; after the listed
// sizes, the last one repeats.  A read after the end has been reported is a
// fault in the reader and fails the test.
class FakeSource final : public ByteSource {
public:
    explicit FakeSource(Bytes bytes, std::vector<std::size_t> block_sizes = {})
        : bytes_(std::move(bytes)), block_sizes_(std::move(block_sizes))
    {
    }

    std::size_t read_block(unsigned char* into, std::size_t capacity) override
    {
        EXPECT_FALSE(reported_end_) << "read again after the end of the input";
        std::size_t wanted = capacity;
        if (!block_sizes_.empty()) {
            wanted = std::min(wanted, block_sizes_[std::min(reads_, block_sizes_.size() - 1)]);
        }
        const std::size_t delivered = std::min(wanted, bytes_.size() - offset_);
        if (delivered > 0) {
            std::memcpy(into, bytes_.data() + offset_, delivered);
        }
        offset_ += delivered;
        ++reads_;
        reported_end_ = delivered == 0;
        return delivered;
    }

private:
    Bytes bytes_;
    std::vector<std::size_t> block_sizes_;
    std::size_t offset_ = 0;
    std::size_t reads_ = 0;
    bool reported_end_ = false;
};

// What a console wrote out, and in how many writes.
class RecordingOutput final : public ConsoleOutput {
public:
    void write(const unsigned char* bytes, std::size_t count) override
    {
        written.insert(written.end(), bytes, bytes + count);
        ++writes;
    }

    Bytes written;
    std::size_t writes = 0;
};

// A console whose output is recorded.  shown() is what the user would have
// seen by the end: what was written out and what is still held.
class RecordingConsole final : public Console {
public:
    RecordingConsole() : Console(output_) {}

    [[nodiscard]] const RecordingOutput& output() const { return output_; }
    Bytes shown()
    {
        write_out();
        return output_.written;
    }

private:
    RecordingOutput output_;
};

// Keeps what is written.  With a console to watch, it also notes at each write
// and at the close how many of the console's bytes were out and how many held.
class MemorySink final : public ByteSink {
public:
    void write_block(const unsigned char* bytes, std::size_t count) override
    {
        EXPECT_FALSE(closed) << "written after close";
        watch();
        written.insert(written.end(), bytes, bytes + count);
        block_sizes.push_back(count);
    }
    void close() override
    {
        watch();
        closed = true;
    }

    Bytes written;
    std::vector<std::size_t> block_sizes;
    bool closed = false;
    const RecordingConsole* console_to_watch = nullptr;
    std::vector<std::size_t> written_at_write;
    std::vector<std::size_t> held_at_write;

private:
    void watch()
    {
        if (console_to_watch != nullptr) {
            written_at_write.push_back(console_to_watch->output().written.size());
            held_at_write.push_back(console_to_watch->held());
        }
    }
};

}  // namespace quorvel::testing
