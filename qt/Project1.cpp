// The application start of the desktop program: the application object, then the main window
// (which creates the about box hidden), then the event loop until the main window closes or
// Exit ends it.

#include <csignal>

#include "Application.h"
#include "TerminationSignals.h"
#include "Unit1.h"

int main(int argc, char* argv[]) {
    BlockTerminationSignals();
    // A file-size limit then fails a save ("Disk full") instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    Application application(argc, argv);
    WatchTerminationSignals(application);
    TForm1 Form1;
    Form1.show();
    return Application::exec();
}
