// Runs the real reader, recoder and conversion loop on the fuzzer's bytes, read
// in blocks whose sizes the fuzzer also chooses, and stops at the first byte of
// output, or count of recoded lines, that differs from the reference.
#include "driver/conversion.h"
#include "reference_conversion.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using quorvel::BlockSize;

// The first bytes of a fuzz input are the sizes of the blocks that the reads
// deliver, used in turn; the rest is the input file.
constexpr std::size_t BlockSizeBytes = 4;
constexpr unsigned char WholeBlock = 0xFF;

std::size_t block_size_from(unsigned char choice)
{
    return choice == WholeBlock ? BlockSize : static_cast<std::size_t>(choice) + 1;
}

class ChoppedSource final : public quorvel::ByteSource {
public:
    ChoppedSource(const unsigned char* bytes, std::size_t size, const unsigned char* block_sizes)
        : bytes_(bytes), size_(size)
    {
        for (std::size_t index = 0; index < BlockSizeBytes; ++index) {
            sizes_[index] = block_size_from(block_sizes[index]);
        }
    }

    std::size_t read_block(unsigned char* into, std::size_t capacity) override
    {
        if (ended_) {
            (void)std::fputs("read again after the end of the input\n", stderr);
            std::abort();
        }
        const std::size_t wanted = std::min(capacity, sizes_[reads_++ % BlockSizeBytes]);
        const std::size_t delivered = std::min(wanted, size_ - offset_);
        std::memcpy(into, bytes_ + offset_, delivered);
        offset_ += delivered;
        ended_ = delivered == 0;
        return delivered;
    }

private:
    const unsigned char* bytes_;
    std::size_t size_;
    std::size_t offset_ = 0;
    std::size_t reads_ = 0;
    bool ended_ = false;
    std::array<std::size_t, BlockSizeBytes> sizes_{};
};

class DotCounter final : public quorvel::ConsoleOutput {
public:
    void write(const unsigned char* bytes, std::size_t count) override
    {
        for (std::size_t index = 0; index < count; ++index) {
            dots += bytes[index] == '.' ? 1U : 0U;
        }
    }
    std::uint32_t dots = 0;
};

class CollectingSink final : public quorvel::ByteSink {
public:
    void write_block(const unsigned char* bytes, std::size_t count) override
    {
        written.insert(written.end(), bytes, bytes + count);
    }
    void close() override {}
    std::vector<unsigned char> written;
};

[[noreturn]] void mismatch(const char* what)
{
    (void)std::fprintf(stderr, "conversion differs from the reference: %s\n", what);
    std::abort();
}

}  // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size < BlockSizeBytes) {
        return 0;
    }
    const unsigned char* input = data + BlockSizeBytes;
    const std::size_t input_size = size - BlockSizeBytes;

    ChoppedSource source(input, input_size, data);
    DotCounter dots;
    quorvel::Console console(dots);
    CollectingSink sink;
    quorvel::Conversion conversion(source, console, sink);
    conversion.run();
    conversion.finish();
    console.write_out();

    const quorvel::fuzz::ReferenceResult expected = quorvel::fuzz::reference_conversion(input, input_size);
    if (sink.written != expected.output) {
        mismatch("output bytes");
    }
    if (conversion.recoded_line_count() != expected.recoded_lines) {
        mismatch("count of recoded lines");
    }
    if (dots.dots != expected.recoded_lines / quorvel::DotInterval) {
        mismatch("progress dots");
    }
    return 0;
}
