#include <windows.h>

#include <cstdio>
#include <optional>

#include "FileIdentity.h"
#include "FolderLock.h"

namespace velloquin {

FolderLock::~FolderLock() {
    if (m_handle != -1) {
        const auto mutex = reinterpret_cast<HANDLE>(m_handle);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
}

// The mutex is named after the folder's identity, so that every spelling of the folder (a
// drive letter or a UNC path to it, a link) meets the same one; Global\ so that runs in
// other sessions of the machine meet it too. Owned by the thread that takes it, and released
// by the system, as abandoned, when the thread or process ends.
bool FolderLock::tryLock(const std::string& folder) {
    const std::optional<FileIdentity> identity = IdentityOf(folder.empty() ? "." : folder);
    if (!identity) {
        return true;
    }
    wchar_t name[64];
    std::swprintf(name, sizeof name / sizeof name[0], L"Global\\velloquin-folder-%llx-%llx",
                  static_cast<unsigned long long>(identity->volume),
                  static_cast<unsigned long long>(identity->file));
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    if (mutex == nullptr) {
        return true;
    }
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        m_handle = reinterpret_cast<std::intptr_t>(mutex);
        return true;
    }
    CloseHandle(mutex);
    return false;
}

}  // namespace velloquin
