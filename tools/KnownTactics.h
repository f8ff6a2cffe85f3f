#pragma once

// The distinct tactics of a collection, for --unique: those already in the destination folder,
// each of its tactic files read once, and those the run finds. A block is looked up by its
// fingerprint and confirmed byte for byte, so two blocks that only share a fingerprint stay
// two tactics.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "Fingerprint.h"
#include "velloquin/MatchScan.h"
#include "velloquin/Path.h"

namespace velloquin {

// Where a known tactic is: a tactic file, or (file empty) tactic slot of match.
struct TacticHome {
    std::string file;
    std::string match;
    int slot = 0;
};

// The block of a tactic file laid out exactly as the writer writes one (fixed header, a name of
// at most 127 characters with zero high bytes, the fixed person name, six zero bytes, then the
// block, 932 + 2 × name length bytes in all); nothing for any other content.
std::optional<TacticBlock> BlockOfTacticFile(std::span<const std::uint8_t> file);

class KnownTactics {
public:
    // hash picks the candidates a block is compared with; a test gives one that makes every
    // block a candidate.
    using BlockHash = std::uint64_t (*)(const TacticBlock&);
    explicit KnownTactics(BlockHash hash = FingerprintOf) : m_hash(hash) {}

    // Adds the tactic of every regular file of folder (an empty path: the current folder) whose
    // name ends in ".tac" (any case) and that holds a tactic file; other files are passed over.
    // Each is read and named as folder / its name. Files are taken in the order of their names:
    // of two files with one tactic, the first by name is the one named.
    void addFolder(const Path& folder);

    // Adds block at home, unless it is known already.
    void add(const TacticBlock& block, const TacticHome& home);

    // Where block is known, or nothing.
    [[nodiscard]] const TacticHome* find(const TacticBlock& block) const;

private:
    struct Known {
        TacticBlock block;
        TacticHome home;
    };
    BlockHash m_hash;
    std::unordered_multimap<std::uint64_t, Known> m_byFingerprint;
};

}  // namespace velloquin
