#include "Unit1.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "ProgressWindow.h"
#include "Resources.h"
#include "StartFolder.h"
#include "WindowProcedure.h"
#include "WindowTexts.h"
#include "velloquin/WideText.h"

namespace {

constexpr wchar_t kClassName[] = L"TForm1";

constexpr int kClientWidth = 217;
constexpr int kClientHeight = 97;
constexpr std::array<PixelRect, 2> kGroupBoxes{PixelRect{0, 0, 217, 49}, PixelRect{0, 48, 217, 49}};
constexpr PixelRect kStatusLabel{8, 24, 121, 19};
constexpr PixelRect kSaveButton{152, 16, 57, 25};
constexpr std::array<int, 2> kSaveIds{11, 12};

// A small tool-window caption with the close box only and a fixed frame; the taskbar entry is
// the application window's. No WS_CLIPCHILDREN: group boxes would then paint black under Wine.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_TOOLWINDOW;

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

// The files a message of postFiles carries, owned from here on.
std::vector<std::string> takePosted(LPARAM files) {
    const std::unique_ptr<std::vector<std::string>> posted(
        reinterpret_cast<std::vector<std::string>*>(files));
    return std::move(*posted);
}

}  // namespace

// While a dialog, the progress window or a box is up, the about box takes no input either (the
// system disables only the owner it is given); the drop target refuses files meanwhile, since
// the window logic runs one command at a time. The focused Save as... button gets the focus
// back afterwards: the system takes it from a window it disables.
class TForm1::ModalScope {
public:
    // `ownedByForm`: the system disables the form as the owner of the modal window; otherwise
    // (an error box, owned by the application window, or the progress window, whose message
    // loop is the program's own) this does.
    ModalScope(TForm1& form, bool ownedByForm)
        : m_form(form), m_aboutBox(form.aboutBoxWindow()), m_disableForm(!ownedByForm) {
        m_form.rememberFocus();
        EnableWindow(m_aboutBox, FALSE);
        if (m_disableForm) {
            EnableWindow(m_form.m_window, FALSE);
        }
    }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
    ~ModalScope() {
        if (m_disableForm) {
            EnableWindow(m_form.m_window, TRUE);
        }
        EnableWindow(m_aboutBox, TRUE);
        if (GetActiveWindow() == m_form.m_window) {
            m_form.restoreFocus();
        }
    }

private:
    TForm1& m_form;
    HWND m_aboutBox;
    bool m_disableForm;
};

