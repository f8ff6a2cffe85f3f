#include "WrittenFiles.h"

#include <string_view>

#include "FolderNames.h"

namespace velloquin {

namespace {

// The folder as the system names it: "." for the current folder, whose Path is empty.
std::string folderName(const Path& folder) {
    return folder.string().empty() ? "." : folder.string();
}

bool sameFolder(const Path& a, const Path& b) {
    if (a == b) {
        return true;
    }
    const std::optional<FileIdentity> identity = IdentityOf(folderName(a));
    return identity && identity == IdentityOf(folderName(b));
}

// Whether the folder finds a file under the name asked for although it lists it only under
// the name written: it ignores case.
bool foundAs(const Path& asked, const std::string& written) {
    return IdentityOf(asked.string()) && !FolderListsName(asked.folder(), asked.fileName()) &&
           FolderListsName(asked.folder(), written);
}

}  // namespace

void WrittenFiles::add(const Path& file, const std::string& match) {
    if (const std::optional<FileIdentity> identity = IdentityOf(file.string())) {
        m_writers.emplace(*identity, match);
    }
    m_byName[CaseBlindKey(file.fileName())].push_back({file, match});
}

std::optional<std::string> WrittenFiles::writerOf(const Path& file) const {
    if (const std::optional<FileIdentity> identity = IdentityOf(file.string())) {
        if (const auto writer = m_writers.find(*identity); writer != m_writers.end()) {
            return writer->second;
        }
    }
    const auto written = m_byName.find(CaseBlindKey(file.fileName()));
    if (written == m_byName.end()) {
        return std::nullopt;
    }
    for (const Written& earlier : written->second) {
        if (sameFolder(earlier.file.folder(), file.folder()) &&
            (earlier.file.fileName() == file.fileName() ||
             foundAs(file, earlier.file.fileName()))) {
            return earlier.match;
        }
    }
    return std::nullopt;
}

}  // namespace velloquin
