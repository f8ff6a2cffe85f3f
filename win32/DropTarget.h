#pragma once

// The main window as an OLE drop target for files dragged onto it (from Explorer, or any
// program that offers a file list, CF_HDROP). While files hang over the window, the drag cursor
// shows a copy where the window would take them and the no-drop sign where it would not:
// WM_DROPFILES cannot refuse, so with it every file would show a copy. What the window takes,
// and what a drop does, it says through the two functions it gives; they run on the window's
// thread, inside the drag.
//
// The target lives as long as the window it is registered for (RegisterDragDrop, revoked as
// the window goes); COM's reference counts are kept but never end it.

#include <oleidl.h>
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class FileDropTarget final : public IDropTarget {
public:
    // Whether the window takes these files now; asked as the drag enters and at every move.
    using Takes = std::function<bool(const std::vector<std::string>& files)>;
    // The files dropped, when the window took them. It should hand them on and return: the
    // program the drag came from waits until it has.
    using Dropped = std::function<void(std::vector<std::string> files)>;

    FileDropTarget(Takes takes, Dropped dropped)
        : m_takes(std::move(takes)), m_dropped(std::move(dropped)) {}
    FileDropTarget(const FileDropTarget&) = delete;
    FileDropTarget& operator=(const FileDropTarget&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point,
                                        DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point,
                                   DWORD* effect) override;

private:
    [[nodiscard]] DWORD effectFor(DWORD allowed) const;

    Takes m_takes;
    Dropped m_dropped;
    std::vector<std::string> m_files;  // what the drag over the window carries
    ULONG m_references = 1;
};
