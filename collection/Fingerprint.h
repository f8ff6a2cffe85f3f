#pragma once

// A tactic's fingerprint: a short name for its block that a collector can compare at a glance.
// The same block has the same fingerprint in every run and on every system; two blocks with the
// same fingerprint are only probably the same, so whatever treats them as one compares the
// blocks themselves.

#include <cstdint>
#include <string>

#include "velloquin/MatchScan.h"

namespace velloquin {

// XXH3-64 of the block's 882 bytes, seed 0.
std::uint64_t FingerprintOf(const TacticBlock& block);

// The fingerprint as 16 lower-case hexadecimal digits, most significant first (as xxhsum -H3
// prints it).
std::string FingerprintText(std::uint64_t fingerprint);

}  // namespace velloquin
