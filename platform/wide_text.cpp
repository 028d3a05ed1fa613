/*
 * Converts text between UTF-16 and UTF-8 in both directions, whole or piece by piece. The two
 * whole-text functions walk their input one code point at a time and share small helpers that
 * encode, decode and split code points. The stream takes single bytes instead, gathers a sequence
 * in its own pending bytes and decodes it only when its last byte has come. Surrogates without a
 * partner pass through both directions as three-byte forms. Whole text that is not UTF-8 is
 * refused, while the stream puts a replacement character and goes on.
 */
#include "platform/wide_text.h"

namespace quorvel::platform {

namespace {

constexpr char32_t LastOneByte = 0x7F;
constexpr char32_t LastTwoByte = 0x7FF;
constexpr char32_t LastThreeByte = 0xFFFF;
constexpr char32_t LastCodePoint = 0x10FFFF;
constexpr char32_t FirstHighSurrogate = 0xD800;
constexpr char32_t FirstLowSurrogate = 0xDC00;
constexpr char32_t LastLowSurrogate = 0xDFFF;
constexpr char32_t SurrogateBase = 0x10000;
constexpr unsigned SurrogateBits = 10;
constexpr char32_t SurrogatePayload = 0x3FF;

constexpr unsigned ContinuationBits = 6;
constexpr unsigned char ContinuationMark = 0x80;
constexpr unsigned char ContinuationMask = 0xC0;
constexpr unsigned char ContinuationPayload = 0x3F;
constexpr unsigned char TwoByteMark = 0xC0;
constexpr unsigned char ThreeByteMark = 0xE0;
constexpr unsigned char FourByteMark = 0xF0;
constexpr unsigned char TwoByteMask = 0xE0;
constexpr unsigned char ThreeByteMask = 0xF0;
constexpr unsigned char FourByteMask = 0xF8;
constexpr unsigned char TwoBytePayload = 0x1F;
constexpr unsigned char ThreeBytePayload = 0x0F;
constexpr unsigned char FourBytePayload = 0x07;
constexpr std::size_t LongestSequence = 4;
// What a console shows for bytes that are not UTF-8.
constexpr char16_t ReplacementCharacter = 0xFFFD;

bool is_high_surrogate(char32_t unit)
{
    return unit >= FirstHighSurrogate && unit < FirstLowSurrogate;
}

bool is_low_surrogate(char32_t unit)
{
    return unit >= FirstLowSurrogate && unit <= LastLowSurrogate;
}

// The code point at units[index], a surrogate pair taken together; sets used to
// the number of units it took.
char32_t code_point_at(const char16_t* units, std::size_t count, std::size_t index, std::size_t& used)
{
    const char32_t first = units[index];
    used = 1;
    // The bound is tested before the next unit is read, so a high surrogate at the very end stays
    // alone. D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600, both units used.
    if (is_high_surrogate(first) && index + 1 < count && is_low_surrogate(units[index + 1])) {
        used = 2;
        return SurrogateBase + ((first - FirstHighSurrogate) << SurrogateBits) +
               (static_cast<char32_t>(units[index + 1]) - FirstLowSurrogate);
    }
    return first;
}

char continuation(char32_t code_point, unsigned shift)
{
    return static_cast<char>(ContinuationMark | ((code_point >> shift) & ContinuationPayload));
}

// The UTF-8 bytes of one code point, or of one lone surrogate; their number.
std::size_t encode(char32_t code_point, char (&sequence)[LongestSequence])
{
    if (code_point <= LastOneByte) {
        sequence[0] = static_cast<char>(code_point);
        return 1;
    }
    if (code_point <= LastTwoByte) {
        sequence[0] = static_cast<char>(TwoByteMark | (code_point >> ContinuationBits));
        sequence[1] = continuation(code_point, 0);
        return 2;
    }
    // Surrogates fall in this range and are not turned away: D800 becomes ED A0 80, which decode
    // accepts again.
    if (code_point <= LastThreeByte) {
        sequence[0] = static_cast<char>(ThreeByteMark | (code_point >> (2 * ContinuationBits)));
        sequence[1] = continuation(code_point, ContinuationBits);
        sequence[2] = continuation(code_point, 0);
        return 3;
    }
    sequence[0] = static_cast<char>(FourByteMark | (code_point >> (3 * ContinuationBits)));
    sequence[1] = continuation(code_point, 2 * ContinuationBits);
    sequence[2] = continuation(code_point, ContinuationBits);
    sequence[3] = continuation(code_point, 0);
    return LongestSequence;
}

// The number of bytes of the sequence that the lead byte starts; 0 for a byte
// that starts none.
std::size_t sequence_length(unsigned char lead)
{
    // Judges the lead byte alone. C0 counts as starting two bytes and F7 as starting four, though
    // decode refuses whatever follows them; 80 to BF and F8 to FF give 0.
    if (lead <= LastOneByte) {
        return 1;
    }
    if ((lead & TwoByteMask) == TwoByteMark) {
        return 2;
    }
    if ((lead & ThreeByteMask) == ThreeByteMark) {
        return 3;
    }
    return (lead & FourByteMask) == FourByteMark ? LongestSequence : 0;
}

bool is_continuation(unsigned char byte)
{
    return (byte & ContinuationMask) == ContinuationMark;
}

// The UTF-16 units of one code point, or of one lone surrogate; their number.
std::size_t put_units(char32_t code_point, char16_t* units)
{
    if (code_point <= LastThreeByte) {
        units[0] = static_cast<char16_t>(code_point);
        return 1;
    }
    // Undoes the joining in code_point_at: 1F600 leaves F600, whose upper bits 3D give D83D and
    // whose lower ten bits 200 give DE00. Room for two units is the caller's duty.
    const char32_t offset = code_point - SurrogateBase;
    units[0] = static_cast<char16_t>(FirstHighSurrogate + (offset >> SurrogateBits));
    units[1] = static_cast<char16_t>(FirstLowSurrogate + (offset & SurrogatePayload));
    return 2;
}

// The code point whose UTF-8 sequence starts at text; sets length to its bytes.
// False for bytes that are not UTF-8: a stray continuation byte, a cut or
// over-long sequence, or a value beyond Unicode.
bool decode(const unsigned char* text, char32_t& code_point, std::size_t& length)
{
    const unsigned char lead = text[0];
    char32_t smallest = 0;
    if (lead <= LastOneByte) {
        code_point = lead;
        length = 1;
        return true;
    }
    if ((lead & TwoByteMask) == TwoByteMark) {
        code_point = lead & TwoBytePayload;
        length = 2;
        smallest = LastOneByte + 1;
    } else if ((lead & ThreeByteMask) == ThreeByteMark) {
        code_point = lead & ThreeBytePayload;
        length = 3;
        smallest = LastTwoByte + 1;
    } else if ((lead & FourByteMask) == FourByteMark) {
        code_point = lead & FourBytePayload;
        length = LongestSequence;
        smallest = LastThreeByte + 1;
    } else {
        return false;
    }
    // Stops at the first byte that is no continuation. A NUL is none, so a sequence cut by the end
    // of the text is refused without reading past that NUL.
    for (std::size_t index = 1; index < length; ++index) {
        if ((text[index] & ContinuationMask) != ContinuationMark) {
            return false;
        }
        code_point = (code_point << ContinuationBits) | (text[index] & ContinuationPayload);
    }
    // The lower bound refuses over-long forms: C0 80 yields 0, below the 80 that two bytes must at
    // least reach. Surrogate values are let through on purpose of the round trip. On false,
    // code_point and length mean nothing to the caller.
    return code_point >= smallest && code_point <= LastCodePoint;
}

}  // namespace

std::size_t utf8_from_utf16(const char16_t* units, std::size_t count, char* bytes, std::size_t capacity)
{
    std::size_t written = 0;
    std::size_t index = 0;
    while (index < count) {
        std::size_t used = 0;
        char sequence[LongestSequence] = {};
        const std::size_t length = encode(code_point_at(units, count, index, used), sequence);
        // Equality counts as not fitting, which keeps one byte for the NUL and written below
        // capacity, so the subtraction cannot wrap. Bytes already written then stay without a NUL.
        if (length >= capacity - written) {
            return capacity;
        }
        for (std::size_t byte = 0; byte < length; ++byte) {
            bytes[written++] = sequence[byte];
        }
        index += used;
    }
    // Reached with no room only when both count and capacity are 0, as the loop leaves room
    // otherwise.
    if (written >= capacity) {
        return capacity;
    }
    bytes[written] = '\0';
    return written;
}

std::size_t utf16_from_utf8(const char* text, char16_t* units, std::size_t capacity)
{
    // Empty text skips the loop and its check, so without this the closing NUL would land outside
    // the buffer.
    if (capacity == 0) {
        return capacity;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t written = 0;
    while (*bytes != '\0') {
        char32_t code_point = 0;
        std::size_t length = 0;
        if (!decode(bytes, code_point, length)) {
            return capacity;
        }
        const std::size_t needed = code_point > LastThreeByte ? 2 : 1;
        // One unit stays free for the NUL: a code point beyond FFFF needs a capacity of at least
        // 3.
        if (needed >= capacity - written) {
            return capacity;
        }
        written += put_units(code_point, units + written);
        bytes += length;
    }
    units[written] = u'\0';
    return written;
}

std::size_t Utf16Stream::convert(const unsigned char* bytes, std::size_t count, char16_t* units, std::size_t capacity,
                                 std::size_t& taken)
{
    std::size_t written = 0;
    taken = 0;
    // One byte yields two units at most, so this room is enough for each step. With a capacity
    // below LeastRoom nothing is taken, and a caller that loops until its bytes are used would
    // never end.
    while (taken < count && capacity - written >= LeastRoom) {
        written += take(bytes[taken++], units + written);
    }
    return written;
}

std::size_t Utf16Stream::take(unsigned char byte, char16_t* units)
{
    // A count of 0 means that no sequence is open; otherwise pending_[0] is its lead byte and
    // fixes its length, at most four, so pending_ cannot overflow.
    if (pending_count_ == 0) {
        return start_sequence(byte, units);
    }
    if (!is_continuation(byte)) {
        // The sequence was broken off: it shows as one character that is not
        // there, and the byte starts afresh.
        pending_count_ = 0;
        units[0] = ReplacementCharacter;
        return 1 + start_sequence(byte, units + 1);
    }
    pending_[pending_count_++] = byte;
    if (pending_count_ < sequence_length(pending_[0])) {
        return 0;
    }
    // Cleared before decoding, so that the next byte starts afresh whether or not this sequence is
    // valid. E2, 82 and AC give 0, 0 and then one unit, 20AC; C0 80 gives a single replacement
    // character for both bytes.
    pending_count_ = 0;
    char32_t code_point = 0;
    std::size_t length = 0;
    if (!decode(pending_.data(), code_point, length)) {
        units[0] = ReplacementCharacter;
        return 1;
    }
    return put_units(code_point, units);
}

std::size_t Utf16Stream::start_sequence(unsigned char lead, char16_t* units)
{
    // Entered only with pending_count_ at 0. Only a lead byte of a longer sequence opens one; the
    // other two cases leave the state as it is.
    const std::size_t length = sequence_length(lead);
    if (length == 1) {
        units[0] = lead;
        return 1;
    }
    if (length == 0) {
        units[0] = ReplacementCharacter;
        return 1;
    }
    pending_[0] = lead;
    pending_count_ = 1;
    return 0;
}

}  // namespace quorvel::platform
