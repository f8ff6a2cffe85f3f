/*
 * Shows the system's open or save dialog and keeps the chosen path, which the next execute offers
 * again.
 */
#include "FileDialog.h"

#include <commdlg.h>

#include <vector>

namespace {

// Room for the longest path the system takes.
constexpr std::size_t kPathCapacity = 32768;

}  // namespace

FileDialog::FileDialog(Kind kind, const wchar_t* filter) : m_kind(kind), m_filter(filter) {}

std::optional<std::wstring> FileDialog::execute(HWND owner) {
    std::vector<wchar_t> name(kPathCapacity, L'\0');
    // copy writes no terminator; stopping one short leaves the last zero of the buffer in place.
    m_fileName.copy(name.data(), kPathCapacity - 1);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = m_filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrInitialDir = m_initialFolder.empty() ? nullptr : m_initialFolder.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY;
    const BOOL chosen =
        m_kind == Kind::Open ? GetOpenFileNameW(&dialog) : GetSaveFileNameW(&dialog);
    // Cancelling and a dialog that fails both end here, with m_fileName unchanged.
    if (chosen == FALSE) {
        return std::nullopt;
    }
    m_fileName = name.data();
    return m_fileName;
}
