// Runs the real reader, recoder and conversion loop on the fuzzer's bytes, read
// in blocks whose sizes the fuzzer also chooses, and stops at the first byte of
// output, or count of recoded lines, that differs from the reference.
#include "driver/conversion.h"
#include "support/doubles.h"
#include "support/reference.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using quorvel::BlockSize;
using quorvel::testing::AfterTheSizes;
using quorvel::testing::Bytes;
using quorvel::testing::FakeSource;
using quorvel::testing::MemorySink;
using quorvel::testing::RecordingConsole;
using quorvel::testing::reference_conversion;
using quorvel::testing::ReferenceResult;

// One dot for every so many recoded lines.
constexpr std::uint32_t LinesPerDot = 16;

// The first bytes of a fuzz input are the sizes of the blocks that the reads
// deliver, used in turn; the rest is the input file.
constexpr std::size_t BlockSizeBytes = 4;
constexpr unsigned char WholeBlock = 0xFF;

std::size_t block_size_from(unsigned char choice)
{
    return choice == WholeBlock ? BlockSize : static_cast<std::size_t>(choice) + 1;
}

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

    std::vector<std::size_t> block_sizes;
    for (std::size_t index = 0; index < BlockSizeBytes; ++index) {
        block_sizes.push_back(block_size_from(data[index]));
    }
    FakeSource source(input, input_size, block_sizes, AfterTheSizes::ListRepeats);
    RecordingConsole console;
    MemorySink sink;
    quorvel::DotLedger ledger(console, quorvel::ConsoleTurns::BeforeEveryCall);
    quorvel::Conversion conversion(source, sink, console, ledger);
    if (conversion.run().failed() || conversion.finish().failed()) {
        mismatch("a failure from files that cannot fail");
    }

    const ReferenceResult expected = reference_conversion(input, input_size);
    if (sink.written != expected.output) {
        mismatch("output bytes");
    }
    if (conversion.recoded_line_count() != expected.recoded_lines) {
        mismatch("count of recoded lines");
    }
    if (console.shown() != Bytes(expected.recoded_lines / LinesPerDot, '.')) {
        mismatch("progress dots");
    }
    return 0;
}
