#pragma once

// Chunks of 16 and 32 bytes worked on at once, with the few operations the
// reader and the recoder need, and which of them this processor runs.  The
// spelling of each processor's instructions lives here and nowhere else: SSE2
// for Chunk16 and AVX2 for Chunk32 on x86; NEON on 64-bit ARM, one register
// for Chunk16 and two for Chunk32; plain loops over bytes elsewhere, which
// give the same results.
//
// Code that works on chunks is written once, as a template over the chunk type
// marked QUORVEL_CHUNK_ALGORITHM, and instantiated in one function per chunk
// type.  A function that works on Chunk32 is marked QUORVEL_CHUNK32_CODE: only
// it is compiled for AVX2, so the program still starts on a processor without
// it, and is only called after fastest_vector_form() has said so.

#include "chunk/chunk_size.h"

#include <cstddef>
#include <cstdint>

// QUORVEL_PLAIN_CHUNKS gives the plain spelling on any processor, so that a
// build on x86 can test what other processors run.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__) &&                            \
    !defined(QUORVEL_PLAIN_CHUNKS)
#define QUORVEL_X86_CHUNKS 1
#include <immintrin.h>
#elif defined(__GNUC__) && defined(__aarch64__) && defined(__ARM_NEON) && !defined(__AARCH64EB__) &&                   \
    !defined(QUORVEL_PLAIN_CHUNKS)
// Every 64-bit ARM processor has NEON: nothing to ask at run time.  The top
// bits are gathered in little-endian lanes: a big-endian system takes the
// plain form.
#define QUORVEL_NEON_CHUNKS 1
#include <arm_neon.h>
#endif

#if defined(QUORVEL_X86_CHUNKS)
// Inlined into the function that instantiates it, whatever the optimisation,
// so that its chunk operations are compiled for that function's processor and
// no chunk is handed between functions compiled for different ones.
#define QUORVEL_CHUNK_ALGORITHM __attribute__((always_inline)) inline
#define QUORVEL_CHUNK32_CODE __attribute__((target("avx2")))
#elif defined(__GNUC__)
#define QUORVEL_CHUNK_ALGORITHM __attribute__((always_inline)) inline
#define QUORVEL_CHUNK32_CODE
#else
#define QUORVEL_CHUNK_ALGORITHM inline
#define QUORVEL_CHUNK32_CODE
#endif

namespace quorvel::chunk {

// The forms of the chunk code, fastest last.
enum class VectorForm { Plain, Chunk16, Chunk32 };

namespace vector_detail {

// The same operations over plain bytes, for processors without a spelling here.
template <std::size_t N>
struct PlainChunk {
    static constexpr std::size_t Size = N;
    static constexpr std::uint32_t AllTopBits = static_cast<std::uint32_t>((std::uint64_t{1} << N) - 1);
    unsigned char bytes[N];

    static PlainChunk load(const unsigned char* from)
    {
        PlainChunk chunk{};
        for (std::size_t index = 0; index < N; ++index) {
            chunk.bytes[index] = from[index];
        }
        return chunk;
    }
    static PlainChunk all(unsigned char byte)
    {
        PlainChunk chunk{};
        for (unsigned char& each : chunk.bytes) {
            each = byte;
        }
        return chunk;
    }
    void store(unsigned char* to) const
    {
        for (std::size_t index = 0; index < N; ++index) {
            to[index] = bytes[index];
        }
    }
    template <class Operation>
    PlainChunk each_with(PlainChunk other, Operation operation) const
    {
        PlainChunk result{};
        for (std::size_t index = 0; index < N; ++index) {
            result.bytes[index] = static_cast<unsigned char>(operation(bytes[index], other.bytes[index]));
        }
        return result;
    }
    PlainChunk equal(PlainChunk other) const
    {
        return each_with(other, [](unsigned a, unsigned b) { return a == b ? 0xFFU : 0U; });
    }
    PlainChunk max(PlainChunk other) const
    {
        return each_with(other, [](unsigned a, unsigned b) { return a > b ? a : b; });
    }
    PlainChunk greater(PlainChunk other) const
    {
        return each_with(other, [](unsigned a, unsigned b) { return as_signed(a) > as_signed(b) ? 0xFFU : 0U; });
    }
    PlainChunk operator+(PlainChunk other) const
    {
        return each_with(other, [](unsigned a, unsigned b) { return a + b; });
    }
    PlainChunk operator|(PlainChunk other) const
    {
        return each_with(other, [](unsigned a, unsigned b) { return a | b; });
    }
    PlainChunk operator&(PlainChunk other) const
    {
        return each_with(other, [](unsigned a, unsigned b) { return a & b; });
    }
    PlainChunk operator-(PlainChunk other) const
    {
        return each_with(other, [](unsigned a, unsigned b) { return a - b; });
    }
    static int as_signed(unsigned byte)
    {
        return byte >= SignBit ? static_cast<int>(byte) - ByteValues : static_cast<int>(byte);
    }
    static constexpr unsigned SignBit = 0x80;
    static constexpr int ByteValues = 0x100;

