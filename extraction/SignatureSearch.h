#pragma once

// The inner search of the match scan: one small function behind which several implementations
// stand, one per instruction set, chosen once at run time by what the processor supports. Every
// implementation gives the same answer; they differ only in speed.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velloquin {

// The offset of the first occurrence of the three signature bytes 0x00 0xC1 0x06 that lies
// wholly inside data[0, size), or size when there is none. Reads nothing outside that range.
std::size_t FindSignature(const std::uint8_t* data, std::size_t size);

// The implementations. Scalar works everywhere; Sse2 exists in every x86-64 build, Avx2 and
// Avx512 (AVX-512F with AVX-512BW) too but run only on processors that have them; Neon exists in
// arm64 builds. No compiler flag restricts the processors the program runs on.
enum class SignatureSearchPath { Scalar, Sse2, Avx2, Avx512, Neon };

// The paths this build holds and this processor runs, from the plainest to the widest vectors;
// FindSignature starts out with the last one.
std::vector<SignatureSearchPath> AvailableSignatureSearchPaths();

std::string_view SignatureSearchPathName(SignatureSearchPath path);

// FindSignature through the given path. Throws std::invalid_argument for a path that is not
// available.
std::size_t FindSignatureWith(SignatureSearchPath path, const std::uint8_t* data, std::size_t size);

// Makes FindSignature use the given path from now on, so that tests and benchmarks can run the
// whole scan through each path in turn. Throws std::invalid_argument for a path that is not
// available. Not synchronised: call it while no scan runs.
void ForceSignatureSearchPath(SignatureSearchPath path);

SignatureSearchPath ActiveSignatureSearchPath();

}  // namespace velloquin
