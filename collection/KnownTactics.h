#pragma once

// The distinct tactics of a collection, for --unique: those already in the destination folder,
// each of its tactic files read once, and those the run finds. A block is looked up by its
// fingerprint and confirmed byte for byte, so two blocks that only share a fingerprint stay
// two tactics.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "Fingerprint.h"
#include "velloquin/MatchScan.h"
#include "velloquin/Path.h"
#include "velloquin/TacticFile.h"

namespace velloquin {

// Where a known tactic is: a tactic file, or (file empty) tactic slot of match.
struct TacticHome {
    std::string file;
    std::string match;
    int slot = 0;
    bool inFolder = false;  // a file that was in the folder before the run
};

// What reading a folder of tactic files tells, file by file (the file is folder / its name):
// onTactic the block of every regular file whose name ends in ".tac" (any case) and that is
// laid out as a tactic file, whoever wrote it; onPassedOver every other entry whose name ends so
// (a cut file, a folder, a file of another layout); onUnreadable every such file that could not
// be read, with the cause. Files of another name are not looked at.
using OnTacticFile = std::function<void(const std::string& file, const TacticBlock& block)>;
using OnPassedOver = std::function<void(const std::string& file)>;
using OnUnreadable = std::function<void(const std::string& file, const std::string& cause)>;
struct TacticFolderCalls {
    OnTacticFile onTactic;
    OnPassedOver onPassedOver;
    OnUnreadable onUnreadable;
};

// Reads the tactic files of folder (an empty path: the current folder) in the order of their
// names. Returns why the folder cannot be read, or nothing.
std::optional<std::string> ReadTacticFolder(const Path& folder, const TacticFolderCalls& calls);

// What the file at a name holds, read as a tactic file: a tactic file's block; a regular file
// of another layout (block empty); nothing that can be read as a file (regularFile false); or,
// with failure, a file that could not be read, with the cause. judged holds the bytes the
// judgement was made on, which a save replacing the file must still find there.
struct TacticFileContent {
    bool regularFile = false;
    std::optional<TacticBlock> block;
    std::optional<std::string> failure;
    JudgedContent judged;
};
TacticFileContent ReadTacticFile(const std::string& file);

class KnownTactics {
public:
    // hash picks the candidates a block is compared with; a test gives one that makes every
    // block a candidate.
    using BlockHash = std::uint64_t (*)(const TacticBlock&);
    explicit KnownTactics(BlockHash hash = FingerprintOf) : m_hash(hash) {}

    // Adds the tactic of every tactic file of folder, as ReadTacticFolder finds them: of two
    // files with one tactic, the first by name is the one named. calls.onTactic is not called.
    std::optional<std::string> addFolder(const Path& folder, const TacticFolderCalls& calls);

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
