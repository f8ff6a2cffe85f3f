#include "FileCallsWin.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velloquin::FileCalls {

namespace {

// What Windows XP does in place of SetFileInformationByHandle and GetFileInformationByHandleEx:
// the native calls those two are made on, NtSetInformationFile and NtQueryInformationFile,
// which ntdll.dll exports on every Windows NT. Each information class the save uses has a native
// class whose structure is laid out alike; a rename's name is a native path there, which the
// save's names (all under the \\?\ prefix) become by the prefix alone.

using NativeStatus = LONG;

struct NativeIoStatus {
    union {
        NativeStatus status;
        PVOID pointer;
    };
    ULONG_PTR information;
};

using NativeFileInformationCall = NativeStatus(NTAPI*)(HANDLE, NativeIoStatus*, PVOID, ULONG, int);
using NativeStatusToError = ULONG(NTAPI*)(NativeStatus);

template <typename Function>
Function found(LookUp lookUp, const wchar_t* module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(lookUp(module, name)));
}

FARPROC systemLookUp(const wchar_t* module, const char* name) {
    const HMODULE loaded = GetModuleHandleW(module);
    return loaded == nullptr ? nullptr : GetProcAddress(loaded, name);
}

// The native information class of each class the save uses; 0 for any other.
int nativeClassOf(FILE_INFO_BY_HANDLE_CLASS infoClass) {
    switch (infoClass) {
        case FileBasicInfo:
            return 4;  // FileBasicInformation
        case FileStandardInfo:
            return 5;  // FileStandardInformation
        case FileRenameInfo:
            return 10;  // FileRenameInformation
        case FileDispositionInfo:
            return 13;  // FileDispositionInformation
        default:
            return 0;
    }
}

// Makes one native call on the file, with GetLastError() set as the Win32 call would set it.
BOOL nativeCall(const char* name, HANDLE file, FILE_INFO_BY_HANDLE_CLASS infoClass, void* info,
                DWORD size) {
    const auto call = found<NativeFileInformationCall>(systemLookUp, L"ntdll.dll", name);
    const auto toError =
        found<NativeStatusToError>(systemLookUp, L"ntdll.dll", "RtlNtStatusToDosError");
    const int nativeClass = nativeClassOf(infoClass);
    if (call == nullptr || toError == nullptr || nativeClass == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    NativeIoStatus io{};
    const NativeStatus status = call(file, &io, info, size, nativeClass);
    if (status < 0) {
        SetLastError(toError(status));
        return FALSE;
    }
    return TRUE;
}

// A rename's Win32 name as the native call takes it: \\?\C:\x as \??\C:\x.
std::vector<std::byte> withNativeName(const FILE_RENAME_INFO& rename) {
    std::wstring_view name(rename.FileName, rename.FileNameLength / sizeof(wchar_t));
    std::wstring native(name);
    if (name.starts_with(LR"(\\?\)")) {
        native[1] = L'?';
    }
    const std::size_t nameBytes = native.size() * sizeof(wchar_t);
    std::vector<std::byte> buffer(offsetof(FILE_RENAME_INFO, FileName) + nameBytes +
                                  sizeof(wchar_t));
    auto* copy = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    copy->ReplaceIfExists = rename.ReplaceIfExists;
    copy->RootDirectory = rename.RootDirectory;
    copy->FileNameLength = static_cast<DWORD>(nameBytes);
    std::copy(native.begin(), native.end(), copy->FileName);
    return buffer;
}

BOOL WINAPI setFileInformationAsXp(HANDLE file, FILE_INFO_BY_HANDLE_CLASS infoClass, LPVOID info,
                                   DWORD size) {
    if (infoClass == FileRenameInfo) {
        std::vector<std::byte> native = withNativeName(*static_cast<FILE_RENAME_INFO*>(info));
        return nativeCall("NtSetInformationFile", file, infoClass, native.data(),
                          static_cast<DWORD>(native.size()));
    }
    return nativeCall("NtSetInformationFile", file, infoClass, info, size);
}

BOOL WINAPI getFileInformationAsXp(HANDLE file, FILE_INFO_BY_HANDLE_CLASS infoClass, LPVOID info,
                                   DWORD size) {
    return nativeCall("NtQueryInformationFile", file, infoClass, info, size);
}

// The tick count in 64 bits: GetTickCount64 where the system has it; on Windows XP
// GetTickCount's 32 bits, carried into the high half each time they wrap (every 49.7 days), as
// long as the count is read at least once between two wraps.
ULONGLONG WINAPI tickCount64() {
    using TickCount64 = ULONGLONG(WINAPI*)();
    if (const auto system = found<TickCount64>(systemLookUp, L"kernel32.dll", "GetTickCount64")) {
        return system();
    }
    static std::atomic<ULONGLONG> last{0};
    ULONGLONG previous = last.load();
    for (;;) {
        const DWORD now = GetTickCount();
        ULONGLONG current = (previous & ~ULONGLONG{0xFFFFFFFF}) | now;
        if (current < previous) {
            current += ULONGLONG{1} << 32U;
        }
        if (last.compare_exchange_weak(previous, current)) {
            return current;
        }
    }
}

}  // namespace

// winpthread, which every program links for its threads, imports GetTickCount64 (Windows Vista)
// for its timed waits; the import it asks for is answered here, by tickCount64 above, so that the
// programs import nothing newer than Windows XP. This object is part of every program that
// saves, and comes before winpthread on the link line.
#if defined(__i386__)
extern "C" ULONGLONG(WINAPI* const velloquinTickCount64Import)() __asm__(
    "__imp__GetTickCount64@0") = tickCount64;
#else
extern "C" ULONGLONG(WINAPI* const velloquinTickCount64Import)() __asm__("__imp_GetTickCount64") =
    tickCount64;
#endif

Table MadeFor(LookUp lookUp) {
    using SetFileInformation = decltype(&::SetFileInformationByHandle);
    using GetFileInformation = decltype(&::GetFileInformationByHandleEx);
    const auto setFileInformation =
        found<SetFileInformation>(lookUp, L"kernel32.dll", "SetFileInformationByHandle");
    const auto getFileInformation =
        found<GetFileInformation>(lookUp, L"kernel32.dll", "GetFileInformationByHandleEx");
    return {
        .createFile = ::CreateFileW,
        .writeFile = ::WriteFile,
        .readFile = ::ReadFile,
        .flushFileBuffers = ::FlushFileBuffers,
        .closeHandle = ::CloseHandle,
        .setFileInformation =
            setFileInformation != nullptr ? setFileInformation : setFileInformationAsXp,
        .getFileInformation =
            getFileInformation != nullptr ? getFileInformation : getFileInformationAsXp,
        .setFilePointer = ::SetFilePointerEx,
        .setEndOfFile = ::SetEndOfFile,
        .getFileAttributes = ::GetFileAttributesW,
        .getFinalPathName = found<decltype(&::GetFinalPathNameByHandleW)>(
            lookUp, L"kernel32.dll", "GetFinalPathNameByHandleW"),
        .compareStringOrdinal = found<decltype(&::CompareStringOrdinal)>(lookUp, L"kernel32.dll",
                                                                         "CompareStringOrdinal"),
        .getSecurityInfo = ::GetSecurityInfo,
        .setSecurityInfo = ::SetSecurityInfo,
        .sleep = ::Sleep,
        .findFirstFile = ::FindFirstFileExW,
    };
}

Table& Calls() {
    static Table table = MadeFor(systemLookUp);
    return table;
}

}  // namespace velloquin::FileCalls
