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

}  // namespace

int main(int argc, char* argv[]) {
    // A file-size limit then fails a write ("Disk full") instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    const velloquin::Terminals terminals{::isatty(STDOUT_FILENO) == 1, ::isatty(STDERR_FILENO) == 1,
                                         errorTerminalColumns()};
    return velloquin::RunPkm2tac(std::vector<std::string>(argv + 1, argv + argc), std::cin,
                                 std::cout, std::cerr, terminals);
}
