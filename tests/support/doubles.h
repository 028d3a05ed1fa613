#pragma once

// The stand-ins for the program's files and console, shared by the unit tests,
// the fuzz target and the benchmark.  A misuse that shows a fault in the code
// under test (a read after the end, a write after the close) stops the process
// with a message, whichever of them is running.

#include "common/console.h"
#include "driver/byte_sink.h"
#include "input/byte_source.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quorvel::testing {

using Bytes = std::vector<unsigned char>;

[[noreturn]] inline void double_misused(const char* what)
{
    (void)std::fprintf(stderr, "fault in the code under test: %s\n", what);
    std::abort();
}

// What happens once every listed block size has been used.
enum class AfterTheSizes { LastRepeats, ListRepeats };

// Delivers its bytes in blocks whose sizes the caller chooses (none: as much
// as is asked for).  Asking again after it has reported the end is a fault.
class FakeSource final : public ByteSource {
public:
    explicit FakeSource(Bytes bytes, std::vector<std::size_t> block_sizes = {},
                        AfterTheSizes after = AfterTheSizes::LastRepeats)
        : owned_(std::move(bytes)), data_(owned_.data()), size_(owned_.size()), block_sizes_(std::move(block_sizes)),
          after_(after)
    {
    }

    // Reads bytes that the caller keeps, for inputs too large to copy each time.
    FakeSource(const unsigned char* bytes, std::size_t size, std::vector<std::size_t> block_sizes = {},
               AfterTheSizes after = AfterTheSizes::LastRepeats)
        : data_(bytes), size_(size), block_sizes_(std::move(block_sizes)), after_(after)
    {
    }

    FakeSource(const FakeSource&) = delete;
    FakeSource& operator=(const FakeSource&) = delete;
    FakeSource(FakeSource&&) = delete;
    FakeSource& operator=(FakeSource&&) = delete;
    ~FakeSource() = default;

    BlockRead read_block(unsigned char* into, std::size_t capacity) override
    {
        if (reported_end_) {
            double_misused("read again after the end of the input");
        }
        const std::size_t delivered = std::min(std::min(capacity, next_size()), size_ - offset_);
        if (delivered > 0) {
            std::memcpy(into, data_ + offset_, delivered);
        }
        offset_ += delivered;
        ++reads_;
        reported_end_ = delivered == 0;
        return {delivered, platform::Succeeded};
    }

    [[nodiscard]] std::size_t reads() const { return reads_; }

private:
    [[nodiscard]] std::size_t next_size() const
    {
        if (block_sizes_.empty()) {
            return size_;
        }
        const std::size_t index = after_ == AfterTheSizes::ListRepeats ? reads_ % block_sizes_.size()
                                                                       : std::min(reads_, block_sizes_.size() - 1);
        return block_sizes_[index];
    }

    Bytes owned_;
    const unsigned char* data_;
    std::size_t size_;
    std::vector<std::size_t> block_sizes_;
    AfterTheSizes after_;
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
// how many of the console's bytes were out and how many held.
class MemorySink final : public ByteSink {
public:
    RunFailure write_block(const unsigned char* bytes, std::size_t count) override
    {
        watch();
        written.insert(written.end(), bytes, bytes + count);
        block_sizes.push_back(count);
        return NoFailure;
    }

    Bytes written;
    std::vector<std::size_t> block_sizes;
    const RecordingConsole* console_to_watch = nullptr;
    std::vector<std::size_t> written_at_write;
    std::vector<std::size_t> held_at_write;

private:
    void watch()
    {
        if (console_to_watch != nullptr) {
            written_at_write.push_back(console_to_watch->output().written.size());
            held_at_write.push_back(static_cast<std::size_t>(console_to_watch->made() - console_to_watch->gone()));
        }
    }
};

}  // namespace quorvel::testing
