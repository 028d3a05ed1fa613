#pragma once

#include "driver/dot_ledger.h"
#include "driver/output_writer.h"
#include "driver/run_failure.h"
#include "input/input_reader.h"
#include "recode/recoder.h"

namespace quorvel {

// Reads every line, lets the recoder fix it, and writes each non-empty line one
// turn late: a short last data line is only known as such when the terminator
// after it has been read, and by then it must not have been written yet.
// Blank lines are dropped.  The reader must be primed.  A failed read or write
// ends it before the next line is recoded, so no dot follows the failure.
[[nodiscard]] RunFailure convert(InputReader& reader, Recoder& recoder, OutputWriter& writer);

// Everything one conversion needs, wired together: the input's reader, the
// recoder showing its dots on the console, and the writer to the output, each
// of whose blocks the ledger enters.
class Conversion {
public:
    Conversion(ByteSource& input, ByteSink& output, Console& progress, DotLedger& ledger)
        : reader_(input, progress), recoder_(progress), writer_(output, &ledger)
    {
    }

    // Reads and writes every line; the output's last block waits for finish.
    [[nodiscard]] RunFailure run();

    // Writes the rest of the output; its owner closes it.
    [[nodiscard]] RunFailure finish() { return writer_.write_rest(); }

    [[nodiscard]] std::uint32_t recoded_line_count() const { return recoder_.recoded_line_count(); }
    [[nodiscard]] bool saw_header_line() const { return recoder_.saw_header_line(); }

private:
    InputReader reader_;
    Recoder recoder_;
    OutputWriter writer_;
};

}  // namespace quorvel
