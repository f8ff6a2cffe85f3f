#include "Unit2.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "JpegDecoder.h"
#include "Resources.h"
#include "WindowLogic.h"
#include "WindowProcedure.h"
#include "WindowTexts.h"
#include "velloquin/WideText.h"

namespace {

constexpr wchar_t kClassName[] = L"TAboutBox";

constexpr int kClientWidth = 298;
constexpr int kClientHeight = 113;
constexpr PixelRect kPanel1{8, 8, 281, 73};
constexpr int kCommentsId = 10;

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

void registerClass(HINSTANCE instance, WNDPROC windowProc) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
}

// The logo's JPEG bytes as the resources hold them, or nothing.
std::span<const std::uint8_t> logoBytes() {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_LOGO), MAKEINTRESOURCEW(10));
    HGLOBAL loaded = found != nullptr ? LoadResource(nullptr, found) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) {
        return {};
    }
    return {static_cast<const std::uint8_t*>(bytes), SizeofResource(nullptr, found)};
}

// A top-down 24-bit bitmap of the picture: rows of blue, green, red, each padded to 4 bytes.
HBITMAP bitmapOf(const velloquin::RgbImage& picture) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
        return nullptr;
    }
    const auto width = static_cast<std::size_t>(picture.width);
    const std::size_t stride = (width * 3 + 3) / 4 * 4;
    auto* rows = static_cast<std::uint8_t*>(bits);
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
        const std::uint8_t* from = picture.pixels.data() + y * width * 3;
        std::uint8_t* to = rows + y * stride;
        for (std::size_t x = 0; x < width; ++x) {
            to[x * 3] = from[x * 3 + 2];
            to[x * 3 + 1] = from[x * 3 + 1];
            to[x * 3 + 2] = from[x * 3];
        }
    }
    GdiFlush();
    return bitmap;
}

}  // namespace

TAboutBox::TAboutBox(HINSTANCE instance, HWND owner, velloquin::WindowLogic& logic)
    : m_logic(logic),
      m_layout({kClientWidth, kClientHeight}),
      m_font(m_layout.addFont(L"MS Sans Serif", 11)),
      m_productFont(m_layout.addFont(L"Arial", 16, {.bold = true})),
      m_linkFont(m_layout.addFont(L"MS Sans Serif", 11, {.bold = true, .underline = true})),
      m_numberFont(m_layout.addFont(L"MS Sans Serif", 11, {.bold = true})) {
    registerClass(instance, windowProc);
    m_window = CreateWindowExW(kExStyle, kClassName,
                               velloquin::WideText(velloquin::kAboutBoxCaption).c_str(), kStyle, 0,
                               0, kClientWidth, kClientHeight, owner, nullptr, instance, this);
    createControls();
    showLogo();
    m_layout.apply(m_window, WindowDpi(m_window));
}

TAboutBox::~TAboutBox() {
    if (m_logo != nullptr) {
        DeleteObject(m_logo);
    }
}

// Every label sizes itself to its text in its font, at its place.
void TAboutBox::createControls() {
    const auto label = [this](std::string_view text, const PixelRect& at, int font, int id = 0) {
        const DWORD notify = id != 0 ? SS_NOTIFY : 0;
        HWND control =
            CreateControl(m_window, L"STATIC", velloquin::WideText(text).c_str(),
                          SS_LEFT | SS_NOPREFIX | notify, Inside(kPanel1, at), id, nullptr);
        m_layout.add(control, Inside(kPanel1, at), font, true);
        return control;
    };
    label(velloquin::kProductName, {88, 8, 158, 19}, m_productFont);
    label(velloquin::kCreditLine, {88, 32, 178, 13}, m_font);
    label(velloquin::kMailtoLabel, {8, 48, 34, 13}, m_font);
    m_comments = label(velloquin::kContactAddress, {48, 48, 102, 13}, m_linkFont, kCommentsId);
    label(velloquin::kIcqLabel, {168, 48, 31, 13}, m_font);
    m_icqNumber = label(velloquin::kIcqNumber, {200, 48, 43, 13}, m_numberFont);
    const PixelRect okAt{111, 84, 75, 25};
    m_okButton = CreateControl(m_window, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, okAt,
                               IDOK, nullptr);
    m_layout.add(m_okButton, okAt, m_font);
}

// The logo is decoded by libjpeg from the bytes compiled into the program. Should they ever be
// damaged, the box shows no logo rather than failing.
void TAboutBox::showLogo() {
    const velloquin::JpegDecoding decoded = velloquin::DecodeJpeg(logoBytes());
    if (!decoded.image) {
        return;
    }
    m_logo = bitmapOf(*decoded.image);
    // Drawn to the label's size, which the layout scales; at 96 DPI that is the picture's own.
    const PixelRect at = Inside(kPanel1, {8, 8, decoded.image->width, decoded.image->height});
    HWND programIcon =
        CreateControl(m_window, L"STATIC", nullptr, SS_BITMAP | SS_REALSIZECONTROL, at, 0, nullptr);
    SendMessageW(programIcon, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_logo));
    m_layout.add(programIcon, at, -1);
}

