#pragma once

// What a save does when its destination exists already.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "velloquin/ErrorText.h"

namespace velloquin {

enum class ExistingFile {
    Replace,  // an existing destination is replaced, keeping what the user set on it
    Keep,     // an existing destination is an error, even one that appears during the write
};

// What a caller judged the file it replaces to hold, read before the save began: its first
// bytes, up to limit (fewer when the file was shorter). A replacing save given it replaces only
// a file that still starts so when it is taken out, checked after the identity checks; another
// program's save may have put something else under the name meanwhile (two collectors judging
// one file), which is put back, and the save throws DestinationExistsError as for a name it
// must keep.
struct JudgedContent {
    std::vector<std::uint8_t> start;
    std::size_t limit = 0;
};

// Thrown by a save with ExistingFile::Keep whose destination exists.
class DestinationExistsError : public ExtractionError {
public:
    using ExtractionError::ExtractionError;
};

}  // namespace velloquin
