#pragma once

#include <array>
#include <cstddef>

// Windows names and arguments are UTF-16; the program above the platform layer
// works on bytes, so they cross the layer as UTF-8.  A Windows name may hold a
// surrogate without its partner, which UTF-8 proper cannot say: such a unit gets
// the three-byte form its value would have (as WTF-8 does), and comes back as
// the same unit, so that every name the system gives can be opened again.

namespace quorvel::platform {

// Writes the UTF-8 form of count UTF-16 units, and a NUL, into bytes.  Returns
// the number of bytes before the NUL, or capacity when they do not fit.
std::size_t utf8_from_utf16(const char16_t* units, std::size_t count, char* bytes, std::size_t capacity);

// Writes the UTF-16 form of the NUL-terminated UTF-8 text, and a NUL, into
// units.  Returns the number of units before the NUL, or capacity when the text
// does not fit or is not UTF-8.
std::size_t utf16_from_utf8(const char* text, char16_t* units, std::size_t capacity);

// UTF-8 turned into UTF-16 as its bytes come, in pieces cut anywhere (the
// console's held bytes go out at any count): a sequence cut at the end of one
// piece is carried over and finished by the next.  A byte that starts no
// sequence, and a sequence that is broken off or is not UTF-8, become U+FFFD,
// as a console shows what it cannot read; a lone surrogate's three-byte form
// gives its unit back.
class Utf16Stream {
public:
    // The fewest units of room that convert takes: a sequence broken off and
    // the next one.
    static constexpr std::size_t LeastRoom = 3;

    // Turns bytes into units while there are bytes and room for LeastRoom
    // units more; returns the number of units written and sets taken to the
    // bytes used.  A sequence not yet finished is held back, unwritten.
    std::size_t convert(const unsigned char* bytes, std::size_t count, char16_t* units, std::size_t capacity,
                        std::size_t& taken);

private:
    // Puts the units of one byte more; returns how many.
    std::size_t take(unsigned char byte, char16_t* units);
    std::size_t start_sequence(unsigned char lead, char16_t* units);

    static constexpr std::size_t SequenceRoom = 4;
    std::array<unsigned char, SequenceRoom> pending_{};
    std::size_t pending_count_ = 0;
};

}  // namespace quorvel::platform
