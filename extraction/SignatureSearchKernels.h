#pragma once

// The implementations behind FindSignature, each keeping its contract. Internal to the
// extraction library; only those this build's architecture can compile are declared.

#include <cstddef>
#include <cstdint>

namespace velloquin {

std::size_t FindSignatureScalar(const std::uint8_t* data, std::size_t size);

#if defined(__x86_64__)
std::size_t FindSignatureSse2(const std::uint8_t* data, std::size_t size);
// Only to be called when the processor supports AVX2.
std::size_t FindSignatureAvx2(const std::uint8_t* data, std::size_t size);
// Only to be called when the processor supports AVX-512F and AVX-512BW.
std::size_t FindSignatureAvx512(const std::uint8_t* data, std::size_t size);
#endif

#if defined(__aarch64__)
std::size_t FindSignatureNeon(const std::uint8_t* data, std::size_t size);
#endif

}  // namespace velloquin
