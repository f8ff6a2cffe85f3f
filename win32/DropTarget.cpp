#include "DropTarget.h"

#include <shellapi.h>

#include "velloquin/WideText.h"

namespace {

// The files a drop carries, as the core names them.
std::vector<std::string> droppedFiles(HDROP drop) {
    std::vector<std::string> files;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(length);
        files.push_back(velloquin::PathFromWide(path).string());
    }
    return files;
}

// The file list a drag offers; nothing when it offers none (text, a picture).
std::vector<std::string> filesOf(IDataObject* data) {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data == nullptr || FAILED(data->GetData(&format, &medium))) {
        return {};
    }
    std::vector<std::string> files;
    if (auto* drop = static_cast<HDROP>(GlobalLock(medium.hGlobal)); drop != nullptr) {
        try {
            files = droppedFiles(drop);
        } catch (...) {
            files.clear();
        }
        GlobalUnlock(medium.hGlobal);
    }
    ReleaseStgMedium(&medium);
    return files;
}

}  // namespace

HRESULT FileDropTarget::QueryInterface(REFIID id, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropTarget)) {
        *object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG FileDropTarget::AddRef() {
    return ++m_references;
}

ULONG FileDropTarget::Release() {
    return --m_references;
}

// Nothing may leave these calls but a result: they are called from the system's drag code. A
// window that cannot read the files (no memory left) refuses them.
HRESULT FileDropTarget::DragEnter(IDataObject* data, DWORD /*keys*/, POINTL /*point*/,
                                  DWORD* effect) {
    m_files = filesOf(data);
    return DragOver(0, {}, effect);
}

HRESULT FileDropTarget::DragOver(DWORD /*keys*/, POINTL /*point*/, DWORD* effect) {
    if (effect == nullptr) {
        return E_INVALIDARG;
    }
    *effect = effectFor(*effect);
    return S_OK;
}

HRESULT FileDropTarget::DragLeave() {
    m_files.clear();
    return S_OK;
}

HRESULT FileDropTarget::Drop(IDataObject* data, DWORD /*keys*/, POINTL /*point*/, DWORD* effect) {
    m_files = filesOf(data);
    const HRESULT result = DragOver(0, {}, effect);
    if (result == S_OK && *effect != DROPEFFECT_NONE) {
        try {
            m_dropped(std::move(m_files));
        } catch (...) {
            *effect = DROPEFFECT_NONE;
        }
    }
    m_files.clear();
    return result;
}

// A copy, where the drag allows one and the window takes the files: they are read, never moved.
DWORD FileDropTarget::effectFor(DWORD allowed) const {
    if ((allowed & DROPEFFECT_COPY) == 0 || m_files.empty()) {
        return DROPEFFECT_NONE;
    }
    try {
        return m_takes(m_files) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    } catch (...) {
        return DROPEFFECT_NONE;
    }
}