    std::uint32_t top_bits() const
    {
        std::uint32_t bits = 0;
        for (std::size_t index = 0; index < N; ++index) {
            bits |= static_cast<std::uint32_t>(bytes[index] >> 7U) << index;
        }
        return bits;
    }
    PlainChunk packed_sextets() const
    {
        PlainChunk packed{};
        for (std::size_t group = 0; group < N / SextetsPerGroup; ++group) {
            const unsigned char* from = bytes + group * SextetsPerGroup;
            unsigned char* to = packed.bytes + group * BytesPerGroup;
            to[0] = static_cast<unsigned char>(from[0] << 2U | from[1] >> 4U);
            to[1] = static_cast<unsigned char>(from[1] << 4U | from[2] >> 2U);
            to[2] = static_cast<unsigned char>(from[2] << 6U | from[3]);
        }
        return packed;
    }
    static constexpr std::size_t SextetsPerGroup = 4;
    static constexpr std::size_t BytesPerGroup = 3;
};

}  // namespace vector_detail

// The interface both chunk types offer:
//   Size                      bytes in a chunk
//   AllTopBits                top_bits() of a chunk whose top bits are all set
//   load(from), store(to)     any alignment
//   all(byte)                 every byte the same
//   equal(other)              0xFF where the bytes are equal, 0 where not
//   max(other)                the larger of each pair, as unsigned bytes
//   greater(other)            0xFF where the byte is greater, as signed bytes, 0 where not
//   |, &, +, -                bytewise; + and - wrap around
//   top_bits()                the top bit of each byte, the first byte's lowest
//   packed_sextets()          each group of four bytes, of six bits each (the
//                             top two clear), as three bytes, the first bits
//                             first: the groups' bytes in order from the
//                             start, the last quarter meaning nothing

#if defined(QUORVEL_X86_CHUNKS)

class Chunk16 {
public:
    static constexpr std::size_t Size = 16;
    static constexpr std::uint32_t AllTopBits = 0xFFFF;

    static Chunk16 load(const unsigned char* from)
    {
        return Chunk16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    }
    static Chunk16 all(unsigned char byte) { return Chunk16(_mm_set1_epi8(static_cast<char>(byte))); }
    void store(unsigned char* to) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), value_); }

    [[nodiscard]] Chunk16 equal(Chunk16 other) const { return Chunk16(_mm_cmpeq_epi8(value_, other.value_)); }
    [[nodiscard]] Chunk16 max(Chunk16 other) const { return Chunk16(_mm_max_epu8(value_, other.value_)); }
    [[nodiscard]] Chunk16 greater(Chunk16 other) const { return Chunk16(_mm_cmpgt_epi8(value_, other.value_)); }
    Chunk16 operator+(Chunk16 other) const { return Chunk16(_mm_add_epi8(value_, other.value_)); }
    Chunk16 operator|(Chunk16 other) const { return Chunk16(_mm_or_si128(value_, other.value_)); }
    Chunk16 operator&(Chunk16 other) const { return Chunk16(_mm_and_si128(value_, other.value_)); }
    Chunk16 operator-(Chunk16 other) const { return Chunk16(_mm_sub_epi8(value_, other.value_)); }
    [[nodiscard]] std::uint32_t top_bits() const { return static_cast<std::uint32_t>(_mm_movemask_epi8(value_)); }
    // SSE2 moves no byte across its lane: each group's 24 bits are made in its
    // 32-bit lane, and the lanes' bytes put in place one by one.
    [[nodiscard]] Chunk16 packed_sextets() const
    {
        const __m128i pairs = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(value_, _mm_set1_epi16(LowByte)), SextetBits),
                                           _mm_srli_epi16(value_, ByteBits));
        const __m128i groups =
            _mm_or_si128(_mm_slli_epi32(_mm_and_si128(pairs, _mm_set1_epi32(LowPair)), 2 * SextetBits),
                         _mm_srli_epi32(pairs, 2 * ByteBits));
        alignas(Size) std::uint32_t lanes[Lanes];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), groups);
        alignas(Size) unsigned char packed[Size] = {};
        for (std::size_t lane = 0; lane < Lanes; ++lane) {
            packed[3 * lane] = static_cast<unsigned char>(lanes[lane] >> (2 * ByteBits));
            packed[3 * lane + 1] = static_cast<unsigned char>(lanes[lane] >> ByteBits);
            packed[3 * lane + 2] = static_cast<unsigned char>(lanes[lane]);
        }
        return load(packed);
    }

