#pragma once

// The system calls the Windows save makes, through one table: the save calls nothing else, so a
// test can replace any entry in process (fail a rename with a sharing violation three times, make
// the temporary file's creation denied, count the pauses between retries) and put the table back
// afterwards. The table starts with the system's own functions. One table for the process: the
// save is not meant to run on two threads while a test changes it.

#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

namespace velloquin::FileCalls {

struct Table {
    decltype(&::CreateFileW) createFile;
    decltype(&::WriteFile) writeFile;
    decltype(&::ReadFile) readFile;
    decltype(&::FlushFileBuffers) flushFileBuffers;
    decltype(&::CloseHandle) closeHandle;
    decltype(&::SetFileInformationByHandle) setFileInformation;
    decltype(&::GetFileInformationByHandleEx) getFileInformation;
    decltype(&::SetFilePointerEx) setFilePointer;
    decltype(&::SetEndOfFile) setEndOfFile;
    decltype(&::GetFileAttributesW) getFileAttributes;
    decltype(&::GetFinalPathNameByHandleW) getFinalPathName;
    decltype(&::GetSecurityInfo) getSecurityInfo;
    decltype(&::SetSecurityInfo) setSecurityInfo;
    decltype(&::Sleep) sleep;
};

// The table the save uses.
Table& Calls();

}  // namespace velloquin::FileCalls
