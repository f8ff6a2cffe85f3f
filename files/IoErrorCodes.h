#pragma once

// The file error codes the tactic file writer fails with, each worded by IoErrorMessage. They
// are the numbers Windows gives the same errors (GetLastError), so the Windows save passes the
// system's own code on where it has no better one.

namespace velloquin::IoErrorCode {

inline constexpr int kFailedClose = 1;
inline constexpr int kFileNotFound = 2;
inline constexpr int kInvalidFilename = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kDiskFull = 101;

}  // namespace velloquin::IoErrorCode
