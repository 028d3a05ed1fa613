#include "recode/recoder.h"

#include "chunk/vector.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace quorvel {

namespace {

constexpr unsigned char AlphabetSpan = UutoolAlphabetLast - UutoolAlphabetFirst;
constexpr unsigned char SignBit = 0x80;

// The count may run past its largest value on a huge input; wrapping to zero at a
// multiple of the interval keeps a dot after every DotInterval lines regardless.
static_assert((std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1) % DotInterval == 0);

bool in_uutool_alphabet_portable(const unsigned char* bytes, std::size_t size);
void map_to_standard_alphabet_portable(unsigned char* bytes, std::size_t size);

// Lines shorter than a chunk are rare (the last data line of a body, the
// header, "end"); the plain form does those.  A longer line is taken in whole
// chunks from its start and one more that ends with it, overlapping the one
// before: nothing outside the line is read or changed.

// The chunk's top bits for its bytes outside the alphabet.  Moved so that the
// alphabet's first byte becomes the lowest signed byte, the alphabet is exactly
// the bytes at most AlphabetSpan above that: one signed comparison tests both
// ends.
template <class Chunk>
QUORVEL_CHUNK_ALGORITHM std::uint32_t outside_alphabet(const Chunk& chunk)
{
    const Chunk moved = chunk + Chunk::all(SignBit - UutoolAlphabetFirst);
    return moved.greater(Chunk::all(SignBit + AlphabetSpan)).top_bits();
}

// Any byte from UUTool's shifted range on lowered by the shift.
template <class Chunk>
QUORVEL_CHUNK_ALGORITHM Chunk mapped(const Chunk& chunk)
{
    const Chunk shifted = chunk.max(Chunk::all(UutoolShiftedFirst)).equal(chunk);
    return chunk - (shifted & Chunk::all(UutoolShift));
}

// The same for a chunk known to be in the alphabet, which lies below the signed
// bytes' highest: there a signed comparison tells the shifted range.
template <class Chunk>
QUORVEL_CHUNK_ALGORITHM Chunk mapped_from_alphabet(const Chunk& chunk)
{
    static_assert(UutoolAlphabetLast < SignBit);
    const Chunk shifted = chunk.greater(Chunk::all(UutoolShiftedFirst - 1));
    return chunk - (shifted & Chunk::all(UutoolShift));
}

template <class Chunk>
QUORVEL_CHUNK_ALGORITHM bool in_alphabet_in_chunks(const unsigned char* bytes, std::size_t size)
{
    if (size < Chunk::Size) {
        return in_uutool_alphabet_portable(bytes, size);
    }
    // No early exit: a data line is nearly always wholly in the alphabet.
    std::uint32_t outside = outside_alphabet(Chunk::load(bytes + size - Chunk::Size));
    for (std::size_t offset = 0; offset + Chunk::Size < size; offset += Chunk::Size) {
        outside |= outside_alphabet(Chunk::load(bytes + offset));
    }
    return outside == 0;
}

template <class Chunk>
QUORVEL_CHUNK_ALGORITHM void map_in_chunks(unsigned char* bytes, std::size_t size)
{
    if (size < Chunk::Size) {
        map_to_standard_alphabet_portable(bytes, size);
        return;
    }
    // The last chunk is taken before any is stored: the bytes it shares with the
    // one before must be mapped once, from their first values.
    const Chunk last = mapped(Chunk::load(bytes + size - Chunk::Size));
    for (std::size_t offset = 0; offset + Chunk::Size < size; offset += Chunk::Size) {
        mapped(Chunk::load(bytes + offset)).store(bytes + offset);
    }
    last.store(bytes + size - Chunk::Size);
}

template <class Chunk>
QUORVEL_CHUNK_ALGORITHM bool recode_in_chunks(unsigned char* bytes, std::size_t size)
{
    // A full data line takes two chunks of 32: those, without a loop.
    if (size >= Chunk::Size && size <= 2 * Chunk::Size) {
        const Chunk first = Chunk::load(bytes);
        const Chunk last = Chunk::load(bytes + size - Chunk::Size);
        if ((outside_alphabet(first) | outside_alphabet(last)) != 0) {
            return false;
        }
        const Chunk last_mapped = mapped_from_alphabet(last);
        mapped_from_alphabet(first).store(bytes);
        last_mapped.store(bytes + size - Chunk::Size);
        return true;
    }
    if (!in_alphabet_in_chunks<Chunk>(bytes, size)) {
        return false;
    }
    map_in_chunks<Chunk>(bytes, size);
    return true;
}

bool in_uutool_alphabet_portable(const unsigned char* bytes, std::size_t size)
{
    // No early exit: a data line is nearly always wholly in the alphabet, and a
    // branch-free loop over it is what the compiler can vectorise.
    bool outside = false;
    for (std::size_t index = 0; index < size; ++index) {
        outside |= static_cast<unsigned char>(bytes[index] - UutoolAlphabetFirst) > AlphabetSpan;
    }
    return !outside;
}

bool in_uutool_alphabet_chunk16(const unsigned char* bytes, std::size_t size)
{
    return in_alphabet_in_chunks<chunk::Chunk16>(bytes, size);
}

QUORVEL_CHUNK32_CODE bool in_uutool_alphabet_chunk32(const unsigned char* bytes, std::size_t size)
{
    return in_alphabet_in_chunks<chunk::Chunk32>(bytes, size);
}

void map_to_standard_alphabet_portable(unsigned char* bytes, std::size_t size)
{
    for (std::size_t index = 0; index < size; ++index) {
        const unsigned char shift = bytes[index] >= UutoolShiftedFirst ? UutoolShift : 0;
        bytes[index] = static_cast<unsigned char>(bytes[index] - shift);
    }
}

void map_to_standard_alphabet_chunk16(unsigned char* bytes, std::size_t size)
{
    map_in_chunks<chunk::Chunk16>(bytes, size);
}

QUORVEL_CHUNK32_CODE void map_to_standard_alphabet_chunk32(unsigned char* bytes, std::size_t size)
{
    map_in_chunks<chunk::Chunk32>(bytes, size);
}

bool recode_if_in_alphabet_portable(unsigned char* bytes, std::size_t size)
{
    if (!in_uutool_alphabet_portable(bytes, size)) {
        return false;
    }
    map_to_standard_alphabet_portable(bytes, size);
    return true;
}

bool recode_if_in_alphabet_chunk16(unsigned char* bytes, std::size_t size)
{
    return recode_in_chunks<chunk::Chunk16>(bytes, size);
}

QUORVEL_CHUNK32_CODE bool recode_if_in_alphabet_chunk32(unsigned char* bytes, std::size_t size)
{
    return recode_in_chunks<chunk::Chunk32>(bytes, size);
}

}  // namespace

bool recoding_changes(LineBytes line)
{
    return in_uutool_alphabet_forms.fastest()(line.data, line.size) &&
           std::any_of(line.data, line.data + line.size, [](unsigned char byte) { return byte >= UutoolShiftedFirst; });
}

const chunk::FormTable<AlphabetTest> in_uutool_alphabet_forms = {
    in_uutool_alphabet_portable, in_uutool_alphabet_chunk16, in_uutool_alphabet_chunk32};
const chunk::FormTable<AlphabetMap> map_to_standard_alphabet_forms = {
    map_to_standard_alphabet_portable, map_to_standard_alphabet_chunk16, map_to_standard_alphabet_chunk32};
const chunk::FormTable<RecodeForm> recode_if_in_alphabet_forms = {
    recode_if_in_alphabet_portable, recode_if_in_alphabet_chunk16, recode_if_in_alphabet_chunk32};

}  // namespace quorvel
