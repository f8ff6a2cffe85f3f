#include "FolderChooser.h"

#include <shobjidl.h>

#include <memory>
#include <stdexcept>

namespace {

struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <typename Interface>
using ComPtr = std::unique_ptr<Interface, ComRelease>;

// The folder as the dialog takes it; nothing when it is gone, and the dialog then starts where
// the system chooses.
ComPtr<IShellItem> shellItem(const std::wstring& folder) {
    IShellItem* item = nullptr;
    if (folder.empty() ||
        FAILED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_PPV_ARGS(&item)))) {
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

}  // namespace

// The start folder is set every time (SetFolder, not SetDefaultFolder), so the folder the system
// remembers for the program from earlier runs is never where it starts. A folder that was chosen
// is no recent document either.
std::optional<std::wstring> FolderChooser::execute(HWND owner) {
    IFileOpenDialog* created = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&created)))) {
        throw std::runtime_error("The folder dialog cannot be shown");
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