private:
    static constexpr short LowByte = 0x00FF;
    static constexpr int LowPair = 0xFFFF;
    static constexpr int SextetBits = 6;
    static constexpr int ByteBits = 8;
    static constexpr std::size_t Lanes = 4;
    explicit Chunk16(__m128i value) : value_(value) {}
    __m128i value_;
};

// Every operation is compiled for AVX2 and used only from functions that are.
class Chunk32 {
public:
    static constexpr std::size_t Size = 32;
    static constexpr std::uint32_t AllTopBits = 0xFFFFFFFF;

    QUORVEL_CHUNK32_CODE static Chunk32 load(const unsigned char* from)
    {
        return Chunk32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
    }
    QUORVEL_CHUNK32_CODE static Chunk32 all(unsigned char byte)
    {
        return Chunk32(_mm256_set1_epi8(static_cast<char>(byte)));
    }
    QUORVEL_CHUNK32_CODE void store(unsigned char* to) const
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), value_);
    }

    [[nodiscard]] QUORVEL_CHUNK32_CODE Chunk32 equal(Chunk32 other) const
    {
        return Chunk32(_mm256_cmpeq_epi8(value_, other.value_));
    }
    [[nodiscard]] QUORVEL_CHUNK32_CODE Chunk32 max(Chunk32 other) const
    {
        return Chunk32(_mm256_max_epu8(value_, other.value_));
    }
    [[nodiscard]] QUORVEL_CHUNK32_CODE Chunk32 greater(Chunk32 other) const
    {
        return Chunk32(_mm256_cmpgt_epi8(value_, other.value_));
    }
    QUORVEL_CHUNK32_CODE Chunk32 operator+(Chunk32 other) const
    {
        return Chunk32(_mm256_add_epi8(value_, other.value_));
    }
    QUORVEL_CHUNK32_CODE Chunk32 operator|(Chunk32 other) const
    {
        return Chunk32(_mm256_or_si256(value_, other.value_));
    }
    QUORVEL_CHUNK32_CODE Chunk32 operator&(Chunk32 other) const
    {
        return Chunk32(_mm256_and_si256(value_, other.value_));
    }
    QUORVEL_CHUNK32_CODE Chunk32 operator-(Chunk32 other) const
    {
        return Chunk32(_mm256_sub_epi8(value_, other.value_));
    }
    [[nodiscard]] QUORVEL_CHUNK32_CODE std::uint32_t top_bits() const
    {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(value_));
    }
    // Pairs and then groups multiplied together, each group's three bytes
    // taken out of its 32-bit lane in order, and the two halves' twelve bytes
    // joined.
    [[nodiscard]] QUORVEL_CHUNK32_CODE Chunk32 packed_sextets() const
    {
        const __m256i pairs = _mm256_maddubs_epi16(value_, _mm256_set1_epi32(PairFactors));
        const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(GroupFactors));
        const __m256i in_lanes =
            _mm256_shuffle_epi8(groups, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1,
                                                         0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
        return Chunk32(_mm256_permutevar8x32_epi32(in_lanes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7)));
    }

private:
    // The first of each pair of bytes times 64 plus the second; the first of
    // each pair of those times 4,096 plus the second.
    static constexpr int PairFactors = 0x01400140;
    static constexpr int GroupFactors = 0x00011000;
    QUORVEL_CHUNK32_CODE explicit Chunk32(__m256i value) : value_(value) {}
    __m256i value_;
};

[[nodiscard]] inline VectorForm fastest_vector_form()
{
    // The C run time has asked the processor, and the system, before main.
    return __builtin_cpu_supports("avx2") ? VectorForm::Chunk32 : VectorForm::Chunk16;
}

// Whether this processor runs the form at all; the tests run every form it does.
[[nodiscard]] inline bool runs_vector_form(VectorForm form)
{
    return form != VectorForm::Chunk32 || fastest_vector_form() == VectorForm::Chunk32;
}

#elif defined(QUORVEL_NEON_CHUNKS)

