#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "Pkm2tac.h"

int main(int argc, char* argv[]) {
    // A file-size limit then fails a write ("Disk full") instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    const velloquin::Terminals terminals{::isatty(STDOUT_FILENO) == 1,
                                         ::isatty(STDERR_FILENO) == 1};
    return velloquin::RunPkm2tac(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                 std::cerr, terminals);
}
