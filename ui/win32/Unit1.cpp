#include "Unit1.h"

#include <commctrl.h>
#include <shellapi.h>

#include <exception>

#include "Resources.h"
#include "velloquin/WindowsText.h"

namespace {

constexpr wchar_t kClassName[] = L"TForm1";
constexpr wchar_t kApplicationTitle[] = L"Velloquin";

constexpr int kClientWidth = 217;
constexpr int kClientHeight = 97;
constexpr std::array<PixelRect, 2> kGroupBoxes{PixelRect{0, 0, 217, 49}, PixelRect{0, 48, 217, 49}};
constexpr PixelRect kStatusLabel{8, 24, 121, 19};
constexpr PixelRect kSaveButton{152, 16, 57, 25};
constexpr std::array<int, 2> kSaveIds{11, 12};

// A small tool-window caption with the close box only, a fixed frame, and a taskbar entry all
// the same. No WS_CLIPCHILDREN: group boxes would then paint black under Wine.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_APPWINDOW | WS_EX_ACCEPTFILES;

void registerClass(HINSTANCE instance, WNDPROC windowProc) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = static_cast<HICON>(
        LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                   GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    windowClass.hIconSm = static_cast<HICON>(
        LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                   GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
}

// The only file of a drop, if it is a single file whose name ends in .pkm, in any case.
std::optional<std::wstring> droppedMatch(HDROP drop) {
    if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) != 1) {
        return std::nullopt;
    }
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    DragQueryFileW(drop, 0, path.data(), length + 1);
    path.resize(length);
    constexpr std::wstring_view kExtension = L".pkm";
    if (path.size() < kExtension.size() ||
        CompareStringOrdinal(path.c_str() + path.size() - kExtension.size(),
                             static_cast<int>(kExtension.size()), kExtension.data(),
                             static_cast<int>(kExtension.size()), TRUE) != CSTR_EQUAL) {
        return std::nullopt;
    }
    return path;
}

// While a dialog or the error box is up, the about box takes no input either: the system
// disables only the owner it is given.
class AboutBoxDisabled {
public:
    explicit AboutBoxDisabled(HWND aboutBox) : m_aboutBox(aboutBox) {
        EnableWindow(m_aboutBox, FALSE);
    }
    AboutBoxDisabled(const AboutBoxDisabled&) = delete;
    AboutBoxDisabled& operator=(const AboutBoxDisabled&) = delete;
    ~AboutBoxDisabled() { EnableWindow(m_aboutBox, TRUE); }

private:
    HWND m_aboutBox;
};

}  // namespace

TForm1::TForm1(HINSTANCE instance)
    : OpenDialog1(FileDialog::Kind::Open, L"FM'05 Matches\0*.pkm\0"),
      SaveDialog1(FileDialog::Kind::Save, L"FM'05 Tactics\0*.tac\0"),
      m_instance(instance),
      m_font(PixelFont(L"MS Sans Serif", 11)),
      m_groupFont(PixelFont(L"Times New Roman", 19)),
      m_statusFont(PixelFont(L"Times New Roman", 16, {.italic = true})),
      m_buttonFont(PixelFont(L"Times New Roman", 11)) {
    registerClass(instance, windowProc);
    m_window = CreateWindowExW(
        kExStyle, kClassName, L"Velloquin by Haldrune", kStyle, 0, 0, kClientWidth, kClientHeight,
        nullptr, LoadMenuW(instance, MAKEINTRESOURCEW(IDM_MAINMENU1)), instance, this);
    const SIZE size = WindowSizeForClient(m_window, kClientWidth, kClientHeight);
    const POINT place = CentredOnScreen(size);
    SetWindowPos(m_window, nullptr, place.x, place.y, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    createControls();
    FormCreate();
    m_aboutBox = std::make_unique<TAboutBox>(instance, m_window, m_logic);
    m_logic.Start();
}

void TForm1::show(int showCommand) {
    ShowWindow(m_window, showCommand);
    UpdateWindow(m_window);
}

// Group boxes first, so that the labels and buttons inside them lie above them.
void TForm1::createControls() {
    SendMessageW(m_window, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.get()), FALSE);
    for (const int k : {1, 2}) {
        createGroup(k);
    }
}

void TForm1::createGroup(int k) {
    const PixelRect& box = kGroupBoxes.at(static_cast<std::size_t>(k - 1));
    const std::wstring caption = L"Tactic #" + std::to_wstring(k);
    CreateControl(m_window, L"BUTTON", caption.c_str(), BS_GROUPBOX, box, 0, m_groupFont.get());
    TacticGroup& controls = group(k);
    controls.status = CreateControl(m_window, L"STATIC", L"", SS_LEFT | SS_NOPREFIX,
                                    Inside(box, kStatusLabel), 0, m_statusFont.get());
    controls.save = CreateControl(m_window, L"BUTTON", L"Save as...", BS_PUSHBUTTON | WS_TABSTOP,
                                  Inside(box, kSaveButton),
                                  kSaveIds.at(static_cast<std::size_t>(k - 1)), m_buttonFont.get());
    controls.tooltip = createTooltip(controls.save);
}

