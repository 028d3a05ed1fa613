#pragma once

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

}  // namespace quorvel
