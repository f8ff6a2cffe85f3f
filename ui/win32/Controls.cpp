/*
 * Creates child controls and measures windows through plain Win32 calls, in pixels. A font from
 * PixelFont reaches CreateControl as a bare handle and FitLabelToText reads it back from the
 * label, so the Font object must outlive the controls that use it. WindowSizeForClient resizes the
 * window while measuring; its result can go to CentredOnScreen, and the caller still has to apply
 * both.
 */
#include "Controls.h"

#include <vector>

PixelRect Inside(const PixelRect& container, const PixelRect& rect) {
    return {container.x + rect.x, container.y + rect.y, rect.width, rect.height};
}

Font PixelFont(const wchar_t* face, int pixelHeight, FontStyle style) {
    LOGFONTW font{};
    font.lfHeight = -pixelHeight;
    font.lfWeight = style.bold ? FW_BOLD : FW_NORMAL;
    font.lfItalic = style.italic ? TRUE : FALSE;
    font.lfUnderline = style.underline ? TRUE : FALSE;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    // Cuts a face name longer than 31 characters, since the terminator takes the last of the
    // LF_FACESIZE places.
    lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    return Font(CreateFontIndirectW(&font));
}

HWND CreateControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style,
                   const PixelRect& at, int id, HFONT font) {
    HWND control = CreateWindowExW(
        0, className, text, WS_CHILD | WS_VISIBLE | style, at.x, at.y, at.width, at.height, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

void FitLabelToText(HWND label) {
    const int length = GetWindowTextLengthW(label);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(label, text.data(), length + 1);
    HDC dc = GetDC(label);
    // A fresh device context holds the system font, so the label's own is selected before
    // measuring and the previous one put back before release.
    HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), length, &extent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(label, dc);
    SetWindowPos(label, nullptr, 0, 0, extent.cx, metrics.tmHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The menu bar may wrap onto a second line in a narrow window, which AdjustWindowRectEx does
// not know: the size is corrected by what the window really got.
SIZE WindowSizeForClient(HWND window, int width, int height) {
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    const BOOL hasMenu = GetMenu(window) != nullptr ? TRUE : FALSE;
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, style, hasMenu, exStyle);
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(window, &client);
    // Adds whatever the client area fell short by: if 97 rows were asked for and a wrapped menu
    // bar left 77, the height grows by 20.
    return {frame.right - frame.left + width - client.right,
            frame.bottom - frame.top + height - client.bottom};
}

POINT CentredOnScreen(SIZE windowSize) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return {work.left + (work.right - work.left - windowSize.cx) / 2,
            work.top + (work.bottom - work.top - windowSize.cy) / 2};
}

bool IsModifierHeld() {
    for (const int key : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
        // GetKeyState sets the high bit of its SHORT for a key that is down, which makes the value
        // negative.
        if (GetKeyState(key) < 0) {
            return true;
        }
    }
    return false;
}

std::wstring ProgramFolder() {
    std::vector<wchar_t> path(32768);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    std::wstring folder(path.data(), length);
    folder.erase(folder.find_last_of(L'\\') + 1);
    return folder;
}
