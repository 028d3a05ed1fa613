// Bytes per second of the reader, the recoder and the whole conversion in
// memory, and the cost of one progress dot written to /dev/null.
#include "driver/conversion.h"
#include "support/doubles.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

using quorvel::BlockSize;
using quorvel::LineText;

// 8 MiB, or 8,388,608 bytes. The text runs past this by less than one line with its CR, since only
// whole lines are added.
constexpr std::size_t TextSize = 8 << 20;

// Full data lines in UUTool's alphabet with CR line ends, as a real file holds.
const std::vector<unsigned char>& uutool_text()
{
    // Built once, on the first call; later calls only return the reference.
    static const std::vector<unsigned char> text = [] {
        std::vector<unsigned char> bytes;
        // The fixed seed gives the same bytes in every run, so figures from two builds can be
        // compared.
        std::mt19937 generator(1);
        while (bytes.size() < TextSize) {
            bytes.push_back('M');
            for (std::size_t index = 1; index < quorvel::FullDataLineLength; ++index) {
                // The remainder is 0 to 63, so the bytes run from ';' (59) to 'z' (122).
                bytes.push_back(static_cast<unsigned char>(';' + generator() % 64));
            }
            bytes.push_back('\r');
        }
        return bytes;
    }();
    return text;
}

// Counts bytes instead of showing them, so the console's own holding and writing out is still
// exercised without a system call.
class SilentOutput final : public quorvel::ConsoleOutput {
public:
    void write(const unsigned char* /*bytes*/, std::size_t count) override { shown += count; }
    std::size_t shown = 0;
};

// Reports success for each block and keeps only a byte count, so no storage cost enters the
// figures.
class DiscardingSink final : public quorvel::ByteSink {
public:
    quorvel::RunFailure write_block(const unsigned char* bytes, std::size_t count) override
    {
        benchmark::DoNotOptimize(bytes);
        written += count;
        return quorvel::NoFailure;
    }
    std::size_t written = 0;
};

void ReadLines(benchmark::State& state)
{
    for (auto _ : state) {
        quorvel::testing::FakeSource source(uutool_text().data(), uutool_text().size());
        quorvel::InputReader reader(source);
        reader.prime();
        // The end is tested after the read, which suits a text that holds at least one line.
        do {
            const quorvel::LineBytes line = reader.read_line_in_place();
            benchmark::DoNotOptimize(line.data);
        } while (!reader.at_end());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(uutool_text().size()));
}
BENCHMARK(ReadLines);

void RecodeFullLines(benchmark::State& state)
{
    SilentOutput output;
    quorvel::Console console(output);
    quorvel::Recoder recoder(console);
    const std::vector<unsigned char>& text = uutool_text();
    // Lives outside the loop, so the recoder is given the same pending line each turn, while line
    // is filled anew.
    LineText pending;
    std::size_t offset = 0;
    for (auto _ : state) {
        LineText line;
        line.assign(text.data() + offset, quorvel::FullDataLineLength);
        recoder.select_and_recode(line.bytes(), pending.bytes());
        benchmark::DoNotOptimize(line.data());
        // Steps over the line and its CR. The modulus leaves more than BlockSize bytes after
        // offset, so a line no longer than that is read within the text.
        offset = (offset + quorvel::FullDataLineLength + 1) % (text.size() - BlockSize);
    }
    // One line a turn, its CR not counted.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(quorvel::FullDataLineLength));
}
BENCHMARK(RecodeFullLines);

void ConvertInMemory(benchmark::State& state)
{
    for (auto _ : state) {
        quorvel::testing::FakeSource source(uutool_text().data(), uutool_text().size());
        SilentOutput output;
        quorvel::Console console(output);
        DiscardingSink sink;
        quorvel::DotLedger ledger(console, quorvel::ConsoleTurns::BeforeEveryCall);
        // Takes the four objects declared above, which are therefore destroyed after it.
        quorvel::Conversion conversion(source, sink, console, ledger);
        benchmark::DoNotOptimize(conversion.run());
        benchmark::DoNotOptimize(conversion.finish());
        benchmark::DoNotOptimize(sink.written);
    }
    // Counts the input's bytes, not those the sink was given.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(uutool_text().size()));
}
BENCHMARK(ConvertInMemory);

// What one unbuffered progress dot costs: a system call of its own.
void ProgressDotToDevNull(benchmark::State& state)
{
    // Opened once, outside the loop, so that only the write is timed.
    const int null_device = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const unsigned char dot = '.';
    for (auto _ : state) {
        benchmark::DoNotOptimize(::write(null_device, &dot, 1));
    }
    ::close(null_device);
}
BENCHMARK(ProgressDotToDevNull);

}  // namespace

// Supplies main, which runs what the BENCHMARK lines registered.
BENCHMARK_MAIN();
