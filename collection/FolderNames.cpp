#include "FolderNames.h"

#include "FolderRead.h"
#include "velloquin/Path.h"
#include "velloquin/Utf8.h"

namespace velloquin {

std::string CaseBlindKey(std::string_view name) {
    std::string key;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            key += AsciiLower(c);
        } else if (!IsUtf8Continuation(c)) {
            key += '\x80';
        }
    }
    return key;
}

bool FolderNames::mayBeTaken(std::string_view name) {
    if (!m_listed) {
        m_listed = true;
        std::unordered_set<std::string> keys;
        if (!ListFolder(m_folder,
                        [&](const FolderEntry& entry) { keys.insert(CaseBlindKey(entry.name)); })) {
            m_keys = std::move(keys);
        }
    }
    return !m_keys || m_keys->contains(CaseBlindKey(name));
}

void FolderNames::note(std::string_view name) {
    if (m_keys) {
        m_keys->insert(CaseBlindKey(name));
    }
}

}  // namespace velloquin
