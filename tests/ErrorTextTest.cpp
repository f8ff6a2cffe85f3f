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

}  // namespace

}  // namespace velloquin
