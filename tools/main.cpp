#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "Pkm2tac.h"

namespace {

// The width of the terminal standard error goes to, 0 when it is none; 80 for a terminal that
// does not tell.
int errorTerminalColumns() {
    if (::isatty(STDERR_FILENO) != 1) {
        return 0;
    }
    winsize size{};
    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col != 0 ? size.ws_col : 80;
}

volatile std::sig_atomic_t interruptedBySignal = 0;

extern "C" void noteInterruption(int /*signal*/) {
    interruptedBySignal = 1;
}

// Ctrl+C, kill and a closed terminal end the run between two files, with its log complete and a
// last line that says so. Reads and waits go on where they were (SA_RESTART); a save holds the
// signals back until it is finished anyway.
void endBetweenFilesOnSignals() {
    struct sigaction action {};
    action.sa_handler = noteInterruption;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    // A file-size limit then fails a write ("Disk full") instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    endBetweenFilesOnSignals();
    velloquin::Terminals terminals{::isatty(STDOUT_FILENO) == 1, ::isatty(STDERR_FILENO) == 1,
                                   errorTerminalColumns()};
    terminals.interrupted = [] { return interruptedBySignal != 0; };
    return velloquin::RunPkm2tac(std::vector<std::string>(argv + 1, argv + argc), std::cin,
                                 std::cout, std::cerr, terminals);
}
