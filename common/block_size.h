#pragma once

#include <cstddef>

namespace quorvel {

// One size for the input's and the output's blocks, so a plain copy and a
// conversion move the file in the same steps.
inline constexpr std::size_t BlockSize = 24576;

}  // namespace quorvel