HWND TForm1::createTooltip(HWND button) {
    HWND tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                   m_window, nullptr, m_instance, nullptr);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = m_window;
    tool.uId = reinterpret_cast<UINT_PTR>(button);
    tool.lpszText = const_cast<wchar_t*>(L"Save");
    SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    return tooltip;
}

void TForm1::FormCreate() {
    const std::wstring programFolder = ProgramFolder();
    SaveDialog1.setInitialFolder(programFolder);
    OpenDialog1.setInitialFolder(programFolder);
}

// No exception leaves a window procedure: the window logic shows its own failures, and
// anything else that fails on the way is shown here the same way.
LRESULT CALLBACK TForm1::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<TForm1*>(create->lpCreateParams);
        self->m_window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    try {
        return self->handleMessage(message, wParam, lParam);
    } catch (...) {
        self->m_logic.ShowFailure(std::current_exception());
    }
    return 0;
}

LRESULT TForm1::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            onCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_DROPFILES:
            WMDropFiles(reinterpret_cast<HDROP>(wParam));
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(m_window, message, wParam, lParam);
    }
}

void TForm1::onCommand(int id, int notification) {
    switch (id) {
        case IDM_N2:
            N2Click();
            break;
        case IDM_N3:
            N3Click();
            break;
        case IDM_N4:
            N4Click();
            break;
        default:
            if (notification == BN_CLICKED && id == kSaveIds[0]) {
                save1Click();
            } else if (notification == BN_CLICKED && id == kSaveIds[1]) {
                save2Click();
            }
            break;
    }
}

void TForm1::N2Click() {
    m_logic.Load();
}

void TForm1::N3Click() {
    m_logic.Exit();
}

void TForm1::N4Click() {
    m_logic.About();
}

void TForm1::save1Click() {
    m_logic.Save(1);
}

void TForm1::save2Click() {
    m_logic.Save(2);
}

// The dropped file becomes the open dialog's remembered name, as if it had been chosen there.
// The drop is released first, so that the file manager is not kept waiting during the scan.
void TForm1::WMDropFiles(HDROP drop) {
    const std::optional<std::wstring> path = droppedMatch(drop);
    DragFinish(drop);
    if (!path) {
        return;
    }
    OpenDialog1.setFileName(*path);
    m_logic.LoadDropped(velloquin::CorePathFromWide(*path));
}

void TForm1::setStatusText(int k, const std::string& text) {
    SetWindowTextW(group(k).status, velloquin::WideText(text).c_str());
}

// The tooltip "Save" is offered only while saving can be done. A button that loses its
// enabled state while it has the focus hands the focus to the window, which keeps the
// keyboard working.
void TForm1::setSaveEnabled(int k, bool enabled) {
    TacticGroup& controls = group(k);
    if (!enabled && GetFocus() == controls.save) {
        SetFocus(m_window);
    }
    EnableWindow(controls.save, enabled ? TRUE : FALSE);
    SendMessageW(controls.tooltip, TTM_ACTIVATE, enabled ? TRUE : FALSE, 0);
}

std::optional<std::string> TForm1::askFile(FileDialog& dialog) {
    const AboutBoxDisabled aboutBoxDisabled(aboutBoxWindow());
    const std::optional<std::wstring> chosen = dialog.execute(m_window);
    if (!chosen) {
        return std::nullopt;
    }
    return velloquin::CorePathFromWide(*chosen);
}

std::optional<std::string> TForm1::askMatchFile() {
    return askFile(OpenDialog1);
}

std::optional<std::string> TForm1::askTacticFile() {
    return askFile(SaveDialog1);
}

void TForm1::showErrorBox(const std::string& message) {
    const AboutBoxDisabled aboutBoxDisabled(aboutBoxWindow());
    MessageBoxW(m_window, velloquin::WideText(message).c_str(), kApplicationTitle,
                MB_OK | MB_ICONERROR);
}

// Nothing while the main window is still being built.
HWND TForm1::aboutBoxWindow() const {
    return m_aboutBox ? m_aboutBox->window() : nullptr;
}

void TForm1::showAboutBox(std::optional<velloquin::ScreenPoint> at) {
    m_aboutBox->show(at);
}

void TForm1::raiseAboutBox() {
    m_aboutBox->raise();
}

void TForm1::hideAboutBox() {
    m_aboutBox->hide();
}

velloquin::ScreenPoint TForm1::aboutBoxPosition() const {
    return m_aboutBox->position();
}

// Ends the process where it stands: no window is asked to close, nothing else runs.
void TForm1::quit() {
    ExitProcess(0);
}
