#pragma once

#include <cstddef>

namespace quorvel::chunk {

// The vector code works on whole chunks of at most this many bytes.  Storage
// that such code reads in whole chunks is padded by a chunk, so a chunk that
// runs past the data stays inside the storage; what lies past the data is read
// but never used or changed.
inline constexpr std::size_t ChunkSize = 32;

}  // namespace quorvel::chunk
