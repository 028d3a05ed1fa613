#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel::testing {

struct ReferenceResult {
    std::vector<unsigned char> output;
    std::uint32_t recoded_lines = 0;
};

// The input cut into lines the plain way: at each CR and at each LF, and after
// 255 bytes of anything else; nothing after a final line end.  The empty lines
// that CR LF pairs and blank lines make are kept.
std::vector<std::vector<unsigned char>> reference_lines(const unsigned char* input, std::size_t size);

// The whole conversion written the plain way, to check the real one against:
// whole lines in vectors, one rule at a time, no buffers, no look-ahead.
ReferenceResult reference_conversion(const unsigned char* input, std::size_t size);

}  // namespace quorvel::testing
