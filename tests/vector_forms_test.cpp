// The vector forms of the per-byte rules must agree with the plain forms on
// every length and at every position of a chunk, the storage's padding included.
#include "input/line_end_scan.h"
#include "recode/recoder.h"
#include "support/bytes.h"

#include <array>
#include <gtest/gtest.h>
#include <random>

namespace quorvel::testing {
namespace {

using ScanForm = std::size_t (*)(const unsigned char*, std::size_t);
using TestForm = bool (*)(const LineText&);
using MapForm = void (*)(LineText&);

struct Forms {
    const char* name;
    ScanForm scan;
    TestForm in_alphabet;
    MapForm map;
};

void PrintTo(const Forms& forms, std::ostream* out)
{
    *out << forms.name;
}

class VectorForms : public ::testing::TestWithParam<Forms> {};

TEST_P(VectorForms, ScanStopsAtFirstLineEndOrLimit)
{
    // Padding after the bytes, as the reader's buffer has.
    std::array<unsigned char, 64 + ChunkSize> bytes{};
    for (std::size_t limit = 0; limit <= 64; ++limit) {
        for (std::size_t end = 0; end < 64; ++end) {
            for (const unsigned char line_end : Bytes{'\r', '\n'}) {
                bytes.fill('x');
                bytes[end] = line_end;
                const std::size_t expected = std::min(end, limit);
                ASSERT_EQ(GetParam().scan(bytes.data(), limit), expected)
                    << "limit " << limit << ", line end at " << end;
            }
        }
        bytes.fill('x');
        // Line ends past the limit, in the padding too, must not be seen.
        bytes[limit] = '\r';
        ASSERT_EQ(GetParam().scan(bytes.data(), limit), limit);
    }
}

TEST_P(VectorForms, AlphabetTestSeesEveryByteOfTheLineAndNoOther)
{
    for (std::size_t length = 0; length <= MaxLineLength; ++length) {
        LineText line;
        line.assign(repeated('a', MaxLineLength).data(), MaxLineLength);
        line.data()[length] = ' ';  // outside the alphabet, just past the line
        LineText inside;
        inside.assign(line.data(), length);
        inside.data()[length] = ' ';
        ASSERT_TRUE(GetParam().in_alphabet(inside)) << "length " << length;
        for (std::size_t position = 0; position < length; ++position) {
            for (const unsigned char outside : Bytes{0, ':', '{', 0xFF}) {
                LineText spoiled = inside;
                spoiled.data()[position] = outside;
                ASSERT_FALSE(GetParam().in_alphabet(spoiled)) << "length " << length << ", position " << position;
            }
        }
    }
}

TEST_P(VectorForms, AlphabetTestAcceptsExactlyItsRange)
{
    for (unsigned value = 0; value <= 0xFF; ++value) {
        const Bytes line(20, static_cast<unsigned char>(value));
        EXPECT_EQ(GetParam().in_alphabet(line_of(line)), value >= ';' && value <= 'z') << "byte " << value;
    }
}

TEST_P(VectorForms, MapAgreesWithThePlainForm)
{
    std::mt19937 generator(7);
    for (std::size_t length = 0; length <= MaxLineLength; ++length) {
        Bytes bytes(length);
        for (unsigned char& byte : bytes) {
            byte = static_cast<unsigned char>(generator() & 0xFF);
        }
        Bytes expected = bytes;
        for (unsigned char& byte : expected) {
            if (byte > '`') {
                byte = static_cast<unsigned char>(byte - 64);
            }
        }
        LineText line = line_of(bytes);
        GetParam().map(line);
        ASSERT_EQ(hex(bytes_of(line)), hex(expected)) << "length " << length;
    }
}

const Forms AllForms[] = {
#if defined(__SSE2__)
    {"Sse2", run_without_line_end_sse2, in_uutool_alphabet_sse2, map_to_standard_alphabet_sse2},
#endif
    {"Portable", run_without_line_end_portable, in_uutool_alphabet_portable, map_to_standard_alphabet_portable},
};

INSTANTIATE_TEST_SUITE_P(Forms, VectorForms, ::testing::ValuesIn(AllForms), CaseName());

}  // namespace
}  // namespace quorvel::testing
