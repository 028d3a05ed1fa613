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

void store_bytes(std::uint32_t bits, std::size_t count, unsigned char* into)
{
    for (std::size_t index = 0; index < count; ++index) {
        const auto shift = static_cast<unsigned>((BytesPerGroup - 1 - index) * BitsPerByte);
        into[index] = static_cast<unsigned char>((bits >> shift) & ByteMask);
    }
}

}  // namespace

DataCharacters decode_groups(const unsigned char* characters, std::size_t count, unsigned char* into)
{
    unsigned flags = 0;
    std::size_t done = 0;
    for (; done + BytesPerGroup <= count; done += BytesPerGroup) {
        const Group group = read_group(characters);
        flags |= group.flags;
        into[done] = static_cast<unsigned char>(group.bits >> (2 * BitsPerByte));
        into[done + 1] = static_cast<unsigned char>((group.bits >> BitsPerByte) & ByteMask);
        into[done + 2] = static_cast<unsigned char>(group.bits & ByteMask);
        characters += CharactersPerGroup;
    }
    if (done < count) {
        const Group group = read_group(characters);
        flags |= group.flags;
        store_bytes(group.bits, count - done, into + done);
    }
    return {(flags & OutsideFlag) != 0, (flags & GraveFlag) != 0};
}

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
