#pragma once

#include "driver/output_writer.h"
#include "driver/run_failure.h"
#include "input/input_reader.h"
#include "recode/recoder.h"

namespace quorvel {

// Reads every line, lets the recoder fix it, and writes each non-empty line one
// turn late: a short last data line is only known as such when the terminator
// after it has been read, and by then it must not have been written yet.
// Blank lines are dropped.  The reader must be primed.  A failed read or write
// stops it before the next line is recoded, so no dot follows the failure.
void convert(InputReader& reader, Recoder& recoder, OutputWriter& writer, const RunFailure& failure);

// When the console's held bytes go out while a conversion runs: before every
// read and write, or as the caller arranges (a conversion that writes on a
// second thread shows them at its own pace).
enum class ConsoleTiming { BeforeEveryCall, CallersOwn };

// The console's held bytes go out before every read of the input: the read may
// wait, and the user must see the dots made so far while it does.
class ConsoleFirstSource final : public ByteSource {
public:
    ConsoleFirstSource(ByteSource& source, Console& console, ConsoleTiming timing)
        : source_(source), console_(console), timing_(timing)
    {
    }
    // Defined in conversion.cpp, so that the class has one virtual table
    // whichever code, built with or without run-time type information, uses it.
    std::size_t read_block(unsigned char* into, std::size_t capacity) override;

private:
    ByteSource& source_;
    Console& console_;
    ConsoleTiming timing_;
};

// The same before every write and the close of the output, which may wait too,
// or fail and be reported after the dots.
class ConsoleFirstSink final : public ByteSink {
public:
    ConsoleFirstSink(ByteSink& sink, Console& console, ConsoleTiming timing)
        : sink_(sink), console_(console), timing_(timing)
    {
    }
    void write_block(const unsigned char* bytes, std::size_t count) override;
    void close() override;

private:
    ByteSink& sink_;
    Console& console_;
    ConsoleTiming timing_;
};

// Everything one conversion needs, wired together: the input's reader, the
// recoder showing its dots on the console, and the writer to the output.
class Conversion {
public:
    Conversion(ByteSource& input, Console& progress, ByteSink& output, const RunFailure& failure,
               ConsoleTiming timing = ConsoleTiming::BeforeEveryCall)
        : source_(input, progress, timing), sink_(output, progress, timing), reader_(source_), recoder_(progress),
          writer_(sink_), failure_(failure)
    {
    }
    // With files that cannot fail.
    Conversion(ByteSource& input, Console& progress, ByteSink& output)
        : Conversion(input, progress, output, never_fails_)
    {
    }

    // Reads and writes every line; the output's last block waits for finish.
    void run()
    {
        reader_.prime();
        if (!failure_.failed()) {
            convert(reader_, recoder_, writer_, failure_);
        }
    }

    // Writes the rest of the output and closes it, unless the run failed.
    void finish()
    {
        if (!failure_.failed()) {
            writer_.close();
        }
    }

    [[nodiscard]] std::uint32_t recoded_line_count() const { return recoder_.recoded_line_count(); }

private:
    ConsoleFirstSource source_;
    ConsoleFirstSink sink_;
    InputReader reader_;
    Recoder recoder_;
    OutputWriter writer_;
    RunFailure never_fails_;
    const RunFailure& failure_;
};

}  // namespace quorvel
