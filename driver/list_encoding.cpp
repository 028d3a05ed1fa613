/*
 * Tells from a list's first bytes how its text is written, and turns UTF-16 into UTF-8. A
 * byte-order mark settles the form; without one, the place of the first NUL byte gives a guess,
 * which stands only if a line end confirms it. The UTF-8 check walks the bytes sequence by
 * sequence against a table of lead bytes. The UTF-16 reader keeps an odd byte and a high surrogate
 * between calls, so the blocks of a text must reach one reader in order, with finish called after
 * the last.
 */
#include "driver/list_encoding.h"

#include "common/user_words.h"

#include <array>

namespace quorvel {

namespace {

struct Mark {
    std::size_t length;
    ListEncoding encoding;
    // Only the first length bytes are compared; the zeros after a shorter mark are filler.
    std::array<unsigned char, 4> bytes;
};

// The longer marks first: UTF-32 LE's starts as UTF-16 LE's does.
constexpr Mark Marks[] = {
    {4, ListEncoding::Utf32Le, {0xFF, 0xFE, 0x00, 0x00}}, {4, ListEncoding::Utf32Be, {0x00, 0x00, 0xFE, 0xFF}},
    {3, ListEncoding::Bytes, {0xEF, 0xBB, 0xBF, 0x00}},   {2, ListEncoding::Utf16Le, {0xFF, 0xFE, 0x00, 0x00}},
    {2, ListEncoding::Utf16Be, {0xFE, 0xFF, 0x00, 0x00}},
};

constexpr unsigned char Nul = 0x00;
constexpr unsigned char LineEnd = 0x0A;
constexpr std::size_t UnitBytes = 2;

bool starts_with(const unsigned char* bytes, std::size_t count, const Mark& mark)
{
    if (count < mark.length) {
        return false;
    }
    for (std::size_t at = 0; at < mark.length; ++at) {
        if (bytes[at] != mark.bytes[at]) {
            return false;
        }
    }
    return true;
}

// Where a unit's low byte is: first in UTF-16 LE, second in BE.
std::size_t low_byte_of(ListEncoding encoding)
{
    return encoding == ListEncoding::Utf16Le ? 0 : 1;
}

// A LF as a whole unit, at a unit's place.
bool holds_line_end_unit(const unsigned char* bytes, std::size_t count, std::size_t low)
{
    // An odd byte at the end is no unit and is not looked at. With low 0 or 1, at + 1 - low is the
    // unit's other byte.
    for (std::size_t at = 0; at + 1 < count; at += UnitBytes) {
        if (bytes[at + low] == LineEnd && bytes[at + 1 - low] == Nul) {
            return true;
        }
    }
    return false;
}

// The line "a" in UTF-16 LE is 61 00 0A 00: the first NUL is at 1, odd, so LE is guessed, and the
// unit 0A 00 at 2 confirms it. In BE, 00 61 00 0A has its first NUL at 0. Bytes with a NUL but no
// such line end stay Bytes.
ListEncoding unmarked_form(const unsigned char* bytes, std::size_t count)
{
    std::size_t first_nul = 0;
    while (first_nul < count && bytes[first_nul] != Nul) {
        ++first_nul;
    }
    if (first_nul == count) {
        return ListEncoding::Bytes;
    }
    // The first NUL is the high byte of a unit: odd in LE, even in BE.
    const ListEncoding guess = first_nul % UnitBytes == 1 ? ListEncoding::Utf16Le : ListEncoding::Utf16Be;
    return holds_line_end_unit(bytes, count, low_byte_of(guess)) ? guess : ListEncoding::Bytes;
}

// The lead bytes of UTF-8 and the range their first continuation byte may
// take: no overlong form, nothing past U+10FFFF.
struct Lead {
    std::size_t continuations;
    unsigned char first;
    unsigned char last;
    unsigned char least;
    unsigned char most;
};

// 0xC0, 0xC1 and 0xF5 upward are in no row, so they lead nothing. The row from 0xE1 to 0xEF gives
// 0xED the full range too, which lets a lone surrogate pass: 0xD800 is ED A0 80.
constexpr Lead Leads[] = {
    {1, 0xC2, 0xDF, 0x80, 0xBF}, {2, 0xE0, 0xE0, 0xA0, 0xBF}, {2, 0xE1, 0xEF, 0x80, 0xBF},
    {3, 0xF0, 0xF0, 0x90, 0xBF}, {3, 0xF1, 0xF3, 0x80, 0xBF}, {3, 0xF4, 0xF4, 0x80, 0x8F},
};

constexpr unsigned char AsciiEnd = 0x80;
constexpr unsigned char ContinuationLeast = 0x80;
constexpr unsigned char ContinuationMost = 0xBF;

const Lead* lead_of(unsigned char byte)
{
    for (const Lead& lead : Leads) {
        if (byte >= lead.first && byte <= lead.last) {
            return &lead;
        }
    }
    return nullptr;
}

// The length of the sequence at the start of bytes, or 0 when it is none.
std::size_t sequence_length(const unsigned char* bytes, std::size_t count)
{
    if (bytes[0] < AsciiEnd) {
        return 1;
    }
    const Lead* const lead = lead_of(bytes[0]);
    // The count is tested before bytes[1] is read, so a sequence cut off by the end gives 0. E0 80
    // 80 gives 0 too, as its 0x80 is under the least of 0xA0.
    if (lead == nullptr || count <= lead->continuations || bytes[1] < lead->least || bytes[1] > lead->most) {
        return 0;
    }
    for (std::size_t at = 2; at <= lead->continuations; ++at) {
        if (bytes[at] < ContinuationLeast || bytes[at] > ContinuationMost) {
            return 0;
        }
    }
    return lead->continuations + 1;
}

constexpr unsigned HighSurrogateFirst = 0xD800;
constexpr unsigned LowSurrogateFirst = 0xDC00;
constexpr unsigned LowSurrogateLast = 0xDFFF;
constexpr unsigned SurrogateBits = 10;
constexpr unsigned FirstSupplementary = 0x10000;
constexpr unsigned ByteBits = 8;
constexpr unsigned SixBits = 0x3F;
constexpr unsigned TwoByteFirst = 0x80;
constexpr unsigned ThreeByteFirst = 0x800;
constexpr unsigned char TwoByteLead = 0xC0;
constexpr unsigned char ThreeByteLead = 0xE0;
constexpr unsigned char FourByteLead = 0xF0;
constexpr unsigned char ContinuationMark = 0x80;

char utf8_byte(unsigned value)
{
    return static_cast<char>(static_cast<unsigned char>(value));
}

char continuation(unsigned code, unsigned shift)
{
    return utf8_byte(ContinuationMark | ((code >> shift) & SixBits));
}

bool is_high_surrogate(unsigned unit)
{
    return unit >= HighSurrogateFirst && unit < LowSurrogateFirst;
}

bool is_low_surrogate(unsigned unit)
{
    return unit >= LowSurrogateFirst && unit <= LowSurrogateLast;
}

}  // namespace

ListForm list_form(const unsigned char* bytes, std::size_t count, bool null_names)
{
    for (const Mark& mark : Marks) {
        if (starts_with(bytes, count, mark)) {
            return {mark.encoding, mark.length};
        }
    }
    return {null_names ? ListEncoding::Bytes : unmarked_form(bytes, count), 0};
}

std::string_view encoding_name(ListEncoding encoding)
{
    switch (encoding) {
    case ListEncoding::Utf16Le:
        return Utf16LeName;
    case ListEncoding::Utf16Be:
        return Utf16BeName;
    case ListEncoding::Utf32Le:
        return Utf32LeName;
    case ListEncoding::Utf32Be:
        return Utf32BeName;
    case ListEncoding::Bytes:
        break;
    }
    return Utf8Name;
}

bool is_utf8(const char* bytes, std::size_t count)
{
    const auto* const units = reinterpret_cast<const unsigned char*>(bytes);
    // An empty text passes. sequence_length reads bytes[0] without a check of its own, so at must
    // stay below count.
    for (std::size_t at = 0; at < count;) {
        const std::size_t length = sequence_length(units + at, count - at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

// Takes a single unit, a lone surrogate included, or a code joined from a pair; only the latter
// reaches the four-byte form. Returns the number of bytes written.
std::size_t Utf16Reader::put_unit(unsigned code, char* text)
{
    if (code < TwoByteFirst) {
        text[0] = utf8_byte(code);
        return 1;
    }
    if (code < ThreeByteFirst) {
        text[0] = utf8_byte(TwoByteLead | (code >> 6U));
        text[1] = continuation(code, 0);
        return 2;
    }
    if (code < FirstSupplementary) {
        text[0] = utf8_byte(ThreeByteLead | (code >> 12U));
        text[1] = continuation(code, 6);
        text[2] = continuation(code, 0);
        return 3;
    }
    text[0] = utf8_byte(FourByteLead | (code >> 18U));
    text[1] = continuation(code, 12);
    text[2] = continuation(code, 6);
    text[3] = continuation(code, 0);
    return 4;
}

std::size_t Utf16Reader::convert(const unsigned char* bytes, std::size_t count, char* text)
{
    std::size_t written = 0;
    for (std::size_t at = 0; at < count; ++at) {
        if (!byte_held_) {
            held_byte_ = bytes[at];
            byte_held_ = true;
            continue;
        }
        byte_held_ = false;
        const unsigned first = held_byte_;
        const unsigned second = bytes[at];
        const unsigned unit = big_endian_ ? (first << ByteBits | second) : (second << ByteBits | first);
        if (held_surrogate_ != 0 && is_low_surrogate(unit)) {
            // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 is 0x1F600, written as F0 9F 98 80.
            const unsigned code = FirstSupplementary + ((held_surrogate_ - HighSurrogateFirst) << SurrogateBits) +
                                  (unit - LowSurrogateFirst);
            held_surrogate_ = 0;
            written += put_unit(code, text + written);
            continue;
        }
        // The held surrogate has no partner: it goes out first, to keep the text's order, and the
        // present unit is still handled below, where it may be a high surrogate that is held in
        // its turn.
        if (held_surrogate_ != 0) {
            written += put_unit(held_surrogate_, text + written);
            held_surrogate_ = 0;
        }
        if (is_high_surrogate(unit)) {
            held_surrogate_ = unit;
        } else {
            written += put_unit(unit, text + written);
        }
    }
    return written;
}

bool Utf16Reader::finish(char* text, std::size_t& written)
{
    // A held surrogate is written even when an odd byte left over makes the result false, so
    // written is set in either case.
    written = held_surrogate_ != 0 ? put_unit(held_surrogate_, text) : 0;
    held_surrogate_ = 0;
    return !byte_held_;
}

}  // namespace quorvel
