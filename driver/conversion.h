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

}  // namespace quorvel
