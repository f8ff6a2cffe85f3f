// pkm2tac's progress line as a user sees it: a run over a few matches, in process, on a
// terminal whose clock moves a third of a second each time the run looks at it, so that the run
// looks long enough to show its progress.

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "MatchBuilder.h"
#include "Pkm2tac.h"
#include "ScopedCurrentFolder.h"
#include "TempDir.h"

namespace velloquin {

namespace {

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

struct TerminalRun {
    std::string shown;  // what standard output and error wrote to the one screen
    int status = -1;
};

// Runs pkm2tac in dir with both streams on a terminal of 100 columns, or with standard error
// elsewhere, and a clock that moves on by a third of a second each time it is read.
TerminalRun RunLongOnATerminal(const std::vector<std::string>& args, const TempDir& dir,
                               bool errOnTheTerminal = true) {
    const ScopedCurrentFolder inDir(dir.path());
    std::chrono::steady_clock::time_point now{};
    Terminals terminals{.out = true,
                        .err = errOnTheTerminal,
                        .errColumns = errOnTheTerminal ? 100 : 0,
                        .clock = [&now] { return now += std::chrono::milliseconds(333); }};
    std::istringstream in;
    std::ostringstream screen;
    std::ostringstream elsewhere;
    const int status =
        RunPkm2tac(args, in, screen, errOnTheTerminal ? screen : elsewhere, terminals);
    return {screen.str() + elsewhere.str(), status};
}

TEST(Pkm2tacProgress, ALongRunShowsItsProgressOnATerminalAndClearsIt) {
    const TempDir dir;
    MakeMatches(dir);
    const TerminalRun run = RunLongOnATerminal(kArgs, dir);
    EXPECT_EQ(run.status, 0) << run.shown;
    // Drawn once the run has taken a second: by the last match at the latest.
    EXPECT_NE(run.shown.find("\rpkm2tac: 3 of 4 matches done, reading m4.pkm"), std::string::npos)
        << run.shown;
    // Every drawing is cleared before the next line: the screen shows the lines alone.
    EXPECT_EQ(Screen(run.shown), kLines + kSummary + "\n");
}

TEST(Pkm2tacProgress, NothingOfItWhenQuietOrWhenStandardErrorIsNoTerminal) {
    const TempDir dir;
    MakeMatches(dir);
    std::vector<std::string> quiet = kArgs;
    quiet.insert(quiet.begin(), "-q");
    EXPECT_EQ(RunLongOnATerminal(quiet, dir).shown, "");
    const TempDir again;
    MakeMatches(again);
    EXPECT_EQ(RunLongOnATerminal(kArgs, again, false).shown, kLines + kSummary);
}

}  // namespace

}  // namespace velloquin
