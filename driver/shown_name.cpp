#include "driver/shown_name.h"

#include <array>

namespace quorvel {

namespace {

// A byte that continues a character of UTF-8.
constexpr unsigned char ContinuationMask = 0xC0;
constexpr unsigned char ContinuationBits = 0x80;
constexpr unsigned char FirstPrintable = 0x20;
constexpr unsigned char Delete = 0x7F;
constexpr unsigned OctalDigitBits = 3;
constexpr unsigned OctalDigitMask = 7;
constexpr unsigned HexDigitBits = 4;
constexpr unsigned HexDigitMask = 0xF;
constexpr std::string_view HexDigits = "0123456789abcdef";

bool continues_character(unsigned char byte)
{
    return (byte & ContinuationMask) == ContinuationBits;
}

// The lead bytes of UTF-8 and the range of the byte after each, which keeps
// out overlong forms, surrogates and code points past U+10FFFF.
struct LeadRange {
    std::size_t length;
    unsigned char first_lead;
    unsigned char last_lead;
    unsigned char second_low;
    unsigned char second_high;
};
constexpr LeadRange LeadRanges[] = {
    {2, 0xC2, 0xDF, 0x80, 0xBF}, {3, 0xE0, 0xE0, 0xA0, 0xBF}, {3, 0xE1, 0xEC, 0x80, 0xBF}, {3, 0xED, 0xED, 0x80, 0x9F},
    {3, 0xEE, 0xEF, 0x80, 0xBF}, {4, 0xF0, 0xF0, 0x90, 0xBF}, {4, 0xF1, 0xF3, 0x80, 0xBF}, {4, 0xF4, 0xF4, 0x80, 0x8F},
};

// The length of the character of valid UTF-8 that starts text; 0 when its
// first byte starts none.
std::size_t utf8_character_length(const unsigned char* text, std::size_t size)
{
    if (text[0] < ContinuationBits) {
        return 1;
    }
    for (const LeadRange& range : LeadRanges) {
        if (text[0] < range.first_lead || text[0] > range.last_lead) {
            continue;
        }
        if (size < range.length || text[1] < range.second_low || text[1] > range.second_high) {
            return 0;
        }
        for (std::size_t at = 2; at < range.length; ++at) {
            if (!continues_character(text[at])) {
                return 0;
            }
        }
        return range.length;
    }
    return 0;
}

// "\033" for a control byte, "\x80" for one that is no part of UTF-8.
std::array<char, EscapeSize> escape_of(unsigned char byte)
{
    if (byte < FirstPrintable || byte == Delete) {
        return {'\\', static_cast<char>('0' + (byte >> (2 * OctalDigitBits))),
                static_cast<char>('0' + ((byte >> OctalDigitBits) & OctalDigitMask)),
                static_cast<char>('0' + (byte & OctalDigitMask))};
    }
    return {'\\', 'x', HexDigits[byte >> HexDigitBits], HexDigits[byte & HexDigitMask]};
}

}  // namespace

ShownCharacter shown_character(std::string_view name, std::size_t at)
{
    const auto* const bytes = reinterpret_cast<const unsigned char*>(name.data()) + at;
    const std::size_t length = utf8_character_length(bytes, name.size() - at);
    if (length == 0 || bytes[0] < FirstPrintable || bytes[0] == Delete) {
        return {1, EscapeSize, true};
    }
    return {length, length, false};
}

// Every name shown goes through here, so that a line's room and the bytes
// put are counted by the one rule.
std::size_t put_shown_name(std::string_view name, std::size_t room, ShownText& to)
{
    std::size_t shown = 0;
    for (std::size_t at = 0; at < name.size();) {
        const ShownCharacter character = shown_character(name, at);
        if (shown + character.shown > room) {
            break;
        }
        if (character.escaped) {
            const std::array<char, EscapeSize> escape = escape_of(static_cast<unsigned char>(name[at]));
            to.put({escape.data(), escape.size()});
        } else {
            to.put({name.data() + at, character.length});
        }
        shown += character.shown;
        at += character.length;
    }
    return shown;
}

std::size_t shown_size(std::string_view name)
{
    // Shown nowhere: only the count is wanted.
    class Nowhere final : public ShownText {
    public:
        void put(std::string_view /*text*/) override {}
    };
    Nowhere nowhere;
    return put_shown_name(name, AnyRoom, nowhere);
}

}  // namespace quorvel
