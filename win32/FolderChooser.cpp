#include "FolderChooser.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <memory>

namespace {

struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <typename Interface>
using ComPtr = std::unique_ptr<Interface, ComRelease>;

// The folder as the dialog takes it; nothing when it is gone, and the dialog then starts where
// the system chooses. SHCreateItemFromParsingName came with the dialog (Windows Vista) and is
// looked up, so that the program still starts on Windows XP.
ComPtr<IShellItem> shellItem(const std::wstring& folder) {
    using CreateItem = decltype(&::SHCreateItemFromParsingName);
    const auto createItem = reinterpret_cast<CreateItem>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"shell32.dll"), "SHCreateItemFromParsingName")));
    IShellItem* item = nullptr;
    if (folder.empty() || createItem == nullptr ||
        FAILED(createItem(folder.c_str(), nullptr, IID_PPV_ARGS(&item)))) {
        return nullptr;
    }
    return ComPtr<IShellItem>(item);
}

std::optional<std::wstring> fileSystemPath(IShellItem& item) {
    PWSTR path = nullptr;
    if (FAILED(item.GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        return std::nullopt;
    }
    std::wstring result(path);
    CoTaskMemFree(path);
    return result;
}

struct BrowserStart {
    const std::wstring& title;
    const std::wstring& folder;
};

// The shell's folder browser opens with the chooser's title as its caption and the start folder
// selected.
int CALLBACK startBrowser(HWND browser, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED) {
        const auto* start = reinterpret_cast<const BrowserStart*>(data);
        SetWindowTextW(browser, start->title.c_str());
        if (!start->folder.empty()) {
            SendMessageW(browser, BFFM_SETSELECTIONW, TRUE,
                         reinterpret_cast<LPARAM>(start->folder.c_str()));
        }
    }
    return 0;
}

// Windows XP has no folder dialog: the shell's folder browser (SHBrowseForFolderW) takes its
// place, with the same title, the same start folder, file-system folders only, and a field to
// type the folder's path into. Nothing when cancelled or when what was chosen is no folder on
// disk.
std::optional<std::wstring> browseForFolder(HWND owner, const std::wstring& title,
                                            const std::wstring& folder) {
    const BrowserStart start{title, folder};
    BROWSEINFOW browse{};
    browse.hwndOwner = owner;
    browse.lpszTitle = title.c_str();
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
    browse.lpfn = startBrowser;
    browse.lParam = reinterpret_cast<LPARAM>(&start);
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
    if (chosen == nullptr) {
        return std::nullopt;
    }
    std::wstring path(MAX_PATH, L'\0');
    const bool onDisk = SHGetPathFromIDListW(chosen, path.data()) != FALSE;
    CoTaskMemFree(chosen);
    if (!onDisk) {
        return std::nullopt;
    }
    path.resize(path.find(L'\0'));
    return path;
}

}  // namespace

// The start folder is set every time (SetFolder, not SetDefaultFolder), so the folder the system
// remembers for the program from earlier runs is never where it starts. A folder that was chosen
// is no recent document either. Where the system has no such dialog (Windows XP: the class is not
// registered), the shell's folder browser is shown instead.
std::optional<std::wstring> FolderChooser::execute(HWND owner) {
    IFileOpenDialog* created = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&created)))) {
        std::optional<std::wstring> folder = browseForFolder(owner, m_title, m_folder);
        if (folder) {
            m_folder = *folder;
        }
        return folder;
    }
    const ComPtr<IFileOpenDialog> dialog(created);
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_DONTADDTORECENT);
    dialog->SetTitle(m_title.c_str());
    if (const ComPtr<IShellItem> start = shellItem(m_folder)) {
        dialog->SetFolder(start.get());
    }
    IShellItem* chosen = nullptr;
    if (FAILED(dialog->Show(owner)) || FAILED(dialog->GetResult(&chosen))) {
        return std::nullopt;
    }
    const ComPtr<IShellItem> result(chosen);
    std::optional<std::wstring> folder = fileSystemPath(*result);
    if (folder) {
        m_folder = *folder;
    }
    return folder;
}
