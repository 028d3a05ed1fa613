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
// ends it before the next line is recoded, so no dot follows the failure.
[[nodiscard]] RunFailure convert(InputReader& reader, Recoder& recoder, OutputWriter& writer);

// When the console's held bytes go out while a conversion works: a read or a
// write may wait, and the user must see the dots made so far while it does.
class ConsoleTurn {
public:
    // Called before every read of the input and every write and the close of
    // the output.
    virtual void before_call() = 0;

protected:
    ConsoleTurn() = default;
    ~ConsoleTurn() = default;
    ConsoleTurn(const ConsoleTurn&) = default;
    ConsoleTurn& operator=(const ConsoleTurn&) = default;
    ConsoleTurn(ConsoleTurn&&) = default;
    ConsoleTurn& operator=(ConsoleTurn&&) = default;
};

// Everything held goes out before each call.
class BeforeEveryCall final : public ConsoleTurn {
public:
    explicit BeforeEveryCall(Console& console) : console_(console) {}
    void before_call() override;

private:
    Console& console_;
};

// Nothing goes out during the conversion: its caller shows the console when
// it will, as a batch of small files between files does.
class AtTheCallersTurn final : public ConsoleTurn {
public:
    void before_call() override;
};

// The input with the console's turn before each read.
class TurnFirstSource final : public ByteSource {
public:
    TurnFirstSource(ByteSource& source, ConsoleTurn& turn) : source_(source), turn_(turn) {}
    // Defined in conversion.cpp, so that the class has one virtual table
    // whichever code, built with or without run-time type information, uses it.
    BlockRead read_block(unsigned char* into, std::size_t capacity) override;

private:
    ByteSource& source_;
    ConsoleTurn& turn_;
};

// The output with the console's turn before each write and the close, which
// may wait too, or fail and be reported after the dots.
class TurnFirstSink final : public ByteSink {
public:
    TurnFirstSink(ByteSink& sink, ConsoleTurn& turn) : sink_(sink), turn_(turn) {}
    RunFailure write_block(const unsigned char* bytes, std::size_t count) override;
    RunFailure close() override;

private:
    ByteSink& sink_;
    ConsoleTurn& turn_;
};

// Everything one conversion needs, wired together: the input's reader, the
// recoder showing its dots on the console, and the writer to the output.
class Conversion {
public:
    Conversion(ByteSource& input, ByteSink& output, Console& progress, ConsoleTurn& turn)
        : source_(input, turn), sink_(output, turn), reader_(source_), recoder_(progress), writer_(sink_)
    {
    }

    // Reads and writes every line; the output's last block waits for finish.
    [[nodiscard]] RunFailure run();

    // Writes the rest of the output and closes it.
    [[nodiscard]] RunFailure finish() { return writer_.close(); }

    [[nodiscard]] std::uint32_t recoded_line_count() const { return recoder_.recoded_line_count(); }
    [[nodiscard]] bool saw_header_line() const { return recoder_.saw_header_line(); }

private:
    TurnFirstSource source_;
    TurnFirstSink sink_;
    InputReader reader_;
    Recoder recoder_;
    OutputWriter writer_;
};

}  // namespace quorvel