namespace vector_detail {

// NEON has no instruction that gathers the top bits of a register's bytes:
// each byte is made all ones or all zeros by its top bit, kept as the bit of
// its place in its half (1, 2, 4 .. 128), and neighbours are added pairwise
// until each half's eight bits are one byte.
alignas(16) inline constexpr unsigned char PlaceBits[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
constexpr int TopBit = 7;

inline uint8x16_t place_bits_of_top_bits(uint8x16_t value)
{
    const uint8x16_t whole = vreinterpretq_u8_s8(vshrq_n_s8(vreinterpretq_s8_u8(value), TopBit));
    return vandq_u8(whole, vld1q_u8(PlaceBits));
}

inline uint8x16_t signed_greater(uint8x16_t value, uint8x16_t other)
{
    return vcgtq_s8(vreinterpretq_s8_u8(value), vreinterpretq_s8_u8(other));
}

// Each group's 24 bits in its 32-bit lane, the first bits highest.
inline uint8x16_t sextet_groups(uint8x16_t value)
{
    constexpr int SextetBits = 6;
    constexpr int ByteBits = 8;
    const uint16x8_t halves = vreinterpretq_u16_u8(value);
    const uint16x8_t pairs =
        vorrq_u16(vshlq_n_u16(vandq_u16(halves, vdupq_n_u16(0x00FF)), SextetBits), vshrq_n_u16(halves, ByteBits));
    const uint32x4_t quads = vreinterpretq_u32_u16(pairs);
    return vreinterpretq_u8_u32(vorrq_u32(vshlq_n_u32(vandq_u32(quads, vdupq_n_u32(0xFFFF)), 2 * SextetBits),
                                          vshrq_n_u32(quads, 2 * ByteBits)));
}

// Where each packed byte is among the lanes of one or two registers of groups.
alignas(16) inline constexpr unsigned char PackedFromOne[16] = {2, 1,  0,  6,  5,   4,   10,  9,
                                                                8, 14, 13, 12, 255, 255, 255, 255};
alignas(16) inline constexpr unsigned char PackedFromTwoLow[16] = {2, 1,  0,  6,  5,  4,  10, 9,
                                                                   8, 14, 13, 12, 18, 17, 16, 22};
alignas(16) inline constexpr unsigned char PackedFromTwoHigh[16] = {21,  20,  26,  25,  24,  30,  29,  28,
                                                                    255, 255, 255, 255, 255, 255, 255, 255};

}  // namespace vector_detail

class Chunk16 {
public:
    static constexpr std::size_t Size = 16;
    static constexpr std::uint32_t AllTopBits = 0xFFFF;

    static Chunk16 load(const unsigned char* from) { return Chunk16(vld1q_u8(from)); }
    static Chunk16 all(unsigned char byte) { return Chunk16(vdupq_n_u8(byte)); }
    void store(unsigned char* to) const { vst1q_u8(to, value_); }

    [[nodiscard]] Chunk16 equal(Chunk16 other) const { return Chunk16(vceqq_u8(value_, other.value_)); }
    [[nodiscard]] Chunk16 max(Chunk16 other) const { return Chunk16(vmaxq_u8(value_, other.value_)); }
    [[nodiscard]] Chunk16 greater(Chunk16 other) const
    {
        return Chunk16(vector_detail::signed_greater(value_, other.value_));
    }
    Chunk16 operator+(Chunk16 other) const { return Chunk16(vaddq_u8(value_, other.value_)); }
    Chunk16 operator|(Chunk16 other) const { return Chunk16(vorrq_u8(value_, other.value_)); }
    Chunk16 operator&(Chunk16 other) const { return Chunk16(vandq_u8(value_, other.value_)); }
    Chunk16 operator-(Chunk16 other) const { return Chunk16(vsubq_u8(value_, other.value_)); }
    [[nodiscard]] std::uint32_t top_bits() const
    {
        const uint8x16_t bits = vector_detail::place_bits_of_top_bits(value_);
        const uint8x16_t pairs = vpaddq_u8(bits, bits);
        const uint8x16_t fours = vpaddq_u8(pairs, pairs);
        return vgetq_lane_u16(vreinterpretq_u16_u8(vpaddq_u8(fours, fours)), 0);
    }
    [[nodiscard]] Chunk16 packed_sextets() const
    {
        return Chunk16(vqtbl1q_u8(vector_detail::sextet_groups(value_), vld1q_u8(vector_detail::PackedFromOne)));
    }

private:
    explicit Chunk16(uint8x16_t value) : value_(value) {}
    uint8x16_t value_;
};

// Two registers, the first 16 bytes in low_; one instruction each for most
// operations, and the top bits of both gathered at once.
class Chunk32 {
public:
    static constexpr std::size_t Size = 32;
    static constexpr std::uint32_t AllTopBits = 0xFFFFFFFF;

