// The arm64 implementation, the same whole-window comparison as on x86-64: three overlapping
// loads at offsets 0, 1 and 2 hold each window's first, second and third byte, and a lane
// where all three are the signature's is a match. Windows too close to the end for a whole
// vector go to the scalar search, so nothing past data + size is ever read.

#include "SignatureSearchKernels.h"

#if defined(__aarch64__)

#include <arm_neon.h>

#include <bit>

namespace velloquin {

namespace {

constexpr std::size_t kLanes = 16;

// 0xFF in the lanes whose window is the signature, 0x00 elsewhere.
uint8x16_t matchLanes(const std::uint8_t* data) {
    return vandq_u8(vceqzq_u8(vld1q_u8(data)),
                    vandq_u8(vceqq_u8(vld1q_u8(data + 1), vdupq_n_u8(0xC1)),
                             vceqq_u8(vld1q_u8(data + 2), vdupq_n_u8(0x06))));
}

// NEON has no movemask: narrowing each 16-bit pair of lanes by four bits leaves four bits per
// lane in one 64-bit word.
std::uint64_t laneNibbles(uint8x16_t lanes) {
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(lanes), 4)), 0);
}

}  // namespace

// Like the x86-64 kernels: a few vectors tested together per step, a step with a match handed
// to the loop of single vectors, which finds the first one.
std::size_t FindSignatureNeon(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kStep = 4 * kLanes;
    std::size_t at = 0;
    for (; at + kStep + 2 <= size; at += kStep) {
        uint8x16_t any = matchLanes(data + at);
#pragma GCC unroll 4
        for (std::size_t next = kLanes; next < kStep; next += kLanes) {
            any = vorrq_u8(any, matchLanes(data + at + next));
        }
        if (vmaxvq_u8(any) != 0) {
            break;
        }
    }
    for (; at + kLanes + 2 <= size; at += kLanes) {
        const std::uint64_t nibbles = laneNibbles(matchLanes(data + at));
        if (nibbles != 0) {
            return at + static_cast<std::size_t>(std::countr_zero(nibbles)) / 4;
        }
    }
    return at + FindSignatureScalar(data + at, size - at);
}

}  // namespace velloquin

#endif
