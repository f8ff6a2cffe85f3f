// The application start of the Win32 desktop program: the application window, which carries
// the title "Velloquin" and the taskbar button, the main window it owns (which creates the
// about box hidden), then the message loop until the main window closes or Exit ends the process.

#include "Unit1.h"
// commctrl.h needs windows.h, which Unit1.h brings, before it.
#include <commctrl.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int showCommand) {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);

    TApplication Application(instance);
    TForm1 Form1(instance, Application);
    Form1.show(showCommand);

    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (Form1.AboutBox().preTranslateMessage(message) || Form1.preTranslateMessage(message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
