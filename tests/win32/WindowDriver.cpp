// A small Win32 helper for the real-window test, run under Wine beside the program:
//
//   window_driver list TITLE      prints the visible top-level window with exactly this title:
//                                 its class, its client area's size and screen place, its
//                                 frame, the class of its owner and its enabled state, then each
//                                 control with its class, text, enabled state and rectangle
//                                 (client coordinates) and the screen point at its centre;
//                                 exit status 1 when there is no such window. A window with no
//                                 size (the program's application window) is not looked at.
//   window_driver closebox TITLE  prints the screen point at the centre of that window's close
//                                 box, found by asking the window what lies where
//   window_driver count TITLE     prints how many visible top-level windows have this title
//   window_driver focus TITLE     prints what has the keyboard focus in the thread of that
//                                 window: "focus window CLASS" or "focus control CLASS "TEXT"
//                                 X,Y" (client coordinates), or "focus none"
//   window_driver taskbar         prints a line "taskbar "TITLE" CLASS" for each window a
//                                 taskbar shows a button for: visible top-level windows that
//                                 are unowned and not tool windows, or that carry
//                                 WS_EX_APPWINDOW
//   window_driver syscommand CLASS minimize|restore|close
//                                 posts to the top-level window of that class what a taskbar
//                                 button sends: WM_SYSCOMMAND SC_MINIMIZE, SC_RESTORE or SC_CLOSE
//   window_driver type TEXT       types TEXT into the focused window as Unicode key events,
//                                 which xdotool cannot do for characters outside ASCII
//   window_driver record FILE ARG appends ARG and a line feed to FILE: the stand-in for the
//                                 program that mailto: links are handed to
//   window_driver answers TITLE STOP_FILE
//                                 sends WM_NULL to that window every 20 ms until STOP_FILE
//                                 exists, and prints how many it answered and the longest and
//                                 median time it took: a window's thread answers between two
//                                 messages it handles, as it paints
//
// Text is printed and taken as UTF-8.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

// WM_GETTEXT, which GetWindowTextW does not send to another process's windows: an edit
// control's text is not its window title.
std::wstring textOf(HWND window) {
    std::vector<wchar_t> text(4096);
    DWORD_PTR length = 0;
    if (SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                            SMTO_ABORTIFHUNG, 5000, &length) == 0) {
        return {};
    }
    return {text.data(), static_cast<std::size_t>(length)};
}

std::wstring classOf(HWND window) {
    std::vector<wchar_t> name(256);
    const int length = GetClassNameW(window, name.data(), static_cast<int>(name.size()));
    return {name.data(), static_cast<std::size_t>(length)};
}

struct Search {
    std::wstring title;
    HWND found = nullptr;
};

bool hasSize(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    return frame.right > frame.left && frame.bottom > frame.top;
}

BOOL CALLBACK matchTitle(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<Search*>(lParam);
    if (IsWindowVisible(window) && hasSize(window) && textOf(window) == search->title) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

struct Count {
    std::wstring title;
    int count = 0;
};

int count(const std::wstring& title) {
    Count counted{title};
    EnumWindows(
        [](HWND window, LPARAM lParam) WINAPI -> BOOL {
            auto* result = reinterpret_cast<Count*>(lParam);
            if (IsWindowVisible(window) && hasSize(window) && textOf(window) == result->title) {
                ++result->count;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&counted));
    std::printf("%d\n", counted.count);
    return 0;
}

HWND find(const std::wstring& title) {
    Search search{title};
    EnumWindows(matchTitle, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) {
        std::printf("no window \"%s\"\n", utf8(title).c_str());
    }
    return search.found;
}

BOOL CALLBACK printControl(HWND control, LPARAM lParam) {
    const HWND top = reinterpret_cast<HWND>(lParam);
    RECT rect{};
    GetWindowRect(control, &rect);
    const POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    MapWindowPoints(HWND_DESKTOP, top, reinterpret_cast<POINT*>(&rect), 2);
    std::printf("control %s \"%s\" %s %s %ld,%ld %ldx%ld centre %ld,%ld\n",
                utf8(classOf(control)).c_str(), utf8(textOf(control)).c_str(),
                IsWindowEnabled(control) ? "enabled" : "disabled",
                IsWindowVisible(control) ? "visible" : "hidden", rect.left, rect.top,
                rect.right - rect.left, rect.bottom - rect.top, centre.x, centre.y);
    return TRUE;
}

int list(const std::wstring& title) {
    const HWND window = find(title);
    if (window == nullptr) {
        return 1;
    }
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    RECT frame{};
    GetWindowRect(window, &frame);
    const HWND owner = GetWindow(window, GW_OWNER);
    std::printf("window %s client %ldx%ld at %ld,%ld frame %ld,%ld %ldx%ld owner %s %s\n",
                utf8(classOf(window)).c_str(), client.right, client.bottom, origin.x, origin.y,
                frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                owner != nullptr ? utf8(classOf(owner)).c_str() : "none",
                IsWindowEnabled(window) ? "enabled" : "disabled");
    EnumChildWindows(window, printControl, reinterpret_cast<LPARAM>(window));
    return 0;
}

int focus(const std::wstring& title) {
    const HWND window = find(title);
    if (window == nullptr) {
        return 1;
    }
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ||
        info.hwndFocus == nullptr) {
        std::printf("focus none\n");
        return 0;
    }
    if (GetParent(info.hwndFocus) == nullptr) {
        std::printf("focus window %s\n", utf8(classOf(info.hwndFocus)).c_str());
        return 0;
    }
    RECT rect{};
    GetWindowRect(info.hwndFocus, &rect);
    MapWindowPoints(HWND_DESKTOP, GetAncestor(info.hwndFocus, GA_ROOT),
                    reinterpret_cast<POINT*>(&rect), 2);
    std::printf("focus control %s \"%s\" %ld,%ld\n", utf8(classOf(info.hwndFocus)).c_str(),
                utf8(textOf(info.hwndFocus)).c_str(), rect.left, rect.top);
    return 0;
}

BOOL CALLBACK printTaskbarButton(HWND window, LPARAM /*unused*/) {
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    const bool unownedAppWindow =
        GetWindow(window, GW_OWNER) == nullptr && (exStyle & WS_EX_TOOLWINDOW) == 0;
    if (IsWindowVisible(window) && (unownedAppWindow || (exStyle & WS_EX_APPWINDOW) != 0)) {
        std::printf("taskbar \"%s\" %s\n", utf8(textOf(window)).c_str(),
                    utf8(classOf(window)).c_str());
    }
    return TRUE;
}

int syscommand(const std::wstring& className, const std::wstring& command) {
    const HWND window = FindWindowW(className.c_str(), nullptr);
    const WPARAM code = command == L"minimize"  ? SC_MINIMIZE
                        : command == L"restore" ? SC_RESTORE
                        : command == L"close"   ? SC_CLOSE
                                                : 0;
    if (window == nullptr || code == 0) {
        std::printf("no window of class \"%s\" or no command \"%s\"\n", utf8(className).c_str(),
                    utf8(command).c_str());
        return 1;
    }
    return PostMessageW(window, WM_SYSCOMMAND, code, 0) ? 0 : 1;
}

LRESULT hitTest(HWND window, LONG x, LONG y) {
    DWORD_PTR hit = HTNOWHERE;
    SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 5000, &hit);
    return static_cast<LRESULT>(hit);
}

