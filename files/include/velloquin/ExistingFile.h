#pragma once

// What a save does when its destination exists already.

#include "velloquin/ErrorText.h"

namespace velloquin {

enum class ExistingFile {
    Replace,  // an existing destination is replaced, keeping what the user set on it
    Keep,     // an existing destination is an error, even one that appears during the write
};

// Thrown by a save with ExistingFile::Keep whose destination exists.
class DestinationExistsError : public ExtractionError {
public:
    using ExtractionError::ExtractionError;
};

}  // namespace velloquin
