// pkm2tac's progress line as a user sees it: the real program on a pseudo-terminal, its reads
// slowed down by the fault library so that the run takes a few seconds, and the same run with
// standard error in a pipe.

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "MatchBuilder.h"
#include "Pkm2tacRuns.h"
#include "TempDir.h"

namespace velloquin {

namespace {

namespace fs = std::filesystem;

// Each read of a match waits this long: a small match takes two reads (its bytes, then the
// end of the file), so each match takes about half a second.
constexpr const char* kSlowReads = "VELLOQUIN_FAULTS=slow-read=250";

// `env` with the fault library preloaded, ahead of the program.
std::vector<std::string> SlowReader() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    // A sanitized pkm2tac must accept a library loaded ahead of its runtime.
    const std::string asanOptions = std::string(asan != nullptr ? asan : "") +
                                    (asan != nullptr ? ":" : "") + "verify_asan_link_order=0";
    std::vector<std::string> words = PreloadWords(FAULT_SHIM_PATH);
    words.insert(words.begin(), "env");
    words.insert(words.end(), {kSlowReads, "ASAN_OPTIONS=" + asanOptions});
    return words;
}

struct TerminalRun {
    std::string shown;  // everything written to the terminal, its "\r\n" turned into "\n"
    int status = -1;
};

// Runs pkm2tac, slowed down, with a terminal of 24 × 100 as its standard output and error.
TerminalRun RunSlowlyOnATerminal(const std::vector<std::string>& args, const fs::path& cwd) {
    int terminal = -1;
    winsize size{24, 100, 0, 0};
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, &size);
    if (child == 0) {
        ::chdir(cwd.c_str());
        std::vector<std::string> words = SlowReader();
        words.emplace_back(PKM2TAC_PATH);
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        std::_Exit(127);
    }
    TerminalRun run;
    char buffer[1024];
    for (ssize_t count = 0; (count = ::read(terminal, buffer, sizeof buffer)) > 0;) {
        run.shown.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (std::size_t at = 0; (at = run.shown.find("\r\n", at)) != std::string::npos;) {
        run.shown.erase(at, 1);
    }
    return run;
}

// What stays on the screen once the text has been written to it: a carriage return goes back
// to the start of the line, later characters cover earlier ones, trailing blanks are dropped.
std::string Screen(const std::string& text) {
    std::vector<std::string> lines(1);
    std::size_t column = 0;
    for (const char c : text) {
        if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else if (c == '\r') {
            column = 0;
        } else {
            std::string& line = lines.back();
            if (column < line.size()) {
                line[column] = c;
            } else {
                line += c;
            }
            ++column;
        }
    }
    std::string screen;
    for (std::string& line : lines) {
        line.erase(line.find_last_not_of(' ') + 1);
        screen += line + '\n';
    }
    return screen;
}

void MakeMatches(const TempDir& dir) {
    // m4 holds m1's tactic again.
    const std::uint8_t fills[] = {0x11, 0x22, 0x33, 0x11};
    for (std::size_t i = 0; i < std::size(fills); ++i) {
        WriteBytes(dir / ("m" + std::to_string(i + 1) + ".pkm"),
                   MatchOf(BlocksInARow({BlockOf(fills[i])})));
    }
}

const std::vector<std::string> kArgs = {"-u", "m1.pkm", "m2.pkm", "m3.pkm", "m4.pkm"};
const std::string kLines =
    "m1.pkm: tactic 1 -> m1-1.tac (tactic name \"m1-1\")\n"
    "m2.pkm: tactic 1 -> m2-1.tac (tactic name \"m2-1\")\n"
    "m3.pkm: tactic 1 -> m3-1.tac (tactic name \"m3-1\")\n"
    "m4.pkm: tactic 1 is the same as m1-1.tac, not written\n";
const std::string kSummary =
    "pkm2tac: 4 matches: 4 with tactics, 0 without, 0 unreadable; 4 tactics found: 3 written, 0 "
    "already in the folder, 1 repeated in this run, 0 failed.\n";

TEST(Pkm2tacProgress, ALongRunShowsItsProgressOnATerminalAndClearsIt) {
    const TempDir dir;
    MakeMatches(dir);
    const TerminalRun run = RunSlowlyOnATerminal(kArgs, dir.path());
    EXPECT_EQ(run.status, 0) << run.shown;
    // Drawn once the run has taken a second: by the last match at the latest.
    EXPECT_NE(run.shown.find("\rpkm2tac: 3 of 4 matches done, reading m4.pkm"), std::string::npos)
        << run.shown;
    // Every drawing is cleared before the next line: the screen shows the lines alone.
    EXPECT_EQ(Screen(run.shown), kLines + kSummary + "\n");
}

TEST(Pkm2tacProgress, NothingOfItWhenQuiet) {
    const TempDir dir;
    MakeMatches(dir);
    std::vector<std::string> args = kArgs;
    args.insert(args.begin(), "-q");
    const TerminalRun run = RunSlowlyOnATerminal(args, dir.path());
    EXPECT_EQ(run.status, 0) << run.shown;
    EXPECT_EQ(run.shown, "");
}

TEST(Pkm2tacProgress, NothingOfItWhenStandardErrorIsNoTerminal) {
    const TempDir dir;
    MakeMatches(dir);
    const ProgramResult result = RunPkm2tacProgram(kArgs, dir.path(), {}, SlowReader());
    EXPECT_GT(result.seconds, 1.5) << "the run must be long enough to show progress";
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, kLines);
    EXPECT_EQ(result.err, kSummary);
}

}  // namespace

}  // namespace velloquin
