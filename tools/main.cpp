#include <iostream>
#include <string>
#include <vector>

#include "Pkm2tac.h"

int main(int argc, char* argv[]) {
    return RunPkm2tac(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
