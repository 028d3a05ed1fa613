#include "driver/conversion.h"

namespace quorvel {

std::size_t ConsoleFirstSource::read_block(unsigned char* into, std::size_t capacity)
{
    if (timing_ == ConsoleTiming::BeforeEveryCall) {
        console_.write_out();
    }
    return source_.read_block(into, capacity);
}

void ConsoleFirstSink::write_block(const unsigned char* bytes, std::size_t count)
{
    if (timing_ == ConsoleTiming::BeforeEveryCall) {
        console_.write_out();
    }
    sink_.write_block(bytes, count);
}

void ConsoleFirstSink::close()
{
    if (timing_ == ConsoleTiming::BeforeEveryCall) {
        console_.write_out();
    }
    sink_.close();
}

void convert(InputReader& reader, Recoder& recoder, OutputWriter& writer, const RunFailure& failure)
{
    // Each line is recoded where the reader has it and then copied once, into the
    // writer, which holds it as the pending line: the recoder may still change it
    // there until the next line has been seen.
    LineText nothing;
    LineBytes pending = nothing.bytes();
    do {
        const LineBytes current = reader.read_line_in_place();
        if (failure.failed()) {
            return;
        }
        if (!current.empty()) {
            recoder.select_and_recode(current, pending);
            if (!pending.empty()) {
                writer.write_held();
            }
            pending = writer.hold(current.data, current.size);
        }
    } while (!reader.at_end() && !failure.failed());
    if (!pending.empty() && !failure.failed()) {
        writer.write_held();
    }
}

}  // namespace quorvel
