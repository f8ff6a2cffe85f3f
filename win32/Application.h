#pragma once

// Application, the program's application window, as the form library's application object
// gives one: titled "Velloquin", with the program's icon, it owns the taskbar button (and the
// entry Alt+Tab shows), the main window and the error boxes. It is shown but has no size, so
// nothing of it is seen but its taskbar button. Minimised from the taskbar it hides the
// program's windows, restored it shows again those that were showing; closed from the
// taskbar it closes the main window, which ends the program, unless a dialog or a box is up,
// which it brings forward instead. Activated, it hands the activation on to the program's
// window that had it last.

#include <windows.h>

#include <vector>

namespace velloquin {
class WindowLogic;
}

class TApplication {
public:
    explicit TApplication(HINSTANCE instance);
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    [[nodiscard]] HWND Handle() const { return m_window; }

    // The main window (closed by the taskbar's Close) and the logic that says whether a command
    // is running and shows what fails here; shows the application window.
    void setMainForm(HWND mainForm, velloquin::WindowLogic& logic);

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    bool onSysCommand(WPARAM command);
    void close();
    void minimize();
    void restore();
    void activateProgramWindow();
    [[nodiscard]] std::vector<HWND> programWindows() const;

    HWND m_window = nullptr;
    HWND m_mainForm = nullptr;
    velloquin::WindowLogic* m_logic = nullptr;
    std::vector<HWND> m_hidden;  // what minimising hid, to be shown again on restoring
};
