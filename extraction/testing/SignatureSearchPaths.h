#pragma once

// The signature search's implementations, one by one, for the tests, the benchmark and the
// fuzzers: the program itself only calls FindSignature (SignatureSearch.h).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velloquin {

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
