// The chunk forms of the per-byte rules must agree with the plain forms on
// every length and at every position of a chunk, the storage's padding included.
#include "chunk/vector.h"
#include "input/line_end_scan.h"
#include "recode/recoder.h"
#include "support/bytes.h"

#include <array>
#include <gtest/gtest.h>
#include <random>

namespace quorvel::testing {
namespace {

struct Forms {
    const char* name;
    chunk::VectorForm form;
};

class VectorForms : public ::testing::TestWithParam<Forms> {
protected:
    void SetUp() override
    {
        if (!chunk::runs_vector_form(GetParam().form)) {
            GTEST_SKIP() << "this processor does not run the form";
        }
    }

    static bool in_alphabet(const LineText& line)
    {
        return in_uutool_alphabet_forms.in(GetParam().form)(line.data(), line.size());
    }
};

// Every count up to two words and a half, line ends at every place of a word
// and of a chunk, and line ends in the padding past the count that must not be
// taken for the block's.
TEST_P(VectorForms, MarksExactlyTheLineEnds)
{
    std::mt19937 generator(11);
    for (std::size_t count = 0; count <= 160; ++count) {
        std::array<unsigned char, 160 + chunk::ChunkSize> bytes{};
        for (unsigned char& byte : bytes) {
            const unsigned kind = generator() % 8;
            byte = kind == 0 ? '\r' : kind == 1 ? '\n' : static_cast<unsigned char>(generator() & 0xFF);
        }
        std::array<std::uint64_t, 3> words{};
        words.fill(0x5555555555555555U);
        mark_line_ends_forms.in(GetParam().form)(bytes.data(), count, words.data());
        for (std::size_t index = 0; index < count; ++index) {
            const bool marked = ((words[index / 64] >> (index % 64)) & 1U) != 0;
            ASSERT_EQ(marked, bytes[index] == '\r' || bytes[index] == '\n')
                << "count " << count << ", byte " << index << " is " << int{bytes[index]};
        }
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
        ASSERT_TRUE(in_alphabet(inside)) << "length " << length;
        for (std::size_t position = 0; position < length; ++position) {
            for (const unsigned char outside : Bytes{0, ':', '{', 0xFF}) {
                LineText spoiled = inside;
                spoiled.data()[position] = outside;
                ASSERT_FALSE(in_alphabet(spoiled)) << "length " << length << ", position " << position;
            }
        }
    }
}

TEST_P(VectorForms, AlphabetTestAcceptsExactlyItsRange)
{
    for (unsigned value = 0; value <= 0xFF; ++value) {
        const Bytes line(20, static_cast<unsigned char>(value));
        EXPECT_EQ(in_alphabet(line_of(line)), value >= ';' && value <= 'z') << "byte " << value;
    }
}

// The bytes after the line may be the next line, still to be read: they stay.
TEST_P(VectorForms, MapAgreesWithThePlainFormAndLeavesTheRestAlone)
{
    std::mt19937 generator(7);
    for (std::size_t length = 0; length <= MaxLineLength; ++length) {
        std::array<unsigned char, MaxLineLength + chunk::ChunkSize> storage{};
        for (unsigned char& byte : storage) {
            byte = static_cast<unsigned char>(generator() & 0xFF);
        }
        Bytes expected(storage.begin(), storage.end());
        for (std::size_t index = 0; index < length; ++index) {
            if (expected[index] > '`') {
                expected[index] = static_cast<unsigned char>(expected[index] - 64);
            }
        }
        map_to_standard_alphabet_forms.in(GetParam().form)(storage.data(), length);
        ASSERT_EQ(hex(Bytes(storage.begin(), storage.end())), hex(expected)) << "length " << length;
    }
}

// Both at once: a line in the alphabet is mapped and said to be, any other is
// left as it is, and nothing past the line changes.
TEST_P(VectorForms, RecodeMapsExactlyTheLinesInTheAlphabet)
{
    std::mt19937 generator(13);
    for (std::size_t length = 0; length <= MaxLineLength; ++length) {
        for (const bool spoil : {false, true}) {
            std::array<unsigned char, MaxLineLength + chunk::ChunkSize> storage{};
            for (unsigned char& byte : storage) {
                byte = static_cast<unsigned char>(generator() & 0xFF);
            }
            for (std::size_t index = 0; index < length; ++index) {
                storage[index] = static_cast<unsigned char>(';' + generator() % 64);
            }
            if (spoil && length > 0) {
                storage[generator() % length] = static_cast<unsigned char>(generator() % 2 == 0 ? ':' : '{');
            }
            Bytes expected(storage.begin(), storage.end());
            for (std::size_t index = 0; index < length && !spoil; ++index) {
                if (expected[index] > '`') {
                    expected[index] = static_cast<unsigned char>(expected[index] - 64);
                }
            }
            const bool in_alphabet = !spoil || length == 0;
            ASSERT_EQ(recode_if_in_alphabet_forms.in(GetParam().form)(storage.data(), length), in_alphabet)
                << "length " << length;
            ASSERT_EQ(hex(Bytes(storage.begin(), storage.end())), hex(expected)) << "length " << length;
        }
    }
}

const Forms AllForms[] = {
    {"Chunk32", chunk::VectorForm::Chunk32},
    {"Chunk16", chunk::VectorForm::Chunk16},
    {"Portable", chunk::VectorForm::Plain},
};

INSTANTIATE_TEST_SUITE_P(Forms, VectorForms, ::testing::ValuesIn(AllForms), CaseName());

}  // namespace
}  // namespace quorvel::testing
