#pragma once

// What the Win32 windows share: controls at pixel positions, fonts by pixel height, UTF-16
// text, sizes and places on the screen.

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>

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

// The size of a window of this style whose client area, below its menu bar when it has one,
// is width × height.
SIZE WindowSizeForClient(HWND window, int width, int height);

// Where a window of this size sits centred on the primary screen's work area.
POINT CentredOnScreen(SIZE windowSize);

// True while Shift, Ctrl or Alt is held, as the message being handled saw it.
bool IsModifierHeld();

// The folder the running program was started from.
std::wstring ProgramFolder();
