// Runs one suite of widget tests, named by the first argument; the rest go to QtTest. The
// application object is the program's own, so the tests see its name and icon. The user's
// configuration folder is an empty one of the run's own, so that a test can see that nothing
// is written there.

#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <vector>

#include "Application.h"
#include "Suites.h"

int main(int argc, char** argv) {
    const QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    Application application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SUITE [QtTest options]\n", argv[0]);
        return 2;
    }
    std::vector<char*> testArguments = {argv[0]};
    testArguments.insert(testArguments.end(), argv + 2, argv + argc);
    const int count = static_cast<int>(testArguments.size());
    const char* suite = argv[1];
    for (const Suite& known : Suites()) {
        if (std::strcmp(known.name, suite) == 0) {
            return known.run(count, testArguments.data());
        }
    }
    std::fprintf(stderr, "%s: no suite named %s\n", argv[0], suite);
    return 2;
}
