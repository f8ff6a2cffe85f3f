/*
 * Reads the tactic files of a folder in name order and keeps the distinct blocks among them.
 * ReadTacticFolder lists and sorts the entries, rules some out by kind and size, has
 * ReadTacticFile judge the rest, and reports each through one of three callbacks. addFolder puts
 * its own callback in place of onTactic, so that blocks go to add, which shares one map with find.
 */
#include "KnownTactics.h"

#include <string_view>

#include "FolderNames.h"
#include "FolderRead.h"
#include "velloquin/Path.h"
#include "velloquin/TacticFile.h"

namespace velloquin {

namespace {

// A tactic file's size, as a listing gives it, tells most other files apart before they are
// opened: opening a file costs far more than listing it, most of all under Wine.
bool mayBeTacticFile(const FolderEntry& entry) {
    if (entry.kind != EntryKind::File) {
        return false;
    }
    // Without a size from the listing, only opening the file can tell.
    if (!entry.size) {
        return true;
    }
    return *entry.size >= kShortestTacticFile && *entry.size <= kLongestTacticFileRead &&
           *entry.size % 2 == 0;
}

}  // namespace

TacticFileContent ReadTacticFile(const std::string& file) {
    // One byte more than the longest tactic file, so that a longer file shows as one.
    constexpr std::size_t kLimit = kLongestTacticFileRead + 1;
    FileStart start = ReadFileStart(file, kLimit);
    if (start.failure) {
        return {true, {}, start.failure, {}};
    }
    if (!start.bytes) {
        return {};
    }
    // The block is worked out first, because the next line moves the bytes away.
    std::optional<TacticBlock> block = BlockOfTacticFile(*start.bytes);
    return {true, block, {}, JudgedContent{std::move(*start.bytes), kLimit}};
}

std::optional<std::string> ReadTacticFolder(const Path& folder, const TacticFolderCalls& calls) {
    std::vector<FolderEntry> entries;
    const std::optional<std::string> failure = ListFolder(folder, [&](const FolderEntry& entry) {
        if (HasExtension(entry.name, kTacticExtension)) {
            entries.push_back(entry);
        }
    });
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return CaseBlindLess(a.name, b.name);
    });
    for (const FolderEntry& entry : entries) {
        const std::string file = (folder / entry.name).string();
        const TacticFileContent content =
            mayBeTacticFile(entry) ? ReadTacticFile(file) : TacticFileContent{};
        // Tested before the block: an unreadable file has no block either and would otherwise be
        // reported as passed over.
        if (content.failure) {
            if (calls.onUnreadable) {
                calls.onUnreadable(file, *content.failure);
            }
        } else if (content.block) {
            if (calls.onTactic) {
                calls.onTactic(file, *content.block);
            }
        } else if (calls.onPassedOver) {
            calls.onPassedOver(file);
        }
    }
    // A failed listing does not stop the entries it did give from being read; the cause is
    // returned after them.
    return failure;
}

std::optional<std::string> KnownTactics::addFolder(const Path& folder,
                                                   const TacticFolderCalls& calls) {
    return ReadTacticFolder(folder, {[&](const std::string& file, const TacticBlock& block) {
                                         add(block, TacticHome{file, {}, 0, true});
                                     },
                                     calls.onPassedOver, calls.onUnreadable});
}

void KnownTactics::add(const TacticBlock& block, const TacticHome& home) {
    // The first home of a block stays, which is why the order in which files arrive matters.
    if (find(block) == nullptr) {
        m_byFingerprint.emplace(m_hash(block), Known{block, home});
    }
}

const TacticHome* KnownTactics::find(const TacticBlock& block) const {
    // The hash only narrows the search; the blocks themselves decide. The returned pointer
    // survives later calls of add, since a rehash of the map does not move its elements.
    const auto [first, last] = m_byFingerprint.equal_range(m_hash(block));
    for (auto known = first; known != last; ++known) {
        if (known->second.block == block) {
            return &known->second.home;
        }
    }
    return nullptr;
}

}  // namespace velloquin
