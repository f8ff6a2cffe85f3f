#include "Fingerprint.h"

// Header-only: the hash is compiled into this file, so the program links no library for it.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace velloquin {

std::uint64_t FingerprintOf(const TacticBlock& block) {
    return XXH3_64bits(block.data(), block.size());
}

std::string FingerprintText(std::uint64_t fingerprint) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (std::size_t digit = text.size(); digit-- > 0; fingerprint >>= 4U) {
        text[digit] = kDigits[fingerprint & 0xFU];
    }
    return text;
}

}  // namespace velloquin
