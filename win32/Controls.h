#pragma once

// What the Win32 windows share: controls at pixel positions, fonts by pixel height, UTF-16
// text, sizes and places on the screen.

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A rectangle given relative to a container (a group box, a panel) as its window sees it.
PixelRect Inside(const PixelRect& container, const PixelRect& rect);

struct FontDeleter {
    void operator()(HFONT font) const { DeleteObject(font); }
};
using Font = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

struct FontStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// A font whose characters are `pixelHeight` pixels high (a negative lfHeight), whatever the
// display's DPI.
Font PixelFont(const wchar_t* face, int pixelHeight, FontStyle style = {});

// A child control of `parent` at a pixel rectangle of its client area, in `font`.
HWND CreateControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style,
                   const PixelRect& at, int id, HFONT font);

// Resizes a label to its text in its font: the text's width, the font's line height.
void FitLabelToText(HWND label);

// The DPI a window is shown at: its monitor's where the system tells it per window (Windows 10
// from 1607 on, per-monitor aware), the system's otherwise.
UINT WindowDpi(HWND window);

// A length of the layout (pixels at 96 DPI) at `dpi`, rounded to the nearest pixel; 96 gives it
// unchanged.
int Scaled(int pixels, UINT dpi);
// A rectangle of the layout at `dpi`: its edges are scaled, not its size, so rectangles that meet
// or overlap by a pixel at 96 DPI still do, and none moves by more than a pixel.
PixelRect Scaled(const PixelRect& rect, UINT dpi);

// The controls of one window with their places and fonts as the layout gives them at 96 DPI,
// put in place at any DPI with the window's client area: at the start and again when the window
// moves to a monitor of another DPI.
class DpiLayout {
public:
    // The layout of a window whose client area is `client` at 96 DPI.
    explicit DpiLayout(SIZE client) : m_client(client) {}

    // A font of the layout, by its height in pixels at 96 DPI; returns its number.
    int addFont(const wchar_t* face, int pixelHeight, FontStyle style = {});
    // A control at `at` (client coordinates at 96 DPI) in font number `font` (-1: none); a label
    // that `fitsText` is sized to its text in its font, keeping its place.
    void add(HWND control, const PixelRect& at, int font, bool fitsText = false);

    // Lays `window` out at `dpi`: makes the fonts at `dpi`, puts every control in place in them,
    // sizes the client area and has the whole window drawn again.
    void apply(HWND window, UINT dpi);
    // `window` moved to a monitor of another DPI (WM_DPICHANGED): laid out again at `dpi`, and
    // put where the system suggests.
    void applyMoved(HWND window, UINT dpi, const RECT& suggested);
    [[nodiscard]] UINT dpi() const { return m_dpi; }

private:
    void placeControls(UINT dpi);

    struct FontSpec {
        const wchar_t* face;
        int pixelHeight;
        FontStyle style;
    };
    struct Placed {
        HWND control;
        PixelRect at;
        int font;
        bool fitsText;
    };
    std::vector<FontSpec> m_fontSpecs;
    std::vector<Font> m_fonts;
    std::vector<Placed> m_controls;
    SIZE m_client;
    UINT m_dpi = 96;
};

// The size of a window of this style whose client area, below its menu bar when it has one,
// is width × height.
SIZE WindowSizeForClient(HWND window, int width, int height);

// Where a window of this size sits centred on the primary screen's work area.
POINT CentredOnScreen(SIZE windowSize);

// True while Shift, Ctrl or Alt is held, as the message being handled saw it.
bool IsModifierHeld();

// The folder the running program was started from.
std::wstring ProgramFolder();
