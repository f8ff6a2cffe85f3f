#pragma once

// The progress window of a collection: a small modal window captioned "Velloquin" and owned by
// the main window (so it has no taskbar button of its own), with "K of N matches", the file name
// of the match being read (shortened in its middle when it is too long) and Cancel. The
// collection runs on a thread of its own; this window looks at its progress ten times a second
// from a message loop of its own, so the main window and this one go on painting whatever the
// work does. Cancel, Esc, Enter and the close box ask the work to stop; the window stays until
// it has. Laid out like the other windows at the layout's pixels times DPI/96, in the main
// window's fonts.

#include <windows.h>

#include <string>

#include "Controls.h"

namespace velloquin {
class CollectionJob;
class WindowLogic;
}  // namespace velloquin

class ProgressWindow {
public:
    // Created hidden over `owner`; `logic` shows what a handler lets through.
    ProgressWindow(HINSTANCE instance, HWND owner, velloquin::CollectionJob& job,
                   velloquin::WindowLogic& logic);
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;
    ~ProgressWindow();

    // Shows the window and runs its message loop until the job has finished. The caller
    // disables the owner meanwhile and enables it again before the window goes, so that the
    // system hands the activation back to the owner.
    void watch();

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void createControls();
    void show();
    void runMessageLoop();
    void onTimer();
    void onActivate(bool active);
    void onCommand(int id, int notification);
    void showProgress();
    void CancelClick();

    velloquin::CollectionJob& m_job;
    velloquin::WindowLogic& m_logic;
    HWND m_window = nullptr;
    DpiLayout m_layout;
    int m_labelFont;
    int m_buttonFont;
    HWND m_count = nullptr;
    HWND m_match = nullptr;
    HWND m_cancel = nullptr;
    std::wstring m_countShown;
    std::wstring m_matchShown;
    bool m_finished = false;
};
