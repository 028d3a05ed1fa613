#include "recode/recoder.h"

#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvel {

namespace {

constexpr unsigned char ProgressDot = '.';
constexpr unsigned char AlphabetSpan = UutoolAlphabetLast - UutoolAlphabetFirst;
constexpr int SignBit = 0x80;
constexpr unsigned ChunkBits = (1U << ChunkSize) - 1;

// The count may run past its largest value on a huge input; wrapping to zero at a
// multiple of the interval keeps a dot after every DotInterval lines regardless.
static_assert((std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1) % DotInterval == 0);

}  // namespace

bool is_full_data_line(const LineText& line)
{
    return line.size() == FullDataLineLength && line[0] == FullDataLineLead;
}

bool is_terminator_line(const LineText& line)
{
    return line.size() == 1 && line[0] == TerminatorByte;
}

bool is_header_line(const LineText& line)
{
    return line.starts_with(HeaderPrefix, sizeof HeaderPrefix);
}

bool in_uutool_alphabet(const LineText& line)
{
#if defined(__SSE2__)
    return in_uutool_alphabet_sse2(line);
#else
    return in_uutool_alphabet_portable(line);
#endif
}

void map_to_standard_alphabet(LineText& line)
{
#if defined(__SSE2__)
    map_to_standard_alphabet_sse2(line);
#else
    map_to_standard_alphabet_portable(line);
#endif
}

bool in_uutool_alphabet_portable(const LineText& line)
{
    // No early exit: a data line is nearly always wholly in the alphabet, and a
    // branch-free loop over it is what the compiler can vectorise.
    bool outside = false;
    for (std::size_t index = 0; index < line.size(); ++index) {
        outside |= static_cast<unsigned char>(line[index] - UutoolAlphabetFirst) > AlphabetSpan;
    }
    return !outside;
}

void map_to_standard_alphabet_portable(LineText& line)
{
    unsigned char* bytes = line.data();
    for (std::size_t index = 0; index < line.size(); ++index) {
        const unsigned char shift = bytes[index] >= UutoolShiftedFirst ? UutoolShift : 0;
        bytes[index] = static_cast<unsigned char>(bytes[index] - shift);
    }
}

#if defined(__SSE2__)
namespace {

__m128i load_chunk(const unsigned char* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// The chunk's bits for the bytes that belong to the line.
unsigned line_bits(std::size_t offset, std::size_t size)
{
    const std::size_t remaining = size - offset;
    return remaining >= ChunkSize ? ChunkBits : (1U << remaining) - 1;
}

}  // namespace

bool in_uutool_alphabet_sse2(const LineText& line)
{
    // Moved so that the alphabet's first byte becomes the lowest signed byte,
    // the alphabet is exactly the bytes at most AlphabetSpan above that: one
    // signed comparison tests both ends.
    const __m128i to_signed = _mm_set1_epi8(static_cast<char>(SignBit - UutoolAlphabetFirst));
    const __m128i highest = _mm_set1_epi8(static_cast<char>(AlphabetSpan - SignBit));
    for (std::size_t offset = 0; offset < line.size(); offset += ChunkSize) {
        const __m128i moved = _mm_add_epi8(load_chunk(line.data() + offset), to_signed);
        const auto outside = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(moved, highest)));
        if ((outside & line_bits(offset, line.size())) != 0) {
            return false;
        }
    }
    return true;
}

void map_to_standard_alphabet_sse2(LineText& line)
{
    const __m128i shifted_first = _mm_set1_epi8(static_cast<char>(UutoolShiftedFirst));
    const __m128i shift = _mm_set1_epi8(static_cast<char>(UutoolShift));
    // Whole chunks: the bytes past the line's end change too, but they are not
    // part of the line.
    for (std::size_t offset = 0; offset < line.size(); offset += ChunkSize) {
        const __m128i chunk = load_chunk(line.data() + offset);
        const __m128i shifted = _mm_cmpeq_epi8(_mm_max_epu8(chunk, shifted_first), chunk);
        const __m128i mapped = _mm_sub_epi8(chunk, _mm_and_si128(shifted, shift));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line.data() + offset), mapped);
    }
}
#endif

void Recoder::recode_line(LineText& line)
{
    if (!in_uutool_alphabet(line)) {
        return;
    }
    map_to_standard_alphabet(line);
    count_recoded_line();
}

void Recoder::count_recoded_line()
{
    ++recoded_line_count_;
    if (recoded_line_count_ % DotInterval == 0) {
        progress_.show_byte(ProgressDot);
    }
}

void Recoder::select_and_recode(LineText& current, LineText& pending)
{
    if (is_full_data_line(current)) {
        recode_line(current);
    }
    if (is_terminator_line(current) && !is_header_line(pending)) {
        recode_line(pending);
    }
}

}  // namespace quorvel
