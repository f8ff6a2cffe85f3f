#include "MatchList.h"

namespace velloquin {

// POSIX shells expand wildcards before the program starts; what is left is a name.
std::optional<std::vector<std::string>> ExpandWildcards(const std::string& /*name*/) {
    return std::nullopt;
}

bool HasWildcardsInAFolderPart(const std::string& /*name*/) {
    return false;
}

}  // namespace velloquin