    static Chunk32 load(const unsigned char* from) { return Chunk32(vld1q_u8(from), vld1q_u8(from + Half)); }
    static Chunk32 all(unsigned char byte) { return Chunk32(vdupq_n_u8(byte), vdupq_n_u8(byte)); }
    void store(unsigned char* to) const
    {
        vst1q_u8(to, low_);
        vst1q_u8(to + Half, high_);
    }

    [[nodiscard]] Chunk32 equal(Chunk32 other) const
    {
        return Chunk32(vceqq_u8(low_, other.low_), vceqq_u8(high_, other.high_));
    }
    [[nodiscard]] Chunk32 max(Chunk32 other) const
    {
        return Chunk32(vmaxq_u8(low_, other.low_), vmaxq_u8(high_, other.high_));
    }
    [[nodiscard]] Chunk32 greater(Chunk32 other) const
    {
        return Chunk32(vector_detail::signed_greater(low_, other.low_),
                       vector_detail::signed_greater(high_, other.high_));
    }
    Chunk32 operator+(Chunk32 other) const { return Chunk32(vaddq_u8(low_, other.low_), vaddq_u8(high_, other.high_)); }
    Chunk32 operator|(Chunk32 other) const { return Chunk32(vorrq_u8(low_, other.low_), vorrq_u8(high_, other.high_)); }
    Chunk32 operator&(Chunk32 other) const { return Chunk32(vandq_u8(low_, other.low_), vandq_u8(high_, other.high_)); }
    Chunk32 operator-(Chunk32 other) const { return Chunk32(vsubq_u8(low_, other.low_), vsubq_u8(high_, other.high_)); }
    [[nodiscard]] std::uint32_t top_bits() const
    {
        // The first sum takes its low half from low_ and its high half from high_.
        const uint8x16_t pairs =
            vpaddq_u8(vector_detail::place_bits_of_top_bits(low_), vector_detail::place_bits_of_top_bits(high_));
        const uint8x16_t fours = vpaddq_u8(pairs, pairs);
        return vgetq_lane_u32(vreinterpretq_u32_u8(vpaddq_u8(fours, fours)), 0);
    }
    [[nodiscard]] Chunk32 packed_sextets() const
    {
        const uint8x16x2_t groups = {{vector_detail::sextet_groups(low_), vector_detail::sextet_groups(high_)}};
        return Chunk32(vqtbl2q_u8(groups, vld1q_u8(vector_detail::PackedFromTwoLow)),
                       vqtbl2q_u8(groups, vld1q_u8(vector_detail::PackedFromTwoHigh)));
    }

private:
    static constexpr std::size_t Half = 16;
    Chunk32(uint8x16_t low, uint8x16_t high) : low_(low), high_(high) {}
    uint8x16_t low_;
    uint8x16_t high_;
};

// Two registers a chunk pay: fewer turns of each loop, a full data line in two
// chunks with no loop, and the top bits of both gathered together (under qemu
// the whole program took 0.6 times as long as with one register a chunk).
[[nodiscard]] inline VectorForm fastest_vector_form()
{
    return VectorForm::Chunk32;
}

[[nodiscard]] inline bool runs_vector_form(VectorForm /*form*/)
{
    return true;
}

#else

using Chunk16 = vector_detail::PlainChunk<16>;
using Chunk32 = vector_detail::PlainChunk<32>;

[[nodiscard]] inline VectorForm fastest_vector_form()
{
    return VectorForm::Plain;
}

// The plain chunks run everywhere, only more slowly than the plain form.
[[nodiscard]] inline bool runs_vector_form(VectorForm /*form*/)
{
    return true;
}

#endif

// One operation in each form of the chunk code, and the choice among them,
// made in one place for every operation.
template <class Function>
struct FormTable {
    Function plain;
    Function chunk16;
    Function chunk32;

    [[nodiscard]] Function in(VectorForm form) const
    {
        switch (form) {
        case VectorForm::Chunk32:
            return chunk32;
        case VectorForm::Chunk16:
            return chunk16;
        case VectorForm::Plain:
            break;
        }
        return plain;
    }

    [[nodiscard]] Function fastest() const { return in(fastest_vector_form()); }
};

static_assert(Chunk32::Size == ChunkSize && Chunk16::Size < ChunkSize, "storage is padded for the largest chunk");

// The index of the lowest set bit; bits must not be 0.
[[nodiscard]] inline unsigned lowest_set_bit(std::uint64_t bits)
{
#if defined(__GNUC__)
    return static_cast<unsigned>(__builtin_ctzll(bits));
#else
    unsigned index = 0;
    while ((bits & 1U) == 0) {
        bits >>= 1U;
        ++index;
    }
    return index;
#endif
}

}  // namespace quorvel::chunk
