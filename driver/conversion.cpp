#include "driver/conversion.h"

namespace quorvel {

namespace {

RunFailure read_failure(const InputReader& reader)
{
    return at_site(reader.read_outcome(), FailureSite::ReadInput);
}

}  // namespace

RunFailure Conversion::run()
{
    reader_.prime();
    const RunFailure primed = read_failure(reader_);
    return primed.failed() ? primed : convert(reader_, recoder_, writer_);
}

RunFailure convert(InputReader& reader, Recoder& recoder, OutputWriter& writer)
{
    // Each line is recoded where the reader has it and then copied once, into the
    // writer, which holds it as the pending line: the recoder may still change it
    // there until the next line has been seen.
    LineText nothing;
    LineBytes pending = nothing.bytes();
    do {
        const LineBytes current = reader.read_line_in_place();
        if (reader.read_outcome().failed()) {
            return read_failure(reader);
        }
        if (!current.empty()) {
            recoder.select_and_recode(current, pending);
            if (!pending.empty()) {
                const RunFailure written = writer.write_held();
                if (written.failed()) {
                    return written;
                }
            }
            pending = writer.hold(current.data, current.size);
        }
    } while (!reader.at_end());
    return pending.empty() ? NoFailure : writer.write_held();
}

}  // namespace quorvel
