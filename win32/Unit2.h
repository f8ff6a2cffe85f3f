#pragma once

// AboutBox, the about box: the program's name, its logo, an author credit, a mail link and an
// ICQ number on a bevelled panel, and OK. Modeless and owned by the main window; created
// hidden with it and never destroyed before the program ends. OK and the close box hide it
// through the window logic, which also decides where it appears. Enter presses OK, Esc does
// nothing.

#include <windows.h>

#include <optional>

#include "Controls.h"
#include "WindowView.h"

namespace velloquin {
class WindowLogic;
}

class TAboutBox {
public:
    TAboutBox(HINSTANCE instance, HWND owner, velloquin::WindowLogic& logic);
    TAboutBox(const TAboutBox&) = delete;
    TAboutBox& operator=(const TAboutBox&) = delete;
    ~TAboutBox();

    [[nodiscard]] HWND window() const { return m_window; }

    void show(std::optional<velloquin::ScreenPoint> at);
    void raise();
    void hide();
    [[nodiscard]] velloquin::ScreenPoint position() const;

    // Gives the box's keyboard handling (Enter presses OK, Esc is swallowed) the first look at
    // a message from the message loop: true when it has been handled.
    bool preTranslateMessage(MSG& message);

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void createControls();
    void showLogo();
    HBRUSH colourLabel(HDC dc, HWND label) const;
    bool setCursorOver(HWND control) const;
    void paintPanel();
    void onActivate(bool active);
    void onCommand(int id, int notification);

    void OKButtonClick();
    void CommentsClick();

    velloquin::WindowLogic& m_logic;
    HWND m_window = nullptr;
    DpiLayout m_layout;
    int m_font;
    int m_productFont;
    int m_linkFont;
    int m_numberFont;
    HBITMAP m_logo = nullptr;
    HWND m_comments = nullptr;
    HWND m_icqNumber = nullptr;
    HWND m_okButton = nullptr;
};
