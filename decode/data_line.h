#pragma once

#include "chunk/vector.h"
#include "recode/recoder.h"

#include <array>
#include <cstddef>

namespace quorvel {

// A uuencode data line: a length character, then groups of four characters
// that each stand for three bytes.  Every character stands for six bits, its
// code less 32; the blank and the grave accent both stand for zero, which
// older encoders write as a blank and newer ones as a grave accent.
inline constexpr unsigned char UuAlphabetFirst = ' ';
inline constexpr unsigned char UuZeroAsGrave = TerminatorByte;
inline constexpr unsigned char UuAlphabetSpan = UuZeroAsGrave - UuAlphabetFirst;
inline constexpr unsigned SixBits = 0x3F;
inline constexpr std::size_t BytesPerGroup = 3;
inline constexpr std::size_t CharactersPerGroup = 4;
// A length character stands for at most this many bytes.
inline constexpr std::size_t MaxDecodedLineBytes = SixBits;
// The characters of a line of MaxDecodedLineBytes, its length character included.
inline constexpr std::size_t MaxDataLineLength =
    1 + (MaxDecodedLineBytes + BytesPerGroup - 1) / BytesPerGroup * CharactersPerGroup;

[[nodiscard]] constexpr bool in_uuencode_alphabet(unsigned char character)
{
    return static_cast<unsigned char>(character - UuAlphabetFirst) <= UuAlphabetSpan;
}

// The bytes a length character in the alphabet asks for.
[[nodiscard]] constexpr std::size_t byte_count_of(unsigned char length_character)
{
    return static_cast<std::size_t>(static_cast<unsigned>(length_character - UuAlphabetFirst) & SixBits);
}

// The characters a line of that many bytes holds, its length character
// included: whole groups, as every encoder writes them.
[[nodiscard]] constexpr std::size_t characters_asked(std::size_t bytes)
{
    return 1 + (bytes + BytesPerGroup - 1) / BytesPerGroup * CharactersPerGroup;
}

// How a line's data characters were: whether one is outside the alphabet,
// and whether one is a grave accent.
struct DataCharacters {
    bool outside_alphabet = false;
    bool holds_grave = false;
};

// The room a decoding needs where its bytes go: the bytes of the longest
// line, and what a chunk's store writes past them, which means nothing.
inline constexpr std::size_t DecodeRoom = MaxDecodedLineBytes + chunk::ChunkSize;

// Decodes the data characters after a length character into count bytes.
// characters holds the whole groups count asks for; a character outside the
// alphabet is told, and the bytes then mean nothing.  into has DecodeRoom;
// what lies past the count bytes then means nothing.  Byte by byte, and in
// chunks of 16 and of 32 characters.
using DecodeForm = DataCharacters (*)(const unsigned char* characters, std::size_t count, unsigned char* into);
extern const chunk::FormTable<DecodeForm> decode_groups_forms;

// Where the first character outside the alphabet is among size of them, or size.
[[nodiscard]] std::size_t first_outside_alphabet(const unsigned char* characters, std::size_t size);

// Whether one of them is a grave accent.
[[nodiscard]] bool holds_grave(const unsigned char* characters, std::size_t size);

}  // namespace quorvel
