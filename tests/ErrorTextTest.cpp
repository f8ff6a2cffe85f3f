#include <gtest/gtest.h>

#include "velloquin/ErrorText.h"

namespace velloquin {

namespace {

struct FullStopCase {
    const char* message;
    const char* shown;
};

TEST(WithFullStop, AddsOneOnlyAfterCharactersAboveTheFullStop) {
    const FullStopCase cases[] = {
        {"Disk full", "Disk full."},                      // letter
        {"I/O error 112", "I/O error 112."},              // digit
        {"Cannot open file a:", "Cannot open file a:."},  // colon (0x3A)
        {"Really?", "Really?."},                          // question mark (0x3F)
        {"Stream read error.", "Stream read error."},     // already ends in one
        {"trailing space ", "trailing space "},           // 0x20
        {"(x already exists)", "(x already exists)"},     // closing parenthesis
        {"a,", "a,"},                                     // comma
        {"", ""},                                         // empty stays empty
        {"caf\xC3\xA9", "caf\xC3\xA9."},                  // a non-ASCII last byte is above 0x2E
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithFullStop(c.message), c.shown) << "message: \"" << c.message << '"';
    }
}

TEST(IoErrorMessage, KnownCodesHaveTheirOwnWordingOthersTheirNumber) {
    const std::pair<int, const char*> cases[] = {
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {100, "Read beyond end of file"},
        {101, "Disk full"},
        {106, "Invalid numeric input"},
        {1, "I/O error 1"},
        {112, "I/O error 112"},
    };
    for (const auto& [code, message] : cases) {
        EXPECT_EQ(IoErrorMessage(code), message) << "code " << code;
    }
}

}  // namespace

}  // namespace velloquin
