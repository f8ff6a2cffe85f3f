// What a Windows error means to a player, in the program's own words: the codes a match's name
// or a save can meet each have words of their own, and no code reaches a player in the system's
// wording, which names the call that failed rather than the cause, in whatever language.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "velloquin/ErrorText.h"
#include "velloquin/WideText.h"

namespace velloquin {

namespace {

TEST(SystemErrorCause, EachWindowsErrorAMatchOrASaveMeetsHasWordsOfItsOwn) {
    const struct {
        DWORD error;
        const char* where;
        const char* words;
    } cases[] = {
        {ERROR_INVALID_PARAMETER, "COM1.pkm, a FIFO or a link to /dev/zero under Wine",
         "not a regular file"},
        {ERROR_BAD_DEV_TYPE, "CON.pkm", "a device, not a file"},
        {ERROR_INVALID_FUNCTION, "a device that cannot be read as a file", "not a regular file"},
        {ERROR_PIPE_BUSY, "a named pipe", "not a regular file"},
        {ERROR_FILE_NOT_FOUND, "a folder removed during the run", "the folder does not exist"},
        {ERROR_PATH_NOT_FOUND, "a folder removed during the run", "the folder does not exist"},
        {ERROR_DIRECTORY, "a file where a folder should be",
         "part of the path is a file, not a folder"},
        {ERROR_DELETE_PENDING, "a file or folder another program is removing",
         "the file is being removed"},
        {ERROR_NOT_READY, "a card reader without its card", "the drive is not ready"},
        {ERROR_NO_MEDIA_IN_DRIVE, "a drive without its disk", "the drive has no disk in it"},
        {ERROR_INVALID_DRIVE, "a drive letter no drive has", "the drive does not exist"},
        {ERROR_CRC, "a broken block", "the disk reported a failure"},
        {ERROR_DEVICE_NOT_CONNECTED, "a USB stick pulled out", "the disk is gone"},
        {ERROR_NETNAME_DELETED, "a network share that went away",
         "the network connection was lost"},
        {ERROR_FILE_OFFLINE, "a OneDrive file kept online only",
         "the file is kept online only and cannot be fetched"},
        {ERROR_CANT_ACCESS_FILE, "a link of the Linux side Windows cannot follow",
         "the file cannot be reached (a link of a kind Windows cannot follow)"},
        {ERROR_USER_MAPPED_FILE, "a file another program maps into memory",
         "another program has the file open"},
        {ERROR_WRITE_PROTECT, "an SD card with its switch set", "the disk is write-protected"},
        {ERROR_FILE_CORRUPT, "a damaged file system", "the file system is damaged; check the disk"},
        {0x7FFF, "a code the program does not know",
         "the system reported a failure it gives no reason for"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemErrorCause(static_cast<int>(c.error)), c.words)
            << c.where << " (error " << c.error << ")";
    }
}

// The system's description as a fallback would have shown it: lower-case first, no full stop.
std::string systemsWordsFor(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words(text == nullptr ? L"" : text, length);
    LocalFree(text);
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' ||
                              words.back() == L' ' || words.back() == L'.')) {
        words.pop_back();
    }
    if (!words.empty()) {
        words[0] = static_cast<wchar_t>(towlower(words[0]));
    }
    return Utf8FromWide(words);
}

TEST(SystemErrorCause, NoWindowsErrorIsToldInTheSystemsOwnWords) {
    int described = 0;
    for (DWORD error = 1; error < 16000; ++error) {
        const std::string theirs = systemsWordsFor(error);
        if (theirs.empty()) {
            continue;
        }
        ++described;
        EXPECT_NE(SystemErrorCause(static_cast<int>(error)), theirs) << "error " << error;
    }
    EXPECT_GT(described, 100);  // the system has descriptions to compare with
}

}  // namespace

}  // namespace velloquin