TForm1::TForm1(HINSTANCE instance, TApplication& application)
    : OpenDialog1(FileDialog::Kind::Open, L"FM'05 Matches\0*.pkm\0"),
      SaveDialog1(FileDialog::Kind::Save, L"FM'05 Tactics\0*.tac\0"),
      FolderDialog(velloquin::WideText(velloquin::kFolderChooserTitle)),
      m_instance(instance),
      m_application(application.Handle()),
      m_layout({kClientWidth, kClientHeight}),
      m_groupFont(m_layout.addFont(L"Times New Roman", 19)),
      m_statusFont(m_layout.addFont(L"Times New Roman", 16, {.italic = true})),
      m_buttonFont(m_layout.addFont(L"Times New Roman", 11)) {
    registerClass(instance, windowProc);
    m_window = CreateWindowExW(
        kExStyle, kClassName, velloquin::WideText(velloquin::kMainWindowCaption).c_str(), kStyle, 0,
        0, kClientWidth, kClientHeight, m_application,
        LoadMenuW(instance, MAKEINTRESOURCEW(IDM_MAINMENU1)), instance, this);
    createControls();
    m_layout.apply(m_window, WindowDpi(m_window));
    RECT frame{};
    GetWindowRect(m_window, &frame);
    const POINT place = CentredOnScreen({frame.right - frame.left, frame.bottom - frame.top});
    SetWindowPos(m_window, nullptr, place.x, place.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    FormCreate();
    m_aboutBox = std::make_unique<TAboutBox>(instance, m_window, m_logic);
    RegisterDragDrop(m_window, &m_dropTarget);
    m_logic.Start();
    application.setMainForm(m_window, m_logic);
}

void TForm1::show(int showCommand) {
    ShowWindow(m_window, showCommand);
    UpdateWindow(m_window);
}

// Group boxes first, so that the labels and buttons inside them lie above them. Their places
// and fonts are the layout's.
void TForm1::createControls() {
    for (const int k : {1, 2}) {
        createGroup(k);
    }
}

void TForm1::createGroup(int k) {
    const PixelRect& box = kGroupBoxes.at(static_cast<std::size_t>(k - 1));
    const std::wstring caption = velloquin::WideText(velloquin::GroupCaption(k));
    // The boxes overlap by their edge row; clipped by its siblings, the second leaves the first's
    // bottom line alone (the first made lies above it).
    m_layout.add(CreateControl(m_window, L"BUTTON", caption.c_str(), BS_GROUPBOX | WS_CLIPSIBLINGS,
                               box, 0, nullptr),
                 box, m_groupFont);
    TacticGroup& controls = group(k);
    controls.status = CreateControl(m_window, L"STATIC", L"", SS_LEFT | SS_NOPREFIX,
                                    Inside(box, kStatusLabel), 0, nullptr);
    m_layout.add(controls.status, Inside(box, kStatusLabel), m_statusFont);
    const std::wstring saveCaption = velloquin::WideText(velloquin::kSaveButtonCaption);
    controls.save = CreateControl(m_window, L"BUTTON", saveCaption.c_str(),
                                  BS_PUSHBUTTON | WS_TABSTOP, Inside(box, kSaveButton),
                                  kSaveIds.at(static_cast<std::size_t>(k - 1)), nullptr);
    m_layout.add(controls.save, Inside(box, kSaveButton), m_buttonFont);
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
    std::wstring text = velloquin::WideText(velloquin::kSaveButtonTooltip);
    tool.lpszText = text.data();  // copied by the tooltip
    SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    return tooltip;
}

void TForm1::FormCreate() {
    const std::wstring startFolder = velloquin::WideText(
        velloquin::DialogStartFolder(velloquin::PathFromWide(ProgramFolder()).string()));
    SaveDialog1.setInitialFolder(startFolder);
    OpenDialog1.setInitialFolder(startFolder);
    FolderDialog.setInitialFolder(startFolder);
}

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
    return HandleMessageSafely(self->m_logic,
                               [&] { return self->handleMessage(message, wParam, lParam); });
}

LRESULT TForm1::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            onCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_ACTIVATE:
            onActivate(LOWORD(wParam) != WA_INACTIVE);
            return 0;
        case WM_DPICHANGED:
            m_layout.applyMoved(m_window, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        case kDroppedFiles:
            m_logic.Drop(takePosted(lParam));
            return 0;
        case kCommandLineNames:
            m_logic.OpenFromCommandLine(takePosted(lParam));
            return 0;
        case WM_DESTROY:
            RevokeDragDrop(m_window);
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

bool TForm1::preTranslateMessage(const MSG& message) {
    if (message.message != WM_KEYDOWN ||
        (message.hwnd != m_window && IsChild(m_window, message.hwnd) == FALSE)) {
        return false;
    }
    if (message.wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
        moveFocus(GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
        return true;
    }
    HWND focused = focusedSaveButton();
    if (message.wParam == VK_RETURN && focused != nullptr && !IsModifierHeld()) {
        SendMessageW(m_window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focused), BN_CLICKED),
                     reinterpret_cast<LPARAM>(focused));
        return true;
    }
    return false;
}

