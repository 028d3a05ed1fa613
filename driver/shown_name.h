#pragma once

#include <cstddef>
#include <limits>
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

// Where a shown name's bytes go: the console, a line being built.
class ShownText {
public:
    virtual void put(std::string_view text) = 0;

protected:
    ShownText() = default;
    ~ShownText() = default;
    ShownText(const ShownText&) = default;
    ShownText& operator=(const ShownText&) = default;
    ShownText(ShownText&&) = default;
    ShownText& operator=(ShownText&&) = default;
};

// Room for any name whole.
inline constexpr std::size_t AnyRoom = std::numeric_limits<std::size_t>::max();

// The name's characters, each as its own bytes or as its escape, as far as
// room takes them whole; the bytes put.
std::size_t put_shown_name(std::string_view name, std::size_t room, ShownText& to);

// The bytes the whole name takes when shown.
[[nodiscard]] std::size_t shown_size(std::string_view name);

}  // namespace quorvel
