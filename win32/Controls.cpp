/*
 * Turns a window layout written in pixels at 96 DPI into placed controls, fonts and window sizes
 * at the DPI in use. DpiLayout first records fonts and controls through addFont and add; apply
 * then has placeControls scale them and sizes the window around the scaled client area, and
 * applyMoved repeats this for a new DPI. The recorded 96 DPI values are not overwritten, so
 * repeated changes of DPI add up no rounding errors. The layout owns its fonts, which the controls
 * merely refer to.
 */
#include "Controls.h"

#include <utility>
#include <vector>

namespace {

constexpr UINT kLayoutDpi = 96;

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);

// GetDpiForWindow where the system has it; looked up, so that the program still starts on
// systems older than Windows 10 1607.
GetDpiForWindowFunction getDpiForWindow() {
    // Looked up on the first call only; a null result is kept too and sends WindowDpi on to the
    // system's DPI.
    static const auto function = reinterpret_cast<GetDpiForWindowFunction>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    return function;
}

}  // namespace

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
    lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    return Font(CreateFontIndirectW(&font));
}

HWND CreateControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style,
                   const PixelRect& at, int id, HFONT font) {
    HWND control = CreateWindowExW(
        0, className, text, WS_CHILD | WS_VISIBLE | style, at.x, at.y, at.width, at.height, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
    // The control does not take the font over: the caller must keep it alive while the control
    // uses it.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

UINT WindowDpi(HWND window) {
    if (const GetDpiForWindowFunction perWindow = getDpiForWindow(); perWindow != nullptr) {
        if (const UINT dpi = perWindow(window); dpi != 0) {
            return dpi;
        }
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kLayoutDpi;
}

int Scaled(int pixels, UINT dpi) {
    return MulDiv(pixels, static_cast<int>(dpi), static_cast<int>(kLayoutDpi));
}

PixelRect Scaled(const PixelRect& rect, UINT dpi) {
    const int left = Scaled(rect.x, dpi);
    const int top = Scaled(rect.y, dpi);
    // At 120 DPI, x 1 and width 1 give a left edge of 1 and a right edge of 2.5, rounded to 3, so
    // the width is 2 and a neighbour at x 2 starts at 3 as well. Scaling the width alone would
    // give 1 and leave a gap.
    return {left, top, Scaled(rect.x + rect.width, dpi) - left,
            Scaled(rect.y + rect.height, dpi) - top};
}

int DpiLayout::addFont(const wchar_t* face, int pixelHeight, FontStyle style) {
    // Only the pointer to the face name is kept, so the string must outlive the layout.
    m_fontSpecs.push_back({face, pixelHeight, style});
    return static_cast<int>(m_fontSpecs.size()) - 1;
}

void DpiLayout::add(HWND control, const PixelRect& at, int font, bool fitsText) {
    m_controls.push_back({control, at, font, fitsText});
}

void DpiLayout::apply(HWND window, UINT dpi) {
    placeControls(dpi);
    // This call already resizes the window in order to measure it; the one below sets the
    // corrected size.
    const SIZE size = WindowSizeForClient(window, Scaled(static_cast<int>(m_client.cx), dpi),
                                          Scaled(static_cast<int>(m_client.cy), dpi));
    SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window, nullptr, TRUE);
}

void DpiLayout::applyMoved(HWND window, UINT dpi, const RECT& suggested) {
    apply(window, dpi);
    // Only the suggested corner is used, as the size comes from the layout.
    SetWindowPos(window, nullptr, suggested.left, suggested.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The controls change to the new fonts before the old ones are deleted.
void DpiLayout::placeControls(UINT dpi) {
    std::vector<Font> fonts;
    for (const FontSpec& spec : m_fontSpecs) {
        fonts.push_back(PixelFont(spec.face, Scaled(spec.pixelHeight, dpi), spec.style));
    }
    for (const Placed& placed : m_controls) {
        // A negative number leaves the control's font as it is; one that addFont never gave makes
        // at() throw.
        HFONT font =
            placed.font >= 0 ? fonts.at(static_cast<std::size_t>(placed.font)).get() : nullptr;
        if (font != nullptr) {
            SendMessageW(placed.control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        }
        const PixelRect at = Scaled(placed.at, dpi);
        SetWindowPos(placed.control, nullptr, at.x, at.y, at.width, at.height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        // Comes last: the label is measured in the font just set, and the placing above would undo
        // its fitted size.
        if (placed.fitsText) {
            FitLabelToText(placed.control);
        }
    }
    m_fonts = std::move(fonts);
    m_dpi = dpi;
}

void FitLabelToText(HWND label) {
    const int length = GetWindowTextLengthW(label);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(label, text.data(), length + 1);
    HDC dc = GetDC(label);
    HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), length, &extent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(label, dc);
    // The height comes from the font, so an empty label shrinks to no width but keeps its line
    // height.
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
    // If 200 is wanted, the frame comes to 250 and a wrapped menu leaves a client height of 180,
    // the result is 250 + 200 - 180 = 270.
    return {frame.right - frame.left + width - client.right,
            frame.bottom - frame.top + height - client.bottom};
}

POINT CentredOnScreen(SIZE windowSize) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // A window larger than the work area gets a negative offset and sticks out equally on both
    // sides.
    return {work.left + (work.right - work.left - windowSize.cx) / 2,
            work.top + (work.bottom - work.top - windowSize.cy) / 2};
}

bool IsModifierHeld() {
    for (const int key : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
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
    // Keeps the final backslash, so a file name can be appended directly. Without any backslash,
    // npos + 1 wraps to 0 and the folder becomes empty.
    folder.erase(folder.find_last_of(L'\\') + 1);
    return folder;
}