void TAboutBox::show(std::optional<velloquin::ScreenPoint> at) {
    RECT frame{};
    GetWindowRect(m_window, &frame);
    const POINT place = at ? POINT{at->x, at->y}
                           : CentredOnScreen({frame.right - frame.left, frame.bottom - frame.top});
    SetWindowPos(m_window, HWND_TOP, place.x, place.y, 0, 0, SWP_NOSIZE);
    ShowWindow(m_window, SW_SHOW);
    SetForegroundWindow(m_window);
}

void TAboutBox::raise() {
    SetForegroundWindow(m_window);
    BringWindowToTop(m_window);
}

void TAboutBox::hide() {
    ShowWindow(m_window, SW_HIDE);
}

velloquin::ScreenPoint TAboutBox::position() const {
    RECT frame{};
    GetWindowRect(m_window, &frame);
    return {frame.left, frame.top};
}

// Enter with Shift, Ctrl or Alt held would press OK through IsDialogMessageW as well; it goes
// the ordinary way instead, to OK, which takes no Enter, and to the system, which then knows
// that a released Alt was part of a key combination and opens no menu. IsDialogMessageW turns
// Esc into IDCANCEL, which the box ignores.
bool TAboutBox::preTranslateMessage(MSG& message) {
    if (message.hwnd != m_window && !IsChild(m_window, message.hwnd)) {
        return false;
    }
    const bool keyDown = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    if (keyDown && message.wParam == VK_RETURN && IsModifierHeld()) {
        return false;
    }
    return IsDialogMessageW(m_window, &message) != FALSE;
}

LRESULT CALLBACK TAboutBox::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<TAboutBox*>(create->lpCreateParams);
        self->m_window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TAboutBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return HandleMessageSafely(self->m_logic,
                               [&] { return self->handleMessage(message, wParam, lParam); });
}

LRESULT TAboutBox::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            onCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_CLOSE:
            m_logic.HideAbout();
            return 0;
        case WM_ACTIVATE:
            onActivate(LOWORD(wParam) != WA_INACTIVE);
            return 0;
        case DM_GETDEFID:
            return MAKELRESULT(IDOK, DC_HASDEFID);
        case WM_CTLCOLORSTATIC:
            return reinterpret_cast<LRESULT>(
                colourLabel(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
        case WM_SETCURSOR:
            if (setCursorOver(reinterpret_cast<HWND>(wParam))) {
                return TRUE;
            }
            break;
        case WM_PAINT:
            paintPanel();
            return 0;
        case WM_DPICHANGED:
            m_layout.applyMoved(m_window, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        default:
            break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

// OK is the only control that takes the focus; it gets it back whenever the box is activated,
// so that Enter presses it.
void TAboutBox::onActivate(bool active) {
    if (active) {
        SetFocus(m_okButton);
    }
}

HBRUSH TAboutBox::colourLabel(HDC dc, HWND label) const {
    if (label == m_comments) {
        SetTextColor(dc, kBlue);
    } else if (label == m_icqNumber) {
        SetTextColor(dc, kRed);
    } else {
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    }
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return GetSysColorBrush(COLOR_BTNFACE);
}

bool TAboutBox::setCursorOver(HWND control) const {
    if (control != m_comments) {
        return false;
    }
    SetCursor(LoadCursorW(nullptr, IDC_HAND));
    return true;
}

// Panel1: a lowered outer and a raised inner bevel, one pixel each, around the box's colour.
void TAboutBox::paintPanel() {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(m_window, &paint);
    const PixelRect at = Scaled(kPanel1, m_layout.dpi());
    RECT panel{at.x, at.y, at.x + at.width, at.y + at.height};
    DrawEdge(dc, &panel, BDR_SUNKENOUTER | BDR_RAISEDINNER, BF_RECT);
    EndPaint(m_window, &paint);
}

void TAboutBox::onCommand(int id, int notification) {
    if (id == IDOK && notification == BN_CLICKED) {
        OKButtonClick();
    } else if (id == kCommentsId && notification == STN_CLICKED) {
        CommentsClick();
    }
}

void TAboutBox::OKButtonClick() {
    m_logic.HideAbout();
}

// The mail program starts from a thread of its own: ShellExecuteW may wait inside a message
// loop of its own (COM, DDE), which would hand keys meant for the box, Enter among them,
// straight to its controls and past the box's keyboard handling.
// The address is made before the thread starts: nothing may throw on it.
void TAboutBox::CommentsClick() {
    std::thread([about = m_window,
                 url = velloquin::WideText("mailto:" + std::string(velloquin::kContactAddress))] {
        const HRESULT com =
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ShellExecuteW(about, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        if (SUCCEEDED(com)) {
            CoUninitialize();
        }
    }).detach();
}
