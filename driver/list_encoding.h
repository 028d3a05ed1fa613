#pragma once

#include <cstddef>
#include <string_view>

namespace quorvel {

// How a list of names is written.  Windows' own tools write lists in several
// ways: Notepad as UTF-8 led by a byte-order mark, PowerShell 5's ">" as
// UTF-16 LE with a mark, "cmd /u" as UTF-16 LE without one, and cmd's plain
// "dir /b > names.lst" in a code page of its own (Bytes: UTF-8 or that code
// page, which only the whole list tells apart).
enum class ListEncoding {
    Bytes,
    Utf16Le,
    Utf16Be,
    // Told by their marks, and refused: no shell writes a list so.
    Utf32Le,
    Utf32Be,
};

struct ListForm {
    ListEncoding encoding = ListEncoding::Bytes;
    // The byte-order mark's length, which is no part of the first name.
    std::size_t mark = 0;
};

// The list's form, from its first bytes: a whole block, or all of a shorter
// list.  Without a mark, a list of lines whose first NUL byte is a unit's high
// byte, and which holds a line end as a UTF-16 unit, is UTF-16 (a list of
// lines holds no NUL otherwise); a list of names ending in NUL has no such
// sign, its NULs being its own.
ListForm list_form(const unsigned char* bytes, std::size_t count, bool null_names);

// The encoding as the user is told it: "UTF-32 LE".
std::string_view encoding_name(ListEncoding encoding);

// Whether the bytes are UTF-8.  A surrogate's three-byte form counts, as the
// names Windows gives may hold one alone and come through in that form.
bool is_utf8(const char* bytes, std::size_t count);

// UTF-16 turned into UTF-8 as its bytes come, in blocks cut anywhere: a unit
// or a surrogate pair cut at the end of one block is finished by the next.  A
// surrogate without its partner gets the three-byte form of its value.
class Utf16Reader {
public:
    explicit Utf16Reader(bool big_endian) : big_endian_(big_endian) {}

    // Room that convert needs for count bytes.
    static constexpr std::size_t room_for(std::size_t count) { return (count / 2 + 1) * UnitRoom + HeldRoom; }

    // The UTF-8 of the units that the bytes finish, into text, which has
    // room_for(count) bytes; returns how many it wrote.
    std::size_t convert(const unsigned char* bytes, std::size_t count, char* text);

    // The end of the text: a surrogate still held, into text (HeldRoom
    // bytes); false when the text stops halfway through a unit.
    bool finish(char* text, std::size_t& written);

    // The most bytes one unit, or a surrogate held, takes in UTF-8.
    static constexpr std::size_t UnitRoom = 3;
    static constexpr std::size_t HeldRoom = UnitRoom;

private:
    std::size_t put_unit(unsigned code, char* text);

    bool big_endian_;
    bool byte_held_ = false;
    unsigned char held_byte_ = 0;
    // A high surrogate waiting for its low one; 0: none.
    unsigned held_surrogate_ = 0;
};

}  // namespace quorvel
