#pragma once

// The suites of the widget tests, each defined with its test class in its own file.

#include <vector>

struct Suite {
    const char* name;
    int (*run)(int argc, char** argv);
};

int RunMainWindowTests(int argc, char** argv);
int RunAboutBoxTests(int argc, char** argv);
int RunJpegDecoderTests(int argc, char** argv);

inline std::vector<Suite> Suites() {
    return {
        {"MainWindow", RunMainWindowTests},
        {"AboutBox", RunAboutBoxTests},
        {"JpegDecoder", RunJpegDecoderTests},
    };
}
