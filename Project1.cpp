// The application start of the desktop program: the application object, then the main window
// (which creates the about box hidden), then the event loop until the main window closes or
// Exit ends it.

#include "Application.h"
#include "TerminationSignals.h"
#include "Unit1.h"

int main(int argc, char* argv[]) {
    BlockTerminationSignals();
    Application application(argc, argv);
    WatchTerminationSignals(application);
    TForm1 Form1;
    Form1.show();
    return Application::exec();
}
