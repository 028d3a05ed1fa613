#pragma once

#include "driver/run_failure.h"

#include <cstddef>

namespace quorvel {

// Where the writer's blocks go.  Each call tells how it went, with the site
// of the call that failed; after a failure the caller writes nothing more.
// The sink's owner closes it.
class ByteSink {
public:
    [[nodiscard]] virtual RunFailure write_block(const unsigned char* bytes, std::size_t count) = 0;

protected:
    ByteSink() = default;
    ~ByteSink() = default;
    ByteSink(const ByteSink&) = default;
    ByteSink& operator=(const ByteSink&) = default;
    ByteSink(ByteSink&&) = default;
    ByteSink& operator=(ByteSink&&) = default;
};

}  // namespace quorvel
