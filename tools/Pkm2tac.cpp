/*
 * Takes the words of the command line to an exit status. RunPkm2tac has them parsed and carried
 * out within runReportingFailures: run answers help, version and usage errors itself and hands
 * everything else to RunBatch, whose status it passes on. A std::exception that gets this far
 * becomes one message on err and status 1. The output is flushed last, whatever happened before,
 * and if that fails the status becomes 1. The help is a single text with markers, filled in for
 * the system the program is built for.
 */
#include "Pkm2tac.h"

#include <array>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "Batch.h"
#include "Options.h"
#include "velloquin/ErrorText.h"

namespace velloquin {

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Every line fits a console of 80 columns, which wraps a line of 80 characters before its end.
// The paths and examples are each system's own (kHelpWords): a Windows player types
// backslashes and drive letters, and has no find.
constexpr std::string_view kHelp = R"(Usage: pkm2tac [OPTION]... MATCH...
  or:  pkm2tac --duplicates FOLDER
Write the tactics of FM'05 match files (*.pkm) as tactic files (*.tac).

A MATCH that is a folder stands for every *.pkm file in it and its subfolders.

  -l, --list             list the tactics found in each match, with the
                         fingerprint of each; write nothing
  -t, --tactic N         only tactic N (1 or 2); default: every tactic found
  -o, --output NAME      the tactic file to write, treated exactly like a
                         name chosen in the desktop program's save dialog
                         (".tac" added unless the path holds it; tactic name
                         from the file name); only with one MATCH and --tactic
  -d, --directory DIR    folder for the files the program names (default: the
                         current folder); it must exist
  -f, --force            replace a file in the way instead of choosing the
                         next free name (with --output: replace the file)
  -u, --unique           write each distinct tactic once: a tactic already in
                         a .tac file of the destination folder, or written
                         earlier in the run, is reported and not written
                         again; with --list, mark such tactics and show the
                         file each new one would be written to
  -T, --files-from FILE  read the names of matches (or folders) from FILE,
                         one a line; - for standard input
  -0, --null             the names in FILE end with a NUL byte@NULL_SOURCE@
      --duplicates FOLDER  list the groups of tactic files in FOLDER that
                         hold the same tactic; change nothing
      --no-wait          fail at once where another run is writing into the
                         folder, instead of waiting for it to end
      --report FILE      write a line for each tactic found to FILE, as CSV
                         a spreadsheet opens: match, tactic, offset,
                         fingerprint, outcome, file, cause; an existing FILE
                         is replaced only with --force
  -q, --quiet            print nothing but errors; --list still prints its
                         listing
  -h, --help             show this help, then exit
  -V, --version          show the version, then exit

Tactic K of @MATCH@ is written as @TACTIC_FILE@, with the
tactic name Derby-K. Where that name holds the same tactic, it is there
already; where it holds anything else, the next free name is taken
(Derby-K (2).tac). With --unique no file is ever replaced, not even with
--force; a file that cannot be read is never replaced. A fingerprint is a
hash of the tactic: the same tactic has the same one wherever it is found.

For a collection of tactics:
@EXAMPLES@
A run over several matches ends with a summary on standard error; on a
terminal a long run shows its progress there.

Exit status: 0 when every requested tactic of every MATCH was written, found
there already or listed (a match without tactics is no failure), 1 when
anything failed, 2 for a usage error, 130 when interrupted (Ctrl+C): every
file written has its line.
)";

// A marker in kHelp and the words that take its place. Each marker has to occur in kHelp exactly
// once, as HelpText replaces the first occurrence only.
struct HelpWords {
    std::string_view marker;
    std::string_view words;
};

#ifdef _WIN32
// The examples end in a line break of their own, which together with the one after the marker
// leaves a blank line before the next paragraph. The column limit counts after filling in: the
// line with @MATCH@ and @TACTIC_FILE@ has 57 characters in kHelp and 67 when shown.
constexpr std::array<HelpWords, 4> kHelpWords = {{
    {"@NULL_SOURCE@", ""},
    {"@MATCH@", R"(saves\Derby.pkm)"},
    {"@TACTIC_FILE@", R"(DIR\Derby-K.tac)"},
    {"@EXAMPLES@", R"(  pkm2tac --list --unique -d C:\Tactics C:\Saves   which tactics are new
  pkm2tac --unique -d C:\Tactics C:\Saves          write only the new ones
)"},
}};
#else
// Needs the same markers as the Windows table: one left out here would be printed as it stands.
constexpr std::array<HelpWords, 4> kHelpWords = {{
    {"@NULL_SOURCE@", " (find -print0)"},
    {"@MATCH@", "saves/Derby.pkm"},
    {"@TACTIC_FILE@", "DIR/Derby-K.tac"},
    {"@EXAMPLES@", R"(  pkm2tac --list --unique -d tactics saves     which tactics are new
  pkm2tac --unique -d tactics saves            write only the new ones
)"},
}};
#endif

std::string HelpText() {
    std::string text(kHelp);
    for (const HelpWords& help : kHelpWords) {
        // For a marker that kHelp lacks, find gives npos and replace throws std::out_of_range, so
        // --help would end in an error message and status 1.
        text.replace(text.find(help.marker), help.marker.size(), help.words);
    }
    return text;
}

// Every usage message is one sentence ending in a full stop, whatever its last word.
void printUsageError(const UsageError& error, std::ostream& err) {
    err << "pkm2tac: " << error.message << ".\n"
        << "Try 'pkm2tac --help' for more information.\n";
}

int run(const ParsedCommandLine& commandLine, std::istream& in, std::ostream& out,
        std::ostream& err, Terminals terminals) {
    if (std::holds_alternative<ShowHelp>(commandLine)) {
        // Help that was asked for is a result, so it goes to out with status 0; a usage error goes
        // to err and leaves out empty.
        out << HelpText();
        return 0;
    }
    if (std::holds_alternative<ShowVersion>(commandLine)) {
        // PKM2TAC_VERSION has to be a string literal, since it is joined to its neighbours at
        // compile time.
        out << "pkm2tac (Velloquin) " PKM2TAC_VERSION "\n";
        return 0;
    }
    if (const auto* error = std::get_if<UsageError>(&commandLine)) {
        printUsageError(*error, err);
        return kExitUsage;
    }
    // The other three alternatives have returned above, so Options is the one left for std::get.
    return RunBatch(std::get<Options>(commandLine), in, out, err, terminals);
}

// Failures outside any match (memory running out while the command line is read) end as one
// message too, never in an abort.
int runReportingFailures(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                         std::ostream& err, Terminals terminals) {
    try {
        return run(ParseOptions(args), in, out, err, terminals);
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is a std::exception too, so its handler has to stand first. The fixed
        // text is used because the wording of what() differs between standard libraries.
        err << "pkm2tac: Out of memory.\n";
    } catch (const std::exception& error) {
        err << "pkm2tac: " << WithFullStop(error.what()) << '\n';
    }
    // Reached only after an exception; otherwise the status was returned inside the try.
    return kExitFailure;
}

}  // namespace

int RunPkm2tac(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err, Terminals terminals) {
    int status = runReportingFailures(args, in, out, err, terminals);
    // A listing that did not reach its file must not pass for a complete one.
    if (!out.flush()) {
        err << "pkm2tac: cannot write to standard output.\n";
        // Replaces whatever status the run had. A write that failed earlier is caught as well,
        // since a stream keeps its error state until it is cleared.
        status = kExitFailure;
    }
    return status;
}

}  // namespace velloquin
