/*
 * Turns a block into a bit map of its CRs and LFs, one 64-bit word for every 64 bytes.
 * mark_line_ends calls the fastest form in the table; the portable form tests byte after byte,
 * while the two chunk forms share one template that compares a whole chunk at once and joins the
 * results into words. A count of 0 writes no word.
 */
#include "input/line_end_scan.h"

#include "chunk/vector.h"

namespace quorvel {

namespace {

// The bits of the length bytes from, at most a word's worth: as many chunks as
// cover them.
template <class Chunk>
QUORVEL_CHUNK_ALGORITHM std::uint64_t line_end_bits(const unsigned char* from, std::size_t length)
{
    const Chunk carriage_return = Chunk::all(CarriageReturn);
    const Chunk line_feed = Chunk::all(LineFeed);
    std::uint64_t bits = 0;
    // A rest of 20 bytes takes two chunks of 16, so bytes 20 to 31 are loaded and marked as well.
    for (std::size_t part = 0; part < length; part += Chunk::Size) {
        const Chunk chunk = Chunk::load(from + part);
        // With chunks of 16, a line feed at byte 19 is bit 3 of the second chunk, moved up by 16
        // to bit 19.
        bits |= std::uint64_t{(chunk.equal(carriage_return) | chunk.equal(line_feed)).top_bits()} << part;
    }
    return bits;
}

template <class Chunk>
QUORVEL_CHUNK_ALGORITHM void mark_in_chunks(const unsigned char* bytes, std::size_t count, std::uint64_t* words)
{
    static_assert(Chunk::Size <= chunk::ChunkSize && BitsPerWord % Chunk::Size == 0);
    const std::size_t whole_words = count / BitsPerWord;
    for (std::size_t word = 0; word < whole_words; ++word) {
        words[word] = line_end_bits<Chunk>(bytes + word * BitsPerWord, BitsPerWord);
    }
    const std::size_t rest = count % BitsPerWord;
    if (rest > 0) {
        words[whole_words] = line_end_bits<Chunk>(bytes + whole_words * BitsPerWord, rest);
    }
}

void mark_line_ends_portable(const unsigned char* bytes, std::size_t count, std::uint64_t* words)
{
    // The loop below only sets bits, so marks left in the words from before must go first; 100
    // bytes clear two words.
    for (std::size_t word = 0; word * BitsPerWord < count; ++word) {
        words[word] = 0;
    }
    for (std::size_t index = 0; index < count; ++index) {
        if (is_line_end(bytes[index])) {
            words[index / BitsPerWord] |= std::uint64_t{1} << (index % BitsPerWord);
        }
    }
}

void mark_line_ends_chunk16(const unsigned char* bytes, std::size_t count, std::uint64_t* words)
{
    mark_in_chunks<chunk::Chunk16>(bytes, count, words);
}

QUORVEL_CHUNK32_CODE void mark_line_ends_chunk32(const unsigned char* bytes, std::size_t count, std::uint64_t* words)
{
    mark_in_chunks<chunk::Chunk32>(bytes, count, words);
}

}  // namespace

const chunk::FormTable<MarkLineEnds> mark_line_ends_forms = {mark_line_ends_portable, mark_line_ends_chunk16,
                                                             mark_line_ends_chunk32};

void mark_line_ends(const unsigned char* bytes, std::size_t count, std::uint64_t* words)
{
    mark_line_ends_forms.fastest()(bytes, count, words);
}

}  // namespace quorvel
