/*
 * Fills a block by passing the request to read_some on descriptor_.
 */
#include "input/byte_source.h"

#include "common/files.h"

namespace quorvel {

std::size_t FileSource::read_block(unsigned char* into, std::size_t capacity)
{
    return read_some(descriptor_, into, capacity);
}

}  // namespace quorvel
