// The application start of the desktop program on Linux (Qt). win32/Project1.cpp starts the
// Windows program in the same four steps; the comments of each step say where the two differ.

#include <csignal>

#include "Application.h"
#include "TerminationSignals.h"
#include "Unit1.h"

int main(int argc, char* argv[]) {
    // 1. The process, before any window. Termination signals are blocked before Qt starts a
    // thread, so that each one inherits the mask and the event loop alone takes them (step 2).
    // The Windows program, which has no console and no file-size limit, readies the common
    // controls here instead, which Qt needs no call for.
    BlockTerminationSignals();
    // A file-size limit then fails a save ("Disk full") instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);

    // 2. The application object: the program's name and icon. Here it also watches for the
    // termination signals, so that they end the program as Exit does.
    Application application(argc, argv);
    WatchTerminationSignals(application);

    // 3. The main window, which creates the about box hidden, shown.
    TForm1 Form1;
    Form1.show();

    // 4. The event loop until the main window closes or Exit ends it. Qt's widgets handle their
    // keys themselves; the Win32 loop hands each message to the windows' key handling first.
    return Application::exec();
}
