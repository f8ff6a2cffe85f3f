#pragma once

// The system calls the Windows save makes, through one table: the save calls nothing else, so a
// test can replace any entry in process (fail a rename with a sharing violation three times, make
// the temporary file's creation denied, count the pauses between retries) and put the table back
// afterwards. The table starts with the system's own functions. One table for the process: the
// save is not meant to run on two threads while a test changes it.
//
// The programs start on every Windows from XP SP3 on, so a call newer than Windows XP is never
// imported: MadeFor looks it up in the system's DLLs and, where the system lacks it, takes what
// Windows XP does in its place (see FileCallsWin.cpp), or leaves the row empty where the save
// does without. A test makes the table as Windows XP would (a look-up that finds none of the
// newer calls) and runs the save and the reading through it.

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
    // Windows Vista; on Windows XP the same information classes through the native calls.
    decltype(&::SetFileInformationByHandle) setFileInformation;
    decltype(&::GetFileInformationByHandleEx) getFileInformation;
    decltype(&::SetFilePointerEx) setFilePointer;
    decltype(&::SetEndOfFile) setEndOfFile;
    decltype(&::GetFileAttributesW) getFileAttributes;
    // Windows Vista; empty on Windows XP, which gives an open file no path.
    decltype(&::GetFinalPathNameByHandleW) getFinalPathName;
    // Windows Vista; empty on Windows XP (used only with getFinalPathName's paths).
    decltype(&::CompareStringOrdinal) compareStringOrdinal;
    decltype(&::GetSecurityInfo) getSecurityInfo;
    decltype(&::SetSecurityInfo) setSecurityInfo;
    decltype(&::Sleep) sleep;
    // The folder listing's; its basic information and large fetch are Windows 7's, which older
    // systems refuse with ERROR_INVALID_PARAMETER (FolderReadWin.cpp then asks as they can).
    decltype(&::FindFirstFileExW) findFirstFile;
};

// Where a system DLL's function is: GetProcAddress, or in a test a system that lacks it.
using LookUp = FARPROC (*)(const wchar_t* module, const char* name);

// The table as the system that lookUp finds functions in gives it.
Table MadeFor(LookUp lookUp);

// The table the save uses: MadeFor the running system.
Table& Calls();

}  // namespace velloquin::FileCalls
