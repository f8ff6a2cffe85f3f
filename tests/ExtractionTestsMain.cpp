// extraction_tests on POSIX systems. With --plain-posix the save's calls beyond POSIX answer as
// on a system without them, so the save tests run the plain POSIX way as well, through the same
// core.

#include <gtest/gtest.h>

#include <string_view>

#include "FileCalls.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1 && std::string_view(argv[1]) == "--plain-posix") {
        velloquin::FileCalls::AnswerAsPlainPosix(velloquin::FileCalls::Calls());
    }
    return RUN_ALL_TESTS();
}
