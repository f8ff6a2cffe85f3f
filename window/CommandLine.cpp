/*
 * Turns the argument words into either names to open or a text with its exit status, and reflows
 * such a text for a message box. The reader takes the words from left to right and returns at the
 * first that calls for printing, dropping the names gathered so far. The reflow goes line by line,
 * and how it joins a line depends on how the text laid so far ends.
 */
#include "CommandLine.h"

#include <algorithm>

#include "velloquin/Path.h"

namespace velloquin {

namespace {

constexpr int kExitUsage = 2;

constexpr const char* kHelp = R"(Usage: velloquin [MATCH]...
Open the window that takes the tactics out of FM'05 match files (*.pkm).

One MATCH is loaded at once, as a match dropped onto the window is: no dialog,
and what fails is shown in the error box. A folder, or several matches, are
collected as a drop of them is: a folder dialog asks where their tactics go.
Without MATCH the window opens empty.

      --help     show this help, then exit
      --version  show the version, then exit

pkm2tac does the same from the command line, for many matches at once.
)";

PrintAndExit usageError(const std::string& word) {
    return {"velloquin: unknown option '" + word +
                "'\n"
                "Try 'velloquin --help' for more information.\n",
            kExitUsage};
}

}  // namespace

DesktopCommandLine ReadDesktopCommandLine(const std::vector<std::string>& arguments) {
    OpenWindow open;
    bool optionsEnded = false;
    for (const std::string& word : arguments) {
        // A lone "-" and an empty word count as names; after "--" even "--help" does.
        if (optionsEnded || word == "-" || !word.starts_with('-')) {
            open.names.push_back(Path(word).string());
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word == "--help") {
            return PrintAndExit{kHelp, 0};
        } else if (word == "--version") {
            return PrintAndExit{"velloquin (Velloquin) " VELLOQUIN_VERSION "\n", 0};
        } else {
            return usageError(word);
        }
    }
    return open;
}

// Lines are taken as the help writes them: text from the first column, options indented, a
// blank line between paragraphs.
std::string ForAMessageBox(const std::string& text) {
    std::string laid;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.starts_with(' ')) {
            line.erase(0, line.find_first_not_of(' '));
            // "--help     show this help" has its gap at 6 and its words at 11, so it becomes
            // "--help", a tab and "show this help".
            if (const std::size_t gap = line.find("  "); gap != std::string::npos) {
                // Spaces at the line's end leave no words after the gap; the line's size then
                // appends nothing, where npos would throw.
                const std::size_t words = std::min(line.find_first_not_of(' ', gap), line.size());
                line = line.substr(0, gap).append(1, '\t').append(line, words);
            }
        }
        // After an unfinished line a blank one needs two line ends: this one and the one added
        // below.
        if (!laid.empty() && laid.back() != '\n') {
            laid += line.empty() ? '\n' : ' ';
        }
        laid += line;
        const bool endsItsLine =
            line.empty() || line.ends_with('.') || line.find('\t') != std::string::npos;
        if (endsItsLine) {
            laid += '\n';
        }
    }
    return laid;
}

}  // namespace velloquin
