#pragma once

// The match scan: finds the first two tactic blocks of a match file.
//
// A tactic block is recognised only by the signature 0x00 0xC1 0x06 that stands at its start;
// the block is the 882 bytes from the signature's second byte on. Windows are examined at
// every offset in file order, except the last one of a file longer than three bytes; after a
// capture the scan resumes behind the block, and it stops after the second capture.
//
// Failures throw ExtractionError: "Cannot open file <path>" when the path does not name a
// readable regular file, "Stream read error" when the file is shorter than three bytes or a
// block runs past its end. The file is closed before the error leaves the scan.
// Single-threaded: the tactic slots are process-wide and unsynchronised.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace velloquin {

inline constexpr std::array<std::uint8_t, 3> TacticSignature = {0x00, 0xC1, 0x06};
inline constexpr std::size_t kTacticBlockSize = 882;

using TacticBlock = std::array<std::uint8_t, kTacticBlockSize>;

// Slot k (1 or 2) of the two process-wide tactic slots. Both start as zero bytes; only a
// capture writes a slot, nothing clears it.
TacticBlock& TacticSlot(int k);

struct FoundTactic {
    int slot;              // 1 for the first block of the file, 2 for the second
    std::uint64_t offset;  // file offset of the block's first byte (the 0xC1)
    TacticBlock block;
};

// Scans the match file at path and calls onFound for each complete block, in file order, before
// the scan goes on. Touches no slot: callers that want only this file's blocks use this.
void FindTactics(const std::string& path, const std::function<void(const FoundTactic&)>& onFound);

// Scans the match file at path into the tactic slots, calling onCaptured(k) right after slot k
// has been filled. A block cut short by the end of the file leaves its slot as it was.
void ScanMatch(const std::string& path, const std::function<void(int)>& onCaptured);

}  // namespace velloquin
