#include "ProgressWindow.h"

#include <cstddef>
#include <utility>

#include "CollectionJob.h"
#include "WindowLogic.h"
#include "WindowProcedure.h"
#include "WindowTexts.h"
#include "velloquin/WideText.h"

namespace {

constexpr wchar_t kClassName[] = L"TProgressWindow";

constexpr int kClientWidth = 320;
constexpr int kClientHeight = 95;
constexpr PixelRect kCountLabel{12, 10, 296, 19};
constexpr PixelRect kMatchLabel{12, 33, 296, 19};
constexpr PixelRect kCancelButton{251, 60, 57, 25};

constexpr UINT_PTR kLookTimer = 1;
constexpr UINT kLookEveryMilliseconds = 100;

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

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

// Sets a label's text only when it changed, so that a label redraws only then.
void setText(HWND label, std::wstring& shown, std::wstring text) {
    if (text != shown) {
        SetWindowTextW(label, text.c_str());
        shown = std::move(text);
    }
}

// Whether texts fit a label's width in its font, measured for as long as this lives.
class LabelWidth {
public:
    explicit LabelWidth(HWND label)
        : m_label(label),
          m_dc(GetDC(label)),
          m_previous(SelectObject(
              m_dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)))) {
        RECT client{};
        GetClientRect(label, &client);
        m_width = client.right;
    }
    LabelWidth(const LabelWidth&) = delete;
    LabelWidth& operator=(const LabelWidth&) = delete;
    ~LabelWidth() {
        SelectObject(m_dc, m_previous);
        ReleaseDC(m_label, m_dc);
    }

    [[nodiscard]] bool fits(const std::wstring& text) const {
        if (text.empty()) {
            return true;
        }
        SIZE extent{};
        GetTextExtentPoint32W(m_dc, text.c_str(), static_cast<int>(text.size()), &extent);
        return extent.cx + overhang(text.back()) <= m_width;
    }

private:
    // How far a character reaches past its advance: an italic letter leans out to the right.
    [[nodiscard]] LONG overhang(wchar_t character) const {
        ABC widths{};
        if (GetCharABCWidthsW(m_dc, character, character, &widths) == FALSE || widths.abcC >= 0) {
            return 0;
        }
        return -widths.abcC;
    }

    HWND m_label;
    HDC m_dc;
    HGDIOBJ m_previous;
    LONG m_width = 0;
};

// The first and the last of `kept` characters of text with an ellipsis between them; a
// character of two UTF-16 units is kept whole or not at all.
std::wstring keptAtBothEnds(const std::wstring& text, std::size_t kept) {
    std::size_t head = (kept + 1) / 2;
    std::size_t tail = kept - head;
    if (head > 0 && IS_HIGH_SURROGATE(text[head - 1])) {
        --head;
    }
    if (tail > 0 && IS_LOW_SURROGATE(text[text.size() - tail])) {
        --tail;
    }
    return text.substr(0, head) + L'\u2026' + text.substr(text.size() - tail);
}

// The text as the label shows it: whole where it fits, otherwise shortened in its middle to the
// most characters that fit, so that its start and its end (where the matches of a season
// differ) both stay in sight. Measured here rather than left to SS_PATHELLIPSIS, which Wine
// draws with an ellipsis at both ends of a name without folders; the label's text is then what
// it shows, also to whoever reads it back.
std::wstring fittedInTheMiddle(HWND label, const std::wstring& text) {
    const LabelWidth width(label);
    if (width.fits(text)) {
        return text;
    }
    std::size_t fitting = 0;
    std::size_t tooMany = text.size();
    while (tooMany - fitting > 1) {
        const std::size_t kept = (fitting + tooMany) / 2;
        if (width.fits(keptAtBothEnds(text, kept))) {
            fitting = kept;
        } else {
            tooMany = kept;
        }
    }
    return keptAtBothEnds(text, fitting);
}

}  // namespace

// The main window's fonts: its status labels' for the two labels, its buttons' for Cancel.
ProgressWindow::ProgressWindow(HINSTANCE instance, HWND owner, velloquin::CollectionJob& job,
                               velloquin::WindowLogic& logic)
    : m_job(job),
      m_logic(logic),
      m_layout({kClientWidth, kClientHeight}),
      m_labelFont(m_layout.addFont(L"Times New Roman", 16, {.italic = true})),
      m_buttonFont(m_layout.addFont(L"Times New Roman", 11)) {
    registerClass(instance, windowProc);
    m_window = CreateWindowExW(kExStyle, kClassName,
                               velloquin::WideText(velloquin::kApplicationTitle).c_str(), kStyle, 0,
                               0, kClientWidth, kClientHeight, owner, nullptr, instance, this);
    createControls();
    m_layout.apply(m_window, WindowDpi(m_window));
    showProgress();
}

