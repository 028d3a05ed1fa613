#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel::fuzz {

struct ReferenceResult {
    std::vector<unsigned char> output;
    std::uint32_t recoded_lines = 0;
};

// The whole conversion written the plain way, to check the real one against:
// whole lines in vectors, one rule at a time, no buffers, no look-ahead.
ReferenceResult reference_conversion(const unsigned char* input, std::size_t size);

}  // namespace quorvel::fuzz