// The next enabled Save as... button after the focused one (step 1) or before it (step -1),
// round the end; from the form itself, the first or the last. With none enabled, nothing.
void TForm1::moveFocus(int step) {
    std::vector<HWND> enabled;
    for (const int k : {1, 2}) {
        if (IsWindowEnabled(group(k).save) != FALSE) {
            enabled.push_back(group(k).save);
        }
    }
    if (enabled.empty()) {
        return;
    }
    const auto count = static_cast<std::ptrdiff_t>(enabled.size());
    const std::ptrdiff_t at =
        std::find(enabled.begin(), enabled.end(), GetFocus()) - enabled.begin();
    const std::ptrdiff_t next =
        at == count ? (step > 0 ? 0 : count - 1) : (at + count + step) % count;
    SetFocus(enabled.at(static_cast<std::size_t>(next)));
    // Focus moved by the keyboard shows its focus rectangle, as in a dialog.
    SendMessageW(m_window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
}

HWND TForm1::focusedSaveButton() const {
    HWND focused = GetFocus();
    for (const TacticGroup& controls : m_groups) {
        if (focused != nullptr && focused == controls.save) {
            return focused;
        }
    }
    return nullptr;
}

// Where the focus is when the form loses it: a Save as... button, the form itself, or, when
// the system has already taken it away (a disabled owner of a dialog), as remembered before.
void TForm1::rememberFocus() {
    HWND focused = GetFocus();
    if (focused == m_window || focusedSaveButton() != nullptr) {
        m_focusToRestore = focusedSaveButton();
    }
}

// An activated window gets the focus from the system, not its controls: the button that had
// it gets it back while it can take it, as in a dialog.
void TForm1::restoreFocus() {
    const bool canTake = m_focusToRestore != nullptr && IsWindowEnabled(m_focusToRestore) != FALSE;
    SetFocus(canTake ? m_focusToRestore : m_window);
}

void TForm1::onActivate(bool active) {
    if (active) {
        restoreFocus();
    } else {
        rememberFocus();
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

// A drop the window will not take (no match, no folder, or any drop while a command runs) is
// refused while the files hang over the window, so that the cursor says so.
bool TForm1::takesDrop(const std::vector<std::string>& files) const {
    return !m_logic.commandRunning() &&
           velloquin::ActionOfDrop(files) != velloquin::DropAction::Refuse;
}

// A drop loads or collects once it is over, so that the program the files came from is not kept
// waiting while the work runs or a box is open.
void TForm1::postFiles(UINT message, std::vector<std::string> files) {
    auto posted = std::make_unique<std::vector<std::string>>(std::move(files));
    if (PostMessageW(m_window, message, 0, reinterpret_cast<LPARAM>(posted.get())) != FALSE) {
        posted.release();
    }
}

// A drop comes from another program's window, which has the keyboard: the window comes forward
// as the drop arrives, as Explorer's own drop targets do, so that the folder dialog and the
// progress window that follow take the keys. Windows lets a program take the foreground only
// while its rules allow it (SetForegroundWindow: the last input was the program's, the
// foreground program allows it, or the foreground lock has timed out); where they do not, it
// flashes the taskbar button instead and the keyboard stays where it was until the player
// clicks.
void TForm1::takeDrop(std::vector<std::string> files) {
    SetForegroundWindow(m_window);
    postFiles(kDroppedFiles, std::move(files));
}

void TForm1::openFromCommandLine(std::vector<std::string> names) {
    postFiles(kCommandLineNames, std::move(names));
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

template <typename Dialog>
std::optional<std::string> TForm1::askPath(Dialog& dialog) {
    const ModalScope modal(*this, true);
    const std::optional<std::wstring> chosen = dialog.execute(m_window);
    if (!chosen) {
        return std::nullopt;
    }
    return velloquin::PathFromWide(*chosen).string();
}

std::optional<std::string> TForm1::askMatchFile() {
    return askPath(OpenDialog1);
}

std::optional<std::string> TForm1::askTacticFile() {
    return askPath(SaveDialog1);
}

std::optional<std::string> TForm1::askTacticFolder() {
    return askPath(FolderDialog);
}

// The scope is made after the window, so that it ends first: the main window is enabled again
// before the progress window goes, and the system hands the activation back to it.
void TForm1::watchCollection(velloquin::CollectionJob& job) {
    ProgressWindow progress(m_instance, m_window, job, m_logic);
    const ModalScope modal(*this, false);
    progress.watch();
}

void TForm1::showSummaryBox(const std::string& text) {
    const ModalScope modal(*this, true);
    MessageBoxW(m_window, velloquin::WideText(text).c_str(),
                velloquin::WideText(velloquin::kApplicationTitle).c_str(),
                MB_OK | MB_ICONINFORMATION);
}

void TForm1::showErrorBox(const std::string& message) {
    const ModalScope modal(*this, false);
    MessageBoxW(m_application, velloquin::WideText(message).c_str(),
                velloquin::WideText(velloquin::kApplicationTitle).c_str(), MB_OK | MB_ICONERROR);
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