ProgressWindow::~ProgressWindow() {
    DestroyWindow(m_window);
}

void ProgressWindow::createControls() {
    m_count =
        CreateControl(m_window, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kCountLabel, 0, nullptr);
    m_layout.add(m_count, kCountLabel, m_labelFont);
    m_match =
        CreateControl(m_window, L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kMatchLabel, 0, nullptr);
    m_layout.add(m_match, kMatchLabel, m_labelFont);
    const std::wstring caption = velloquin::WideText(velloquin::kCancelButtonCaption);
    m_cancel = CreateControl(m_window, L"BUTTON", caption.c_str(), BS_DEFPUSHBUTTON | WS_TABSTOP,
                             kCancelButton, IDCANCEL, nullptr);
    m_layout.add(m_cancel, kCancelButton, m_buttonFont);
}

void ProgressWindow::watch() {
    if (m_job.finished()) {
        return;
    }
    show();
    SetTimer(m_window, kLookTimer, kLookEveryMilliseconds, nullptr);
    runMessageLoop();
    KillTimer(m_window, kLookTimer);
}

void ProgressWindow::show() {
    RECT frame{};
    GetWindowRect(m_window, &frame);
    const POINT place = CentredOnScreen({frame.right - frame.left, frame.bottom - frame.top});
    SetWindowPos(m_window, HWND_TOP, place.x, place.y, 0, 0, SWP_NOSIZE);
    ShowWindow(m_window, SW_SHOW);
    SetForegroundWindow(m_window);
}

// A dialog's loop: IsDialogMessageW turns Esc into IDCANCEL and Enter into the default button,
// which is Cancel. A quit message (the session ending) is put back for the program's own loop,
// and the window stops watching; the window logic then stops the work and waits for it.
void ProgressWindow::runMessageLoop() {
    MSG message{};
    while (!m_finished) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (got < 0) {
            return;
        }
        if (IsDialogMessageW(m_window, &message) == FALSE) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

LRESULT CALLBACK ProgressWindow::windowProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<ProgressWindow*>(create->lpCreateParams);
        self->m_window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return HandleMessageSafely(self->m_logic,
                               [&] { return self->handleMessage(message, wParam, lParam); });
}

LRESULT ProgressWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            onTimer();
            return 0;
        case WM_COMMAND:
            onCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_CLOSE:
            CancelClick();
            return 0;
        case WM_ACTIVATE:
            onActivate(LOWORD(wParam) != WA_INACTIVE);
            return 0;
        case DM_GETDEFID:
            return MAKELRESULT(IDCANCEL, DC_HASDEFID);
        case WM_DPICHANGED:
            m_layout.applyMoved(m_window, HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
            return 0;
        default:
            break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

void ProgressWindow::onTimer() {
    if (m_job.finished()) {
        m_finished = true;
        return;
    }
    showProgress();
}

// Cancel keeps the focus while it can take it, so that Enter and Space press it.
void ProgressWindow::onActivate(bool active) {
    if (active) {
        SetFocus(IsWindowEnabled(m_cancel) != FALSE ? m_cancel : m_window);
    }
}

void ProgressWindow::onCommand(int id, int notification) {
    if (id == IDCANCEL && notification == BN_CLICKED) {
        CancelClick();
    }
}

void ProgressWindow::showProgress() {
    const velloquin::CollectionProgress progress = m_job.progress();
    setText(m_count, m_countShown, velloquin::WideText(velloquin::MatchesDoneText(progress)));
    setText(m_match, m_matchShown,
            fittedInTheMiddle(m_match, velloquin::WideText(progress.current)));
}

// The work stops before its next file; the window stays until it has. The focus leaves the
// button it disables for the window, whose keys still reach the loop.
void ProgressWindow::CancelClick() {
    m_job.cancel();
    if (GetFocus() == m_cancel) {
        SetFocus(m_window);
    }
    EnableWindow(m_cancel, FALSE);
}