// The close box lies in the caption's right end: found going down a column near the frame's
// right edge, then measured along its row and its column.
int closeBox(const std::wstring& title) {
    const HWND window = find(title);
    if (window == nullptr) {
        return 1;
    }
    RECT frame{};
    GetWindowRect(window, &frame);
    const LONG probeX = frame.right - 10;
    LONG y = frame.top;
    while (y < frame.top + 48 && hitTest(window, probeX, y) != HTCLOSE) {
        ++y;
    }
    if (y == frame.top + 48) {
        std::printf("no close box\n");
        return 1;
    }
    LONG left = probeX;
    while (hitTest(window, left - 1, y) == HTCLOSE) {
        --left;
    }
    LONG right = probeX;
    while (hitTest(window, right + 1, y) == HTCLOSE) {
        ++right;
    }
    const LONG x = (left + right) / 2;
    LONG bottom = y;
    while (hitTest(window, x, bottom + 1) == HTCLOSE) {
        ++bottom;
    }
    std::printf("%ld %ld\n", x, (y + bottom) / 2);
    return 0;
}

int type(const std::wstring& text) {
    std::vector<INPUT> inputs;
    for (const wchar_t character : text) {
        for (const DWORD up : {DWORD{0}, DWORD{KEYEVENTF_KEYUP}}) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wScan = character;
            input.ki.dwFlags = KEYEVENTF_UNICODE | up;
            inputs.push_back(input);
        }
    }
    const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    return sent == inputs.size() ? 0 : 1;
}

int record(const std::wstring& file, const std::wstring& argument) {
    FILE* out = _wfopen(file.c_str(), L"ab");
    if (out == nullptr) {
        return 1;
    }
    std::fprintf(out, "%s\n", utf8(argument).c_str());
    return std::fclose(out) == 0 ? 0 : 1;
}

// Milliseconds on the performance counter.
double now() {
    LARGE_INTEGER count{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

int answers(const std::wstring& title, const std::wstring& stopFile) {
    const HWND window = find(title);
    if (window == nullptr) {
        return 1;
    }
    std::vector<double> times;
    while (GetFileAttributesW(stopFile.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const double sent = now();
        DWORD_PTR result = 0;
        if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result) == 0) {
            std::printf("the window stopped answering\n");
            return 1;
        }
        times.push_back(now() - sent);
        Sleep(20);
    }
    if (times.empty()) {
        std::printf("no answers\n");
        return 1;
    }
    std::sort(times.begin(), times.end());
    std::printf("%zu answers, longest %.1f ms, median %.1f ms\n", times.size(), times.back(),
                times[times.size() / 2]);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"list" && argc == 3) {
        return list(argv[2]);
    }
    if (command == L"closebox" && argc == 3) {
        return closeBox(argv[2]);
    }
    if (command == L"count" && argc == 3) {
        return count(argv[2]);
    }
    if (command == L"focus" && argc == 3) {
        return focus(argv[2]);
    }
    if (command == L"taskbar" && argc == 2) {
        return EnumWindows(printTaskbarButton, 0) ? 0 : 1;
    }
    if (command == L"syscommand" && argc == 4) {
        return syscommand(argv[2], argv[3]);
    }
    if (command == L"type" && argc == 3) {
        return type(argv[2]);
    }
    if (command == L"record" && argc == 4) {
        return record(argv[2], argv[3]);
    }
    if (command == L"answers" && argc == 4) {
        return answers(argv[2], argv[3]);
    }
    std::fprintf(
        stderr,
        "usage: window_driver list TITLE | closebox TITLE | count TITLE | focus TITLE | "
        "taskbar | syscommand CLASS minimize|restore|close | type TEXT | record FILE ARG | "
        "answers TITLE STOP_FILE\n");
    return 2;
}
