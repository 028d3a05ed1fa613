#include "input/line_end_scan.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel {

std::size_t run_without_line_end(const unsigned char* bytes, std::size_t limit)
{
#if defined(__SSE2__)
    return run_without_line_end_sse2(bytes, limit);
#else
    return run_without_line_end_portable(bytes, limit);
#endif
}

std::size_t run_without_line_end_portable(const unsigned char* bytes, std::size_t limit)
{
    std::size_t length = 0;
    while (length < limit && !is_line_end(bytes[length])) {
        ++length;
    }
    return length;
}

#if defined(__SSE2__)
std::size_t run_without_line_end_sse2(const unsigned char* bytes, std::size_t limit)
{
    const __m128i carriage_return = _mm_set1_epi8(static_cast<char>(CarriageReturn));
    const __m128i line_feed = _mm_set1_epi8(static_cast<char>(LineFeed));
    for (std::size_t offset = 0; offset < limit; offset += ChunkSize) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + offset));
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(chunk, carriage_return), _mm_cmpeq_epi8(chunk, line_feed));
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(ends));
        if (found != 0) {
            return std::min(limit, offset + static_cast<std::size_t>(__builtin_ctz(found)));
        }
    }
    return limit;
}
#endif

}  // namespace quorvel
