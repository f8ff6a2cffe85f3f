/*
 * Finds a three-byte signature with the fastest search routine the processor can run. The first
 * use builds a list of usable routines and picks its last entry, and later searches go straight
 * through that stored choice. Tests can list the routines, call one by path without disturbing the
 * choice, or replace the choice for the whole process.
 */
#include "SignatureSearch.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

#include "SignatureSearchKernels.h"
#include "testing/SignatureSearchPaths.h"

namespace velloquin {

std::size_t FindSignatureScalar(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return size;
    }
    // 0xC1 is the rarest of the three bytes in typical data, so jump between its occurrences
    // and check the neighbours; a middle byte can sit at offsets 1 to size - 2.
    const std::uint8_t* from = data + 1;
    // Leaves out the last byte, which has no right neighbour: with size 3 only offset 1 is
    // searched, and a match there returns 0.
    const std::uint8_t* const end = data + size - 1;
    while (from < end) {
        const void* found = std::memchr(from, 0xC1, static_cast<std::size_t>(end - from));
        if (found == nullptr) {
            return size;
        }
        const auto* middle = static_cast<const std::uint8_t*>(found);
        // Both neighbours lie inside the data, since middle is at least data + 1 and below end.
        if (middle[-1] == 0x00 && middle[1] == 0x06) {
            return static_cast<std::size_t>(middle - 1 - data);
        }
        from = middle + 1;
    }
    return size;
}

namespace {

using SearchFunction = std::size_t (*)(const std::uint8_t*, std::size_t);

struct Implementation {
    SignatureSearchPath path;
    SearchFunction function;
};

// Plainest first, widest last, as AvailableSignatureSearchPaths promises.
std::vector<Implementation> implementationsThisProcessorRuns() {
    std::vector<Implementation> implementations{{SignatureSearchPath::Scalar, FindSignatureScalar}};
#if defined(__x86_64__)
    // SSE2 belongs to the x86-64 baseline, so it needs no processor check.
    implementations.push_back({SignatureSearchPath::Sse2, FindSignatureSse2});
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        implementations.push_back({SignatureSearchPath::Avx2, FindSignatureAvx2});
    }
    // The kernel is compiled for both extensions, so one alone is not enough.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) {
        implementations.push_back({SignatureSearchPath::Avx512, FindSignatureAvx512});
    }
#endif
#if defined(__aarch64__)
    implementations.push_back({SignatureSearchPath::Neon, FindSignatureNeon});
#endif
    return implementations;
}

const std::vector<Implementation>& offered() {
    static const std::vector<Implementation> all = implementationsThisProcessorRuns();
    return all;
}

const Implementation& implementationOf(SignatureSearchPath path) {
    for (const Implementation& implementation : offered()) {
        if (implementation.path == path) {
            return implementation;
        }
    }
    throw std::invalid_argument("signature search path " +
                                std::string(SignatureSearchPathName(path)) + " is not available");
}

// A copy, so forcing a path leaves the offered list intact. The list always holds Scalar, so
// back() is valid.
Implementation& active() {
    static Implementation chosen = offered().back();
    return chosen;
}

}  // namespace

std::size_t FindSignature(const std::uint8_t* data, std::size_t size) {
    return active().function(data, size);
}

std::vector<SignatureSearchPath> AvailableSignatureSearchPaths() {
    std::vector<SignatureSearchPath> paths;
    for (const Implementation& implementation : offered()) {
        paths.push_back(implementation.path);
    }
    return paths;
}

std::string_view SignatureSearchPathName(SignatureSearchPath path) {
    static constexpr std::array<std::string_view, 5> kNames = {"Scalar", "Sse2", "Avx2", "Avx512",
                                                               "Neon"};
    // The enum's value is the index, so the names must keep the enum's order; at() throws for
    // values past the table.
    return kNames.at(static_cast<std::size_t>(path));
}

std::size_t FindSignatureWith(SignatureSearchPath path, const std::uint8_t* data,
                              std::size_t size) {
    return implementationOf(path).function(data, size);
}

void ForceSignatureSearchPath(SignatureSearchPath path) {
    // An unavailable path throws before the assignment, so the earlier choice stays. The
    // assignment takes no lock, so call this while no other thread searches.
    active() = implementationOf(path);
}

SignatureSearchPath ActiveSignatureSearchPath() {
    return active().path;
}

}  // namespace velloquin
