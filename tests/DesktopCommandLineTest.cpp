// The desktop program's command line as both starts read it: names to open, --help and
// --version, usage errors.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "CommandLine.h"

namespace velloquin {

namespace {

using Names = std::vector<std::string>;

// Each row gives only the words after the program's name. The first "--" is dropped and ends the
// options, so {"--", "--help", "-x.pkm"} opens the window with the names "--help" and "-x.pkm"
// instead of printing the help.
TEST(DesktopCommandLine, NamesOpenTheWindow) {
    const struct {
        Names arguments;
        Names names;
        const char* why;
    } cases[] = {
        {{}, {}, "no argument: the window opens empty"},
        {{"Derby Cup.pkm"}, {"Derby Cup.pkm"}, "a name with a space is one name"},
        {{"a.pkm", "saves"}, {"a.pkm", "saves"}, "several names, in their order"},
        {{"-"}, {"-"}, "a lone dash is a name"},
        {{"--", "--help", "-x.pkm"}, {"--help", "-x.pkm"}, "after --, words are names"},
        {{"a.pkm", "--", "b.pkm"}, {"a.pkm", "b.pkm"}, "-- itself is no name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const DesktopCommandLine read = ReadDesktopCommandLine(c.arguments);
        // An ASSERT, since std::get below would throw on the other alternative; a failure here
        // ends the whole test, so later rows are not run.
        ASSERT_TRUE(std::holds_alternative<OpenWindow>(read));
        EXPECT_EQ(std::get<OpenWindow>(read).names, c.names);
    }
}

// The first option decides and names before it are dropped: {"Derby.pkm", "--version"} prints the
// version with status 0, while {"--helpful", "--help"} stops at the unknown option with status 2.
TEST(DesktopCommandLine, HelpVersionAndUnknownOptionsPrintAndExit) {
    const struct {
        Names arguments;
        // Only a prefix of the text, so a row can stop before the version number or the rest of
        // the help.
        const char* begins;
        int exitStatus;
        const char* why;
    } cases[] = {
        {{"--help"}, "Usage: velloquin [MATCH]...\n", 0, "help"},
        {{"--version"}, "velloquin (Velloquin) " VELLOQUIN_VERSION "\n", 0, "version"},
        {{"Derby.pkm", "--version"}, "velloquin (Velloquin) ", 0, "after a name too"},
        {{"--version", "--help"}, "velloquin (Velloquin) ", 0, "the first decides"},
        {{"--help", "-x"}, "Usage: velloquin", 0, "the first decides, also over an error"},
        {{"-h"}, "velloquin: unknown option '-h'\nTry 'velloquin --help'", 2, "a short option"},
        {{"--helpful", "--help"}, "velloquin: unknown option '--helpful'\n", 2, "not a prefix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const DesktopCommandLine read = ReadDesktopCommandLine(c.arguments);
        ASSERT_TRUE(std::holds_alternative<PrintAndExit>(read));
        const auto& printed = std::get<PrintAndExit>(read);
        // The whole text is streamed because starts_with yields only a bool, which would not show
        // what was printed.
        EXPECT_TRUE(printed.text.starts_with(c.begins)) << printed.text;
        // Checked apart from the prefix, which may end well before the text does.
        EXPECT_TRUE(printed.text.ends_with('\n'));
        EXPECT_EQ(printed.exitStatus, c.exitStatus);
    }
}

// Shown in a message box (the Windows program started without a console), the help is laid
// out for the box's wrapping and proportional font.
TEST(DesktopCommandLine, TheHelpIsLaidOutForAMessageBox) {
    // Held by value: std::get returns a reference into the temporary variant, which is gone after
    // this statement.
    const auto help = std::get<PrintAndExit>(ReadDesktopCommandLine({"--help"}));
    // Compared whole, so a change to the help's wording must be made here too. Literals without
    // "\n" join into one line: the paragraph from "One MATCH" to "tactics go." has no break of its
    // own and is left to the box to wrap. A tab parts each option from its description, as runs of
    // spaces would not line up in a proportional font.
    EXPECT_EQ(ForAMessageBox(help.text),
              "Usage: velloquin [MATCH]...\n"
              "Open the window that takes the tactics out of FM'05 match files (*.pkm).\n"
              "\n"
              "One MATCH is loaded at once, as a match dropped onto the window is: no dialog, and "
              "what fails is shown in the error box. A folder, or several matches, are collected "
              "as a drop of them is: a folder dialog asks where their tactics go.\n"
              "Without MATCH the window opens empty.\n"
              "\n"
              "--help\tshow this help, then exit\n"
              "--version\tshow the version, then exit\n"
              "\n"
              "pkm2tac does the same from the command line, for many matches at once.\n");
}

}  // namespace

}  // namespace velloquin
