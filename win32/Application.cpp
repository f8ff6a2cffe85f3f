#include "Application.h"

#include "WindowLogic.h"
#include "WindowProcedure.h"
#include "WindowTexts.h"
#include "velloquin/WideText.h"

namespace {

constexpr wchar_t kClassName[] = L"TApplication";
// Hands the activation on once the message that brought it has been handled: by then a
// window disabled for an error box is enabled again.
constexpr UINT kActivateProgramWindow = WM_APP + 1;

// A caption, a window menu and a minimise box, for the taskbar button's menu; no size.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;

HICON loadIcon(HINSTANCE instance, int sizeMetricX, int sizeMetricY) {
    return static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                         GetSystemMetrics(sizeMetricX),
                                         GetSystemMetrics(sizeMetricY), LR_DEFAULTCOLOR));
}

// Whether `owner` owns `window`, directly or through other windows. Not GA_ROOTOWNER: that
// follows owners of pop-up windows only, and the main window is none.
bool isOwnedBy(HWND window, HWND owner) {
    for (HWND up = GetWindow(window, GW_OWNER); up != nullptr; up = GetWindow(up, GW_OWNER)) {
        if (up == owner) {
            return true;
        }
    }
    return false;
}

}  // namespace

TApplication::TApplication(HINSTANCE instance) {
    const HICON icon = loadIcon(instance, SM_CXICON, SM_CYICON);
    const HICON smallIcon = loadIcon(instance, SM_CXSMICON, SM_CYSMICON);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon;
    windowClass.hIconSm = smallIcon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    m_window =
        CreateWindowExW(0, kClassName, velloquin::WideText(velloquin::kApplicationTitle).c_str(),
                        kStyle, (work.left + work.right) / 2, (work.top + work.bottom) / 2, 0, 0,
                        nullptr, nullptr, instance, this);
    // For whoever asks the window rather than its class (a taskbar, Alt+Tab).
    SendMessageW(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
}

void TApplication::setMainForm(HWND mainForm, velloquin::WindowLogic& logic) {
    m_mainForm = mainForm;
    m_logic = &logic;
    ShowWindow(m_window, SW_SHOWNOACTIVATE);
}

LRESULT CALLBACK TApplication::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<TApplication*>(create->lpCreateParams);
        self->m_window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TApplication*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr || self->m_logic == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return HandleMessageSafely(*self->m_logic,
                               [&] { return self->handleMessage(message, wParam, lParam); });
}

LRESULT TApplication::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SYSCOMMAND:
            if (onSysCommand(wParam)) {
                return 0;
            }
            break;
        case WM_CLOSE:
            close();
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0) {
                PostMessageW(m_window, kActivateProgramWindow, 0, 0);
            }
            return 0;
        case kActivateProgramWindow:
            activateProgramWindow();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

bool TApplication::onSysCommand(WPARAM command) {
    switch (command & 0xFFF0) {
        case SC_MINIMIZE:
            minimize();
            return true;
        case SC_RESTORE:
            restore();
            return true;
        default:
            return false;
    }
}

// While a command has a dialog or a box up, Close brings that window forward instead of ending
// the program, as Windows does for a program whose main window is disabled: what the user is
// in the middle of is not lost. Otherwise it closes the main window, as its close box does.
void TApplication::close() {
    if (!m_logic->commandRunning()) {
        PostMessageW(m_mainForm, WM_CLOSE, 0, 0);
    } else if (IsIconic(m_window) != FALSE) {
        restore();
    } else {
        activateProgramWindow();
    }
}

void TApplication::minimize() {
    if (IsIconic(m_window) != FALSE) {
        return;
    }
    m_hidden = programWindows();
    for (HWND window : m_hidden) {
        ShowWindow(window, SW_HIDE);
    }
    ShowWindow(m_window, SW_MINIMIZE);
}

void TApplication::restore() {
    ShowWindow(m_window, SW_RESTORE);
    // Bottom first: they were listed from the top of the stack down.
    for (auto window = m_hidden.rbegin(); window != m_hidden.rend(); ++window) {
        ShowWindow(*window, SW_SHOWNA);
    }
    m_hidden.clear();
    activateProgramWindow();
}

// The window of the program the user had last (an error box, the main window, or what the
// main window owns: the about box, a dialog); nothing while the program is minimised.
void TApplication::activateProgramWindow() {
    if (IsIconic(m_window) != FALSE) {
        return;
    }
    HWND target = GetLastActivePopup(m_window);
    target = GetLastActivePopup(target == m_window ? m_mainForm : target);
    if (IsWindowVisible(target) != FALSE && IsWindowEnabled(target) != FALSE) {
        SetForegroundWindow(target);
    }
}

// The visible top-level windows this application window owns, directly or through another.
std::vector<HWND> TApplication::programWindows() const {
    struct Search {
        HWND application;
        std::vector<HWND> windows;
    } search{m_window, {}};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM lParam) WINAPI -> BOOL {
            auto* result = reinterpret_cast<Search*>(lParam);
            if (IsWindowVisible(window) != FALSE && isOwnedBy(window, result->application)) {
                result->windows.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.windows;
}
