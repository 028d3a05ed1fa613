#pragma once

#include "driver/output_writer.h"
#include "input/input_reader.h"
#include "recode/recoder.h"

namespace quorvel {

// Reads every line, lets the recoder fix it, and writes each non-empty line one
// turn late: a short last data line is only known as such when the terminator
// after it has been read, and by then it must not have been written yet.
// Blank lines are dropped.  The reader must be primed.
void convert(InputReader& reader, Recoder& recoder, OutputWriter& writer);

// Everything one conversion needs, wired together: the input's reader, the
// recoder showing its dots on the console, and the writer to the output.
class Conversion {
public:
    Conversion(ByteSource& input, Console& progress, ByteSink& output)
        : reader_(input), recoder_(progress), writer_(output)
    {
    }

    // Reads and writes every line; the output's last block waits for finish.
    void run()
    {
        reader_.prime();
        convert(reader_, recoder_, writer_);
    }

    // Writes the rest of the output and closes it.
    void finish() { writer_.close(); }

    [[nodiscard]] std::uint32_t recoded_line_count() const { return recoder_.recoded_line_count(); }

private:
    InputReader reader_;
    Recoder recoder_;
    OutputWriter writer_;
};

}  // namespace quorvel
