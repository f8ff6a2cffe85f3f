#include "FileCallsWin.h"

namespace velloquin::FileCalls {

Table& Calls() {
    static Table table = {
        .createFile = ::CreateFileW,
        .writeFile = ::WriteFile,
        .readFile = ::ReadFile,
        .flushFileBuffers = ::FlushFileBuffers,
        .closeHandle = ::CloseHandle,
        .setFileInformation = ::SetFileInformationByHandle,
        .getFileInformation = ::GetFileInformationByHandleEx,
        .setFilePointer = ::SetFilePointerEx,
        .setEndOfFile = ::SetEndOfFile,
        .getFileAttributes = ::GetFileAttributesW,
        .getFinalPathName = ::GetFinalPathNameByHandleW,
        .getSecurityInfo = ::GetSecurityInfo,
        .setSecurityInfo = ::SetSecurityInfo,
        .sleep = ::Sleep,
    };
    return table;
}

}  // namespace velloquin::FileCalls
