// The x86-64 implementations. Every window is compared whole, in all lanes at once: three
// overlapping loads at offsets 0, 1 and 2 hold each window's first, second and third byte, and
// a lane where all three are the signature's is a match. Comparing all three bytes keeps the
// pace the same on any content, where a search keyed on one byte slows to a crawl on data made
// of it. Windows too close to the end for a whole vector go to the scalar search, so nothing
// past data + size is ever read.

#include "SignatureSearchKernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <bit>

namespace velloquin {

namespace {

// The signature's second and third byte as the compare instructions take them; the first,
// 0x00, needs none.
constexpr char kSecondByte = static_cast<char>(0xC1);
constexpr char kThirdByte = 0x06;

std::size_t firstSetBit(std::uint64_t mask) {
    return static_cast<std::size_t>(std::countr_zero(mask));
}

// Whole vectors are loaded from aligned addresses once the first has been examined, so that
// only the loads at offsets 1 and 2 can straddle two cache lines.
template <std::size_t kLanes>
std::size_t firstAlignedStep(const std::uint8_t* data) {
    return kLanes - reinterpret_cast<std::uintptr_t>(data) % kLanes;
}

// The signature's bytes, xor-ed away where they stand: a lane is zero exactly where the window
// starting there is the signature.
__m128i mismatch128(const std::uint8_t* data) {
    const auto load = [data](std::size_t offset) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + offset));
    };
    return _mm_or_si128(_mm_or_si128(load(0), _mm_xor_si128(load(1), _mm_set1_epi8(kSecondByte))),
                        _mm_xor_si128(load(2), _mm_set1_epi8(kThirdByte)));
}

unsigned matchMask128(__m128i mismatch) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(mismatch, _mm_setzero_si128())));
}

// Lambdas do not inherit a function's target attribute, so the AVX2 helpers are plain functions.
[[gnu::target("avx2")]] __m256i load256(const std::uint8_t* data) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
}

[[gnu::target("avx2")]] __m256i mismatch256(const std::uint8_t* data) {
    return _mm256_or_si256(
        _mm256_or_si256(load256(data),
                        _mm256_xor_si256(load256(data + 1), _mm256_set1_epi8(kSecondByte))),
        _mm256_xor_si256(load256(data + 2), _mm256_set1_epi8(kThirdByte)));
}

[[gnu::target("avx2")]] std::uint32_t matchMask256(__m256i mismatch) {
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(mismatch, _mm256_setzero_si256())));
}

[[gnu::target("avx512f,avx512bw")]] __m512i load512(const std::uint8_t* data) {
    return _mm512_loadu_si512(data);
}

[[gnu::target("avx512f,avx512bw")]] __m512i mismatch512(const std::uint8_t* data) {
    constexpr int kOrOfAll = 0xFE;  // ternary logic truth table of a | b | c
    return _mm512_ternarylogic_epi64(
        load512(data), _mm512_xor_si512(load512(data + 1), _mm512_set1_epi8(kSecondByte)),
        _mm512_xor_si512(load512(data + 2), _mm512_set1_epi8(kThirdByte)), kOrOfAll);
}

[[gnu::target("avx512f,avx512bw")]] std::uint64_t matchMask512(__m512i mismatch) {
    return _mm512_testn_epi8_mask(mismatch, mismatch);
}

}  // namespace

// Each kernel examines one unaligned vector first and then continues from the next aligned
// address (windows examined twice do no harm, as none of them matched). It then tests a few
// vectors per step for a match together, the count that measured fastest; a step with a match
// is handed to the loop of single vectors, which finds the first one, as it also does for what
// is left after the last whole step. A vector examines the windows at to at + kLanes - 1 and
// reads two bytes beyond them.

std::size_t FindSignatureSse2(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kLanes = 16;
    constexpr std::size_t kStep = 8 * kLanes;
    std::size_t at = 0;
    if (kLanes + 2 <= size) {
        const unsigned mask = matchMask128(mismatch128(data));
        if (mask != 0) {
            return firstSetBit(mask);
        }
        at = firstAlignedStep<kLanes>(data);
    }
    for (; at + kStep + 2 <= size; at += kStep) {
        __m128i least = mismatch128(data + at);
#pragma GCC unroll 8
        for (std::size_t next = kLanes; next < kStep; next += kLanes) {
            least = _mm_min_epu8(least, mismatch128(data + at + next));
        }
        if (matchMask128(least) != 0) {
            break;
        }
    }
    for (; at + kLanes + 2 <= size; at += kLanes) {
        const unsigned mask = matchMask128(mismatch128(data + at));
        if (mask != 0) {
            return at + firstSetBit(mask);
        }
    }
    return at + FindSignatureScalar(data + at, size - at);
}

[[gnu::target("avx2")]] std::size_t FindSignatureAvx2(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kLanes = 32;
    constexpr std::size_t kStep = 8 * kLanes;
    std::size_t at = 0;
    if (kLanes + 2 <= size) {
        const std::uint32_t mask = matchMask256(mismatch256(data));
        if (mask != 0) {
            return firstSetBit(mask);
        }
        at = firstAlignedStep<kLanes>(data);
    }
    for (; at + kStep + 2 <= size; at += kStep) {
        __m256i least = mismatch256(data + at);
#pragma GCC unroll 8
        for (std::size_t next = kLanes; next < kStep; next += kLanes) {
            least = _mm256_min_epu8(least, mismatch256(data + at + next));
        }
        if (matchMask256(least) != 0) {
            break;
        }
    }
    for (; at + kLanes + 2 <= size; at += kLanes) {
        const std::uint32_t mask = matchMask256(mismatch256(data + at));
        if (mask != 0) {
            return at + firstSetBit(mask);
        }
    }
    return at + FindSignatureScalar(data + at, size - at);
}

[[gnu::target("avx512f,avx512bw")]] std::size_t FindSignatureAvx512(const std::uint8_t* data,
                                                                    std::size_t size) {
    constexpr std::size_t kLanes = 64;
    constexpr std::size_t kStep = 4 * kLanes;
    std::size_t at = 0;
    if (kLanes + 2 <= size) {
        const std::uint64_t mask = matchMask512(mismatch512(data));
        if (mask != 0) {
            return firstSetBit(mask);
        }
        at = firstAlignedStep<kLanes>(data);
    }
    for (; at + kStep + 2 <= size; at += kStep) {
        std::uint64_t any = matchMask512(mismatch512(data + at));
#pragma GCC unroll 4
        for (std::size_t next = kLanes; next < kStep; next += kLanes) {
            any |= matchMask512(mismatch512(data + at + next));
        }
        if (any != 0) {
            break;
        }
    }
    for (; at + kLanes + 2 <= size; at += kLanes) {
        const std::uint64_t mask = matchMask512(mismatch512(data + at));
        if (mask != 0) {
            return at + firstSetBit(mask);
        }
    }
    return at + FindSignatureScalar(data + at, size - at);
}

}  // namespace velloquin

#endif
