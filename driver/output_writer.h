#pragma once

#include "common/line_text.h"

#include <array>
#include <cstddef>

namespace quorvel {

// Where the writer's full blocks go.
class ByteSink {
public:
    virtual void write_block(const unsigned char* bytes, std::size_t count) = 0;
    virtual void close() = 0;

protected:
    ByteSink() = default;
    ~ByteSink() = default;
    ByteSink(const ByteSink&) = default;
    ByteSink& operator=(const ByteSink&) = default;
    ByteSink(ByteSink&&) = default;
    ByteSink& operator=(ByteSink&&) = default;
};

inline constexpr unsigned char DosLineEnd[] = {CarriageReturn, LineFeed};

// Writes lines with DOS line ends through one buffer of BlockSize bytes, handing
// the sink only full blocks until close.
class OutputWriter {
public:
    explicit OutputWriter(ByteSink& sink) : sink_(sink) {}

    void write_line(const LineText& line);

    // Writes what the buffer still holds, then closes the sink.
    void close();

private:
    void put(const unsigned char* bytes, std::size_t count);

    ByteSink& sink_;
    std::array<unsigned char, BlockSize> buffer_{};
    std::size_t used_ = 0;
};

}  // namespace quorvel
