#include "KnownTactics.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "FolderRead.h"
#include "velloquin/TacticFile.h"

namespace velloquin {

namespace {

constexpr std::array<std::uint8_t, 10> kHeader = {0x02, 0x01, 'c',  'a',  't',
                                                  '.',  0x0F, 0x00, 0x00, 0x0F};
constexpr std::string_view kPersonName = "Quorvanteles";

// Little-endian 32 bits at `at`.
std::uint32_t wordAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8U |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16U |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24U;
}

// count 16-bit units from `at`, each with a zero high byte and, when text is given, text's
// character as its low byte.
bool unitsAt(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count,
             std::string_view text = {}) {
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[at + 2 * i + 1] != 0 ||
            (!text.empty() && bytes[at + 2 * i] != static_cast<std::uint8_t>(text[i]))) {
            return false;
        }
    }
    return true;
}

bool zerosAt(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count) {
    const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(at);
    return std::all_of(start, start + static_cast<std::ptrdiff_t>(count),
                       [](std::uint8_t byte) { return byte == 0; });
}

bool endsWithTac(std::string_view name) {
    constexpr std::string_view kExtension = ".tac";
    if (name.size() <= kExtension.size()) {
        return false;
    }
    const std::string_view end = name.substr(name.size() - kExtension.size());
    return std::equal(end.begin(), end.end(), kExtension.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

// A tactic file's size, as a listing gives it, tells most other files apart before they are
// opened: opening a file costs far more than listing it, most of all under Wine.
bool mayBeTacticFile(const FolderEntry& entry) {
    if (entry.kind != EntryKind::File) {
        return false;
    }
    if (!entry.size) {
        return true;
    }
    return *entry.size >= kTacticFileFixedSize && *entry.size <= kLongestTacticFile &&
           *entry.size % 2 == 0;
}

}  // namespace

std::optional<TacticBlock> BlockOfTacticFile(std::span<const std::uint8_t> file) {
    if (file.size() < kTacticFileFixedSize || file.size() > kLongestTacticFile ||
        !std::equal(kHeader.begin(), kHeader.end(), file.begin())) {
        return std::nullopt;
    }
    const std::size_t length = wordAt(file, 10);
    if (file.size() != kTacticFileFixedSize + 2 * length) {
        return std::nullopt;
    }
    const std::size_t afterName = 14 + 2 * length;
    if (!unitsAt(file, 14, length) || !zerosAt(file, afterName, 2) ||
        wordAt(file, afterName + 2) != kPersonName.size() ||
        !unitsAt(file, afterName + 6, kPersonName.size(), kPersonName) ||
        !zerosAt(file, afterName + 30, 6)) {
        return std::nullopt;
    }
    TacticBlock block{};
    std::copy(file.end() - static_cast<std::ptrdiff_t>(kTacticBlockSize), file.end(),
              block.begin());
    return block;
}

std::optional<std::string> ReadTacticFolder(const Path& folder, const OnTacticFile& onTactic,
                                            const OnPassedOver& onPassedOver) {
    std::vector<FolderEntry> entries;
    const std::optional<std::string> failure = ListFolder(folder, [&](const FolderEntry& entry) {
        if (endsWithTac(entry.name)) {
            entries.push_back(entry);
        }
    });
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    for (const FolderEntry& entry : entries) {
        const std::string file = (folder / entry.name).string();
        // One byte more than the longest tactic file, so that a longer file shows as one.
        const auto bytes =
            mayBeTacticFile(entry) ? ReadFileStart(file, kLongestTacticFile + 1) : std::nullopt;
        if (const auto block = bytes ? BlockOfTacticFile(*bytes) : std::nullopt) {
            onTactic(file, *block);
        } else if (onPassedOver) {
            onPassedOver(file);
        }
    }
    return failure;
}

std::optional<std::string> KnownTactics::addFolder(const Path& folder,
                                                   const OnPassedOver& onPassedOver) {
    return ReadTacticFolder(
        folder,
        [&](const std::string& file, const TacticBlock& block) {
            add(block, TacticHome{file, {}, 0, true});
        },
        onPassedOver);
}

void KnownTactics::add(const TacticBlock& block, const TacticHome& home) {
    if (find(block) == nullptr) {
        m_byFingerprint.emplace(m_hash(block), Known{block, home});
    }
}

const TacticHome* KnownTactics::find(const TacticBlock& block) const {
    const auto [first, last] = m_byFingerprint.equal_range(m_hash(block));
    for (auto known = first; known != last; ++known) {
        if (known->second.block == block) {
            return &known->second.home;
        }
    }
    return nullptr;
}

}  // namespace velloquin
