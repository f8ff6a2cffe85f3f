// The application start of the desktop program on Windows (Win32). qt/Project1.cpp starts the
// Linux program in the same four steps; the comments of each step say where the two differ.

#include "Unit1.h"
// commctrl.h and ole2.h need windows.h, which Unit1.h brings, before them.
#include <commctrl.h>
#include <ole2.h>

#include <string>
#include <variant>
#include <vector>

#include "CommandLine.h"
#include "CommandLineOutput.h"

namespace {

// OLE on the program's thread, for as long as its windows live: the main window's drop target
// and the folder dialog are COM objects of this thread.
class OleSession {
public:
    OleSession() : m_started(SUCCEEDED(OleInitialize(nullptr))) {}
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;
    ~OleSession() {
        if (m_started) {
            OleUninitialize();
        }
    }

private:
    bool m_started;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int showCommand) {
    // 1. The process, before any window. --help, --version and a usage error print where the
    // program was started from (it has no console of its own) and end it; the Linux program
    // prints them before Qt starts. Then the common controls the windows use (buttons, labels,
    // tooltips) are readied, and OLE started for drag and drop and the folder dialog. The Linux
    // program blocks its termination signals here instead; Windows tells the windows of a
    // closing session by messages.
    const velloquin::DesktopCommandLine commandLine =
        velloquin::ReadDesktopCommandLine(CommandLineArguments());
    if (const auto* printed = std::get_if<velloquin::PrintAndExit>(&commandLine)) {
        return PrintOutsideAWindow(*printed);
    }
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    const OleSession ole;

    // 2. The application object: the application window, which carries the title "Velloquin",
    // the program's icon and the taskbar button.
    TApplication Application(instance);

    // 3. The main window, which the application window owns and which creates the about box
    // hidden, shown as the program was asked to start (normal, minimised, maximised); then the
    // names of the command line, which it loads or collects once the message loop runs.
    TForm1 Form1(instance, Application);
    Form1.show(showCommand);
    Form1.openFromCommandLine(std::get<velloquin::OpenWindow>(commandLine).names);

    // 4. The message loop until the main window closes or Exit ends the process. The about box,
    // then the main window, get the first look at each message for their keys (Enter, Esc,
    // Tab), as a dialog's loop gives them; Qt's widgets handle their keys themselves.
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
