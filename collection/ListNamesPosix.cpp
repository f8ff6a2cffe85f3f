#include "MatchList.h"

namespace velloquin {

// Names on POSIX systems are bytes: a list's name names the file of those bytes.
std::optional<std::string> NameInCodePage(std::string_view bytes) {
    return std::string(bytes);
}

}  // namespace velloquin
