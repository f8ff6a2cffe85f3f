#pragma once

// Windows only: a file held open by "another program", with the sharing it grants.

#include <windows.h>

#include <string>

#include "TempDir.h"

namespace velloquin {

class OtherOpener {
public:
    OtherOpener(const std::string& path, DWORD access, DWORD sharing)
        : m_handle(CreateFileW(PathFromUtf8(path).c_str(), access, sharing, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr)),
          m_error(GetLastError()) {}
    OtherOpener(const OtherOpener&) = delete;
    OtherOpener& operator=(const OtherOpener&) = delete;
    ~OtherOpener() {
        if (isOpen()) {
            CloseHandle(m_handle);
        }
    }

    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    // GetLastError() of the open; meaningful when it failed.
    DWORD error() const { return m_error; }

private:
    HANDLE m_handle;
    DWORD m_error;
};

}  // namespace velloquin
