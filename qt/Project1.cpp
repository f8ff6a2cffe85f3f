// The application start of the desktop program on Linux (Qt). win32/Project1.cpp starts the
// Windows program in the same four steps; the comments of each step say where the two differ.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Application.h"
#include "CommandLine.h"
#include "TerminationSignals.h"
#include "Unit1.h"

namespace {

std::vector<std::string> argumentsOf(int argc, char** argv) {
    return {argv + 1, argv + argc};
}

// The options Qt's application object takes out of the command line (those of QGuiApplication,
// QApplication and the xcb platform), with or without a second dash; the first group takes the
// next word as its value, as "-style fusion" does, unless it is written "-style=fusion".
bool isQtOption(std::string_view word, bool& takesValue) {
    static constexpr std::string_view kWithValue[] = {"platform",        "platformpluginpath",
                                                      "platformtheme",   "plugin",
                                                      "qwindowgeometry", "qwindowicon",
                                                      "qwindowtitle",    "geometry",
                                                      "title",           "icon",
                                                      "display",         "name",
                                                      "session",         "style",
                                                      "stylesheet"};
    static constexpr std::string_view kAlone[] = {"reverse", "widgetcount", "testability",
                                                  "nograb",  "dograb",      "sync"};
    word.remove_prefix(word.starts_with("--") ? 2 : 1);
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    takesValue = false;
    if (name == "qmljsdebugger") {
        return equals != std::string_view::npos;
    }
    for (const std::string_view option : kWithValue) {
        if (name == option) {
            takesValue = equals == std::string_view::npos;
            return true;
        }
    }
    return equals == std::string_view::npos &&
           std::find(std::begin(kAlone), std::end(kAlone), name) != std::end(kAlone);
}

// The arguments as they will be once Qt has taken its own, so that a usage error is told before
// Qt starts, also where there is no display for it (it would end the program). Qt reads options
// only before "--".
std::vector<std::string> argumentsWithoutQtOptions(int argc, char** argv) {
    std::vector<std::string> arguments;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        bool takesValue = false;
        if (word == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && word.size() > 1 && word.starts_with('-') &&
                   isQtOption(word, takesValue)) {
            i += takesValue ? 1 : 0;
            continue;
        }
        arguments.emplace_back(word);
    }
    return arguments;
}

// --help, --version or a usage error, printed; the program's exit status.
int print(const velloquin::PrintAndExit& printed) {
    std::FILE* stream = printed.exitStatus == 0 ? stdout : stderr;
    const bool written = std::fputs(printed.text.c_str(), stream) >= 0;
    return std::fflush(stream) == 0 && written ? printed.exitStatus : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    // 1. The process, before any window. --help, --version and a usage error print and end the
    // program before Qt starts, so that they need no display; Qt's own options (-platform,
    // -style...) are passed over here, taken out by the application object, and the command line
    // is read again without them (step 2), as Qt decides what it takes.
    // Termination signals are blocked before Qt starts a thread, so that each one inherits the
    // mask and the event loop alone takes them (step 2). The Windows program, which has no
    // console and no file-size limit, prints to the console it was started from and readies the
    // common controls here instead, which Qt needs no call for.
    const velloquin::DesktopCommandLine beforeQt =
        velloquin::ReadDesktopCommandLine(argumentsWithoutQtOptions(argc, argv));
    if (const auto* printed = std::get_if<velloquin::PrintAndExit>(&beforeQt)) {
        return print(*printed);
    }
    BlockTerminationSignals();
    // A file-size limit then fails a save ("Disk full") instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);

    // 2. The application object: the program's name and icon. Here it also watches for the
    // termination signals, so that they end the program as Exit does.
    Application application(argc, argv);
    const velloquin::DesktopCommandLine commandLine =
        velloquin::ReadDesktopCommandLine(argumentsOf(argc, argv));
    if (const auto* printed = std::get_if<velloquin::PrintAndExit>(&commandLine)) {
        return print(*printed);
    }
    WatchTerminationSignals(application);

    // 3. The main window, which creates the about box hidden, shown; then the names of the
    // command line, which it loads or collects once the event loop runs.
    TForm1 Form1;
    Form1.show();
    Form1.openFromCommandLine(std::get<velloquin::OpenWindow>(commandLine).names);

    // 4. The event loop until the main window closes or Exit ends it. Qt's widgets handle their
    // keys themselves; the Win32 loop hands each message to the windows' key handling first.
    return Application::exec();
}
