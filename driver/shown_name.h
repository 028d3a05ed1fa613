#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace quorvel {

// A name's bytes that would act on a terminal, or show as nothing, are shown
// as escapes of this many bytes: "\033" for a control byte (octal, as the
// shell's $'...' spells it), "\x80" for a byte that is no part of UTF-8.
inline constexpr std::size_t EscapeSize = 4;

// One character of a name as the line shows it: its bytes, or an escape.
struct ShownCharacter {
    // Bytes of the name it stands for.
    std::size_t length;
    // Bytes it takes on the line.
    std::size_t shown;
    bool escaped;
};

// The character of the name that starts at that byte.
[[nodiscard]] ShownCharacter shown_character(std::string_view name, std::size_t at);

// The bytes the whole name takes on a line.
[[nodiscard]] std::size_t shown_size(std::string_view name);

// "\033" for a control byte, "\x80" for one that is no part of UTF-8.
[[nodiscard]] std::array<char, EscapeSize> escape_of(unsigned char byte);

}  // namespace quorvel
