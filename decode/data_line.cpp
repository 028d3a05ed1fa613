#include "decode/data_line.h"

#include <cstdint>

namespace quorvel {

namespace {

// Each byte's six bits, with a flag for a byte outside the alphabet and one
// for the grave accent, looked up in one step: a group's four are then told
// apart from its bits by the flags of all four together.
constexpr unsigned char OutsideFlag = 0x80;
constexpr unsigned char GraveFlag = 0x40;
constexpr std::size_t ByteValues = 256;
constexpr unsigned BitsPerCharacter = 6;

struct CharacterTable {
    std::array<unsigned char, ByteValues> entries{};
};

constexpr CharacterTable make_character_table()
{
    CharacterTable table{};
    for (std::size_t byte = 0; byte < ByteValues; ++byte) {
        const auto character = static_cast<unsigned char>(byte);
        if (!in_uuencode_alphabet(character)) {
            table.entries[byte] = OutsideFlag;
        } else {
            const auto bits = static_cast<unsigned char>(byte_count_of(character));
            table.entries[byte] = character == UuZeroAsGrave ? static_cast<unsigned char>(bits | GraveFlag) : bits;
        }
    }
    return table;
}

constexpr CharacterTable Characters = make_character_table();

// The 24 bits of a group of four characters, and their flags.
struct Group {
    std::uint32_t bits;
    unsigned flags;
};

Group read_group(const unsigned char* characters)
{
    const unsigned first = Characters.entries[characters[0]];
    const unsigned second = Characters.entries[characters[1]];
    const unsigned third = Characters.entries[characters[2]];
    const unsigned fourth = Characters.entries[characters[3]];
    const std::uint32_t bits = ((first & SixBits) << (3 * BitsPerCharacter)) |
                               ((second & SixBits) << (2 * BitsPerCharacter)) |
                               ((third & SixBits) << BitsPerCharacter) | (fourth & SixBits);
    return {bits, (first | second | third | fourth) & (OutsideFlag | GraveFlag)};
}

constexpr unsigned BitsPerByte = 8;
constexpr std::uint32_t ByteMask = 0xFF;

// The first count of a group's three bytes, from its 24 bits.
void store_bytes(std::uint32_t bits, std::size_t count, unsigned char* into)
{
    for (std::size_t index = 0; index < count; ++index) {
        const auto shift = static_cast<unsigned>((BytesPerGroup - 1 - index) * BitsPerByte);
        into[index] = static_cast<unsigned char>((bits >> shift) & ByteMask);
    }
}

DataCharacters decode_groups_portable(const unsigned char* characters, std::size_t count, unsigned char* into)
{
    unsigned flags = 0;
    std::size_t done = 0;
    for (; done + BytesPerGroup <= count; done += BytesPerGroup) {
        const Group group = read_group(characters);
        flags |= group.flags;
        store_bytes(group.bits, BytesPerGroup, into + done);
        characters += CharactersPerGroup;
    }
    if (done < count) {
        const Group group = read_group(characters);
        flags |= group.flags;
        store_bytes(group.bits, count - done, into + done);
    }
    return {(flags & OutsideFlag) != 0, (flags & GraveFlag) != 0};
}

constexpr unsigned char SignBit = 0x80;

// One chunk of characters decoded, its bytes stored at into: their first
// three quarters are the groups' bytes.  Moved so that the blank becomes the
// lowest signed byte, the alphabet is the bytes at most UuAlphabetSpan above
// it: one signed comparison tests both ends.
template <class Chunk>
QUORVEL_CHUNK_ALGORITHM void decode_chunk(const unsigned char* characters, unsigned char* into, std::uint32_t& outside,
                                          std::uint32_t& graves)
{
    const Chunk chunk = Chunk::load(characters);
    const Chunk moved = chunk + Chunk::all(SignBit - UuAlphabetFirst);
    outside |= moved.greater(Chunk::all(SignBit + UuAlphabetSpan)).top_bits();
    graves |= chunk.equal(Chunk::all(UuZeroAsGrave)).top_bits();
    ((chunk - Chunk::all(UuAlphabetFirst)) & Chunk::all(SixBits)).packed_sextets().store(into);
}

// Whole chunks from the start, and one more that ends with the last group,
// overlapping the one before: no character outside the groups is read.  A
// line shorter than a chunk goes the plain way.
template <class Chunk>
QUORVEL_CHUNK_ALGORITHM DataCharacters decode_in_chunks(const unsigned char* characters, std::size_t count,
                                                        unsigned char* into)
{
    constexpr std::size_t GroupsPerChunk = Chunk::Size / CharactersPerGroup;
    const std::size_t groups = (count + BytesPerGroup - 1) / BytesPerGroup;
    if (groups < GroupsPerChunk) {
        return decode_groups_portable(characters, count, into);
    }
    std::uint32_t outside = 0;
    std::uint32_t graves = 0;
    for (std::size_t group = 0; group + GroupsPerChunk < groups; group += GroupsPerChunk) {
        decode_chunk<Chunk>(characters + group * CharactersPerGroup, into + group * BytesPerGroup, outside, graves);
    }
    const std::size_t last = groups - GroupsPerChunk;
    decode_chunk<Chunk>(characters + last * CharactersPerGroup, into + last * BytesPerGroup, outside, graves);
    return {outside != 0, graves != 0};
}

DataCharacters decode_groups_chunk16(const unsigned char* characters, std::size_t count, unsigned char* into)
{
    return decode_in_chunks<chunk::Chunk16>(characters, count, into);
}

QUORVEL_CHUNK32_CODE DataCharacters decode_groups_chunk32(const unsigned char* characters, std::size_t count,
                                                          unsigned char* into)
{
    return decode_in_chunks<chunk::Chunk32>(characters, count, into);
}

}  // namespace

const chunk::FormTable<DecodeForm> decode_groups_forms = {decode_groups_portable, decode_groups_chunk16,
                                                          decode_groups_chunk32};

std::size_t first_outside_alphabet(const unsigned char* characters, std::size_t size)
{
    for (std::size_t at = 0; at < size; ++at) {
        if (!in_uuencode_alphabet(characters[at])) {
            return at;
        }
    }
    return size;
}

bool holds_grave(const unsigned char* characters, std::size_t size)
{
    for (std::size_t at = 0; at < size; ++at) {
        if (characters[at] == UuZeroAsGrave) {
            return true;
        }
    }
    return false;
}

}  // namespace quorvel
