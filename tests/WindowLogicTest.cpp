// The window logic through a fake window: command sequences against the state table, the order
// of Load's steps, Save as..., the error box's text, Exit and the about box.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "CollectionJob.h"
#include "FolderLock.h"
#include "KnownTactics.h"
#include "MatchBuilder.h"
#include "SaveFixtures.h"
#include "TempDir.h"
#include "WindowLogic.h"
#include "velloquin/ErrorText.h"
#include "velloquin/Path.h"

namespace velloquin {

namespace {

// The two status texts the tests expect. kLoaded stands for a Loaded slot and for a Stale one
// alike, so the text alone can't tell those apart; the state of the slot's save button does.
const std::string kNotLoaded = "Status: not loaded";
const std::string kLoaded = "Status: loaded";

// A window that records what the logic shows, as a log of calls, and answers its dialogs from
// queues. An empty queue is a cancel.
class FakeWindow : public WindowView {
public:
    // Both maps are keyed by the slot number, 1 or 2, and hold the last value shown. Reading a
    // slot that was not set yet through operator[] gives an empty text or false.
    std::map<int, std::string> status;
    std::map<int, bool> enabled;
    // Answers are taken from the front, so a test queues them before the command that asks. A
    // queued nullopt is a cancel too, and an answer that no dialog took stays in its queue.
    std::deque<std::optional<std::string>> matchAnswers;
    std::deque<std::optional<std::string>> tacticAnswers;
    std::deque<std::optional<std::string>> folderAnswers;
    std::vector<std::string> summaries;
    // The default is a count that no collection here reaches, so a test that doesn't set it lets
    // the work run to its end.
    std::size_t cancelAt = SIZE_MAX;  // the collection is cancelled once this many are done
    // Zero also means that no cancel was sent yet, which is how watchCollection presses Cancel
    // once and not at each poll. That holds for a cancelAt of 1 or more.
    std::size_t doneWhenCancelled = 0;
    std::vector<std::string> errors;
    std::vector<std::string> log;
    std::optional<ScreenPoint> aboutAt;  // where the box is while showing
    ScreenPoint centre{300, 200};
    bool quitCalled = false;
    // Called by askMatchFile alone, before an answer is taken from the queue, so an exception
    // thrown here leaves the way a failing dialog's would.
    std::function<void()> whileAsking;  // runs inside the open dialog, to make it fail
    std::function<void()> whileUp;      // runs inside every dialog and error box

    void setStatusText(int k, const std::string& text) override {
        status[k] = text;
        log.push_back("status " + std::to_string(k) + " " + text);
    }
    void setSaveEnabled(int k, bool on) override {
        enabled[k] = on;
        log.push_back(std::string(on ? "enable " : "disable ") + std::to_string(k));
    }
    // The call is logged before the hooks run, so the log shows the dialog even when whileAsking
    // throws. The answer is taken last: whatever whileUp tries happens while the dialog is still
    // unanswered.
    std::optional<std::string> askMatchFile() override {
        log.emplace_back("ask match");
        if (whileAsking) {
            whileAsking();
        }
        up();
        return next(matchAnswers);
    }
    std::optional<std::string> askTacticFile() override {
        log.emplace_back("ask tactic");
        up();
        return next(tacticAnswers);
    }
    std::optional<std::string> askTacticFolder() override {
        log.emplace_back("ask folder");
        up();
        return next(folderAnswers);
    }
    // Polls the job about once a millisecond until it is finished. The loop does none of the job's
    // work itself, so the job has to be running on another thread, or this would not return. A
    // total of 0 is passed over, so Cancel waits until there is a number of matches to count
    // against.
    void watchCollection(CollectionJob& job) override {
        log.emplace_back("watch collection");
        up();
        while (!job.finished()) {
            const CollectionProgress progress = job.progress();
            if (progress.total != 0 && progress.done >= cancelAt && doneWhenCancelled == 0) {
                doneWhenCancelled = progress.done;
                job.cancel();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void showSummaryBox(const std::string& text) override {
        summaries.push_back(text);
        log.emplace_back("summary");
        up();
    }
    // The message is recorded before whileUp runs, so anything the hook causes is logged after
    // this box, in the order a player would see it.
    void showErrorBox(const std::string& message) override {
        errors.push_back(message);
        log.push_back("error " + message);
        up();
    }
    // Having no point means the centre. The log keeps the two ways apart, since a box put back at
    // the centre's own coordinates would otherwise look the same as a centred one.
    void showAboutBox(std::optional<ScreenPoint> at) override {
        aboutAt = at.value_or(centre);
        log.emplace_back(at ? "about shown at a point" : "about shown centred");
    }
    void raiseAboutBox() override { log.emplace_back("about raised"); }
    void hideAboutBox() override {
        aboutAt.reset();
        log.emplace_back("about hidden");
    }
    // Throws std::bad_optional_access when the box is hidden, because hideAboutBox has reset the
    // point. The logic therefore has to ask for the position before it hides the box.
    [[nodiscard]] ScreenPoint aboutBoxPosition() const override { return aboutAt.value(); }
    void quit() override {
        quitCalled = true;
        log.emplace_back("quit");
    }

private:
    // Stands for the front end's message loop: it gives a test the chance to send commands while a
    // dialog, an error box, the summary or the collection's progress is up.
    void up() const {
        if (whileUp) {
            whileUp();
        }
    }
    static std::optional<std::string> next(std::deque<std::optional<std::string>>& answers) {
        if (answers.empty()) {
            return std::nullopt;
        }
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// The fake window with its logic, started as the program starts them.
struct Program {
    // The window is declared before the logic because members are built in that order, and the
    // logic is given the window as it is built. It is also destroyed after the logic.
    FakeWindow window;
    WindowLogic logic{window};

    // The start state has been shown by the time a test gets its Program, so the log is not empty
    // then. Tests that compare the whole log clear it first or keep a copy of it.
    Program() { logic.Start(); }
};

// Gives each test a scratch folder of its own with five match files: two tactics, one, none, a
// second one cut short, and a file too short to be a match. GoogleTest builds a new fixture for
// each test, so nothing written by one test is seen by the next.
class WindowLogicTest : public ::testing::Test {
protected:
    // The sizes follow from a block taking 883 bytes in a match: 100 + 883 + 50 = 1033, where the
    // second block starts and where one.pkm ends, and 1033 + 883 + 50 = 1966 for two.pkm. In
    // cut.pkm 1134 leaves 101 bytes from offset 1033 on, so its second block starts but can't be
    // read whole. Another block size would need all these numbers changed.
    void SetUp() override {
        // 100 filler bytes before the first block, 50 after each.
        WriteBytes(dir / "two.pkm",
                   MatchOf({1966, {{100, BlockOf(0x10)}, {1033, BlockOf(0x11)}}, 0x55}));
        WriteBytes(dir / "one.pkm", MatchOf({1033, {{100, BlockOf(0x20)}}, 0x55}));
        WriteBytes(dir / "none.pkm", MatchOf({100, {}, 0x55}));
        // The second block cut short after 100 bytes.
        WriteBytes(dir / "cut.pkm",
                   MatchOf({1134, {{100, BlockOf(0x40)}, {1033, BlockOf(0x41)}}, 0x55}));
        // Two bytes are too few for a match, so loading this file fails before a slot is captured.
        WriteBytes(dir / "short.pkm", std::vector<std::uint8_t>{0x00, 0xC1});
    }

    // Runs one step of a sequence: "load NAME" answers the open dialog with a file of the
    // scratch folder ("load" alone cancels it), "drop NAME" drops one.
    void run(Program& program, const std::string& step) const {
        // No answer is queued here, and the empty queue makes the open dialog report a cancel.
        if (step == "load") {
            program.logic.Load();
        } else if (step.starts_with("load ")) {
            // The answer has to be queued before Load is called, since Load asks for the file at
            // once.
            program.window.matchAnswers.emplace_back(dir / step.substr(5));
            program.logic.Load();
        } else if (step.starts_with("drop ")) {
            program.logic.LoadDropped(dir / step.substr(5));
        } else {
            // FAIL leaves this function only. The test goes on without the step, but it is counted
            // as failed.
            FAIL() << "unknown step " << step;
        }
    }

    TempDir dir;
};

using S = SlotState;

// One row of the state table: the steps run in order on a new program, and the states and errors
// are those after the last step.
struct Sequence {
    const char* why;
    std::vector<std::string> steps;
    SlotState slot1;
    SlotState slot2;
    std::vector<std::string> errors;  // as shown; {NAME} is the path of NAME in the scratch folder
};

// The rows follow one rule: a file chosen or dropped first turns the loaded slots stale, then each
// block read from it captures its slot. After two.pkm, one.pkm makes both slots stale and captures
// slot 1 again, leaving Loaded and Stale. A file that can't be opened has turned them stale as
// well, while a cancelled dialog changes nothing. A slot that never held a tactic stays
// NeverLoaded.
TEST_F(WindowLogicTest, CommandSequencesGiveTheStateTable) {
    const std::vector<Sequence> sequences = {
        {"start", {}, S::NeverLoaded, S::NeverLoaded, {}},
        {"two tactics", {"load two.pkm"}, S::Loaded, S::Loaded, {}},
        {"one tactic", {"load one.pkm"}, S::Loaded, S::NeverLoaded, {}},
        {"no tactic", {"load none.pkm"}, S::NeverLoaded, S::NeverLoaded, {}},
        {"cancel first", {"load"}, S::NeverLoaded, S::NeverLoaded, {}},
        {"cancel keeps loaded", {"load two.pkm", "load"}, S::Loaded, S::Loaded, {}},
        {"one after two: slot 2 stale", {"load two.pkm", "load one.pkm"}, S::Loaded, S::Stale, {}},
        {"none after two: both stale", {"load two.pkm", "load none.pkm"}, S::Stale, S::Stale, {}},
        {"stale slot captured again",
         {"load two.pkm", "load none.pkm", "load two.pkm"},
         S::Loaded,
         S::Loaded,
         {}},
        {"missing file after two",
         {"load two.pkm", "load gone.pkm"},
         S::Stale,
         S::Stale,
         {"Cannot open file {gone.pkm}."}},
        {"missing file first",
         {"load gone.pkm"},
         S::NeverLoaded,
         S::NeverLoaded,
         {"Cannot open file {gone.pkm}."}},
        {"second block cut: first kept",
         {"load cut.pkm"},
         S::Loaded,
         S::NeverLoaded,
         {"Stream read error."}},
        {"too short after two",
         {"load two.pkm", "load short.pkm"},
         S::Stale,
         S::Stale,
         {"Stream read error."}},
        {"dropped file loads", {"drop two.pkm"}, S::Loaded, S::Loaded, {}},
        {"dropped after two", {"load two.pkm", "drop one.pkm"}, S::Loaded, S::Stale, {}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.why);
        // A new program for each row, because the states depend on what came before: "one tactic"
        // expects slot 2 to be NeverLoaded, and after the row above it in the same program it
        // would be Stale.
        Program program;
        for (const std::string& step : sequence.steps) {
            run(program, step);
        }
        std::vector<std::string> expectedErrors;
        for (std::string error : sequence.errors) {
            // The scratch folder's path is known only at run time, so the table names the file in
            // braces. In "Cannot open file {gone.pkm}." open is 17 and close is 26: the 8
            // characters between them are the name, and the 10 from brace to brace are replaced by
            // its path.
            if (const std::size_t open = error.find('{'); open != std::string::npos) {
                const std::size_t close = error.find('}', open);
                error.replace(open, close - open + 1,
                              dir / error.substr(open + 1, close - open - 1));
            }
            expectedErrors.push_back(error);
        }
        // The whole list is compared, so a row without errors also checks that no box came up.
        EXPECT_EQ(program.window.errors, expectedErrors);
        const std::map<int, SlotState> expected = {{1, sequence.slot1}, {2, sequence.slot2}};
        for (const auto& [k, state] : expected) {
            SCOPED_TRACE("slot " + std::to_string(k));
            EXPECT_EQ(program.logic.state(k), state);
            // A stale slot keeps the text "loaded" although it can't be saved; the next line
            // checks that its button is off.
            EXPECT_EQ(program.window.status[k], state == S::NeverLoaded ? kNotLoaded : kLoaded);
            EXPECT_EQ(program.window.enabled[k], state == S::Loaded);
        }
    }
}

// While a dialog or an error box is up, the front end's message loop still runs: a drop, a
// menu key or a click that arrives then must change nothing, and the command that is running
// must end as it would have alone.
TEST_F(WindowLogicTest, NothingStartsWhileACommandRuns) {
    // A command that brings up a dialog or an error box, with what it needs beforehand. The two
    // parts are separate because the interruption is set between them, so that a dialog shown
    // while preparing doesn't set it off.
    struct Situation {
        const char* why;
        std::function<void(Program&)> prepare;  // before the command, not while it runs
        std::function<void(Program&)> command;  // shows a dialog or an error box
    };
    const std::vector<Situation> situations = {
        {"open dialog up",
         [this](Program& p) { p.window.matchAnswers.emplace_back(dir / "one.pkm"); },
         [](Program& p) { p.logic.Load(); }},
        {"save dialog up",
         [this](Program& p) {
             run(p, "load two.pkm");
             p.window.tacticAnswers.emplace_back(dir / "Attack");
         },
         [](Program& p) { p.logic.Save(2); }},
        {"error box of a Load up", [](Program&) {},
         [this](Program& p) { run(p, "drop short.pkm"); }},
        {"error box of a failed save up",
         [this](Program& p) {
             // The folder "nowhere" is not created, so the save fails after its dialog was
             // answered and ends in the error box.
             run(p, "load two.pkm");
             p.window.tacticAnswers.emplace_back(Utf8FromPath(dir.path() / "nowhere" / "Attack"));
         },
         [](Program& p) { p.logic.Save(1); }},
        {"error box from the front end's own code", [](Program&) {},
         [](Program& p) {
             // A failure the front end caught itself is handed over as an exception_ptr. Its box
             // has to hold off other commands just as the box of a failed Load does.
             p.logic.ShowFailure(std::make_exception_ptr(std::runtime_error("Broken")));
         }},
    };
    // What the player does while the situation's dialog or box is up. Each of these would leave a
    // trace if it ran: a log entry, an error, another slot state, a visible about box or a new
    // file.
    struct Interruption {
        const char* why;
        std::function<void(Program&)> step;
    };
    const std::vector<Interruption> interruptions = {
        {"a dropped match", [this](Program& p) { run(p, "drop two.pkm"); }},
        {"a dropped short file", [this](Program& p) { run(p, "drop short.pkm"); }},
        {"Match > Load", [this](Program& p) { run(p, "load two.pkm"); }},
        {"Save as... of slot 1",
         [this](Program& p) {
             // The answer goes behind the one the running command waits for. With the save dialog
             // up the queue is "Attack", "Second": the running save has to get "Attack", and a
             // second save that wrongly asked would take it away.
             p.window.tacticAnswers.emplace_back(dir / "Second");
             p.logic.Save(1);
         }},
        {"About", [](Program& p) { p.logic.About(); }},
    };
    // What the window shows and what lies in the scratch folder after a program's run.
    const auto outcome = [this](const Program& p) {
        // The values compared between a run left alone and an interrupted one. The log also holds
        // the order of the calls, so an extra dialog or a status set twice makes the two differ.
        return std::make_tuple(p.window.log, p.window.errors, p.logic.state(1), p.logic.state(2),
                               p.logic.aboutBoxVisible(), dir.entries());
    };
    // Each run starts from the match files alone.
    const auto removeWritten = [this] {
        // A tactic written by the run before would still be listed in the folder, and the
        // comparison could then no longer tell which run wrote it. The matches from SetUp are the
        // files ending in .pkm and stay.
        for (const std::string& name : dir.entries()) {
            if (!name.ends_with(".pkm")) {
                std::filesystem::remove(dir / name);
            }
        }
    };
    for (const Situation& situation : situations) {
        SCOPED_TRACE(situation.why);
        removeWritten();
        // The uninterrupted run gives the expected outcome, so no list of calls has to be written
        // out for each situation.
        Program alone;
        situation.prepare(alone);
        // Starts as false, so the check below also fails if the command showed no dialog or box at
        // all. The hook is set after prepare for the same reason: a dialog from preparing must not
        // count.
        bool runningWhileUp = false;
        alone.window.whileUp = [&] { runningWhileUp = alone.logic.commandRunning(); };
        situation.command(alone);
        EXPECT_TRUE(runningWhileUp);
        EXPECT_FALSE(alone.logic.commandRunning());
        const auto expected = outcome(alone);
        for (const Interruption& interruption : interruptions) {
            SCOPED_TRACE(interruption.why);
            removeWritten();
            Program interrupted;
            situation.prepare(interrupted);
            interrupted.window.whileUp = [&] {
                interrupted.window.whileUp = nullptr;
                interruption.step(interrupted);
            };
            situation.command(interrupted);
            interrupted.window.tacticAnswers.clear();
            // Equality means the interruption was dropped without a trace, not put off until the
            // command had ended: a delayed Load or save would show in the log.
            EXPECT_EQ(outcome(interrupted), expected);
        }
    }
}

// Once the command has ended, the next one runs as usual.
TEST_F(WindowLogicTest, ACommandAfterAnErrorBoxRuns) {
    // The first load fails and the second succeeds, so the mark that a command is running must be
    // cleared on the way out of a failure too. Otherwise the second drop would be ignored and slot
    // 2 would stay NeverLoaded.
    Program program;
    run(program, "drop short.pkm");
    run(program, "drop two.pkm");
    EXPECT_EQ(program.window.errors, std::vector<std::string>{"Stream read error."});
    EXPECT_EQ(program.logic.state(2), SlotState::Loaded);
}

// Checks the order in which the window hears of a Load: both slots are stale before the file's
// first block is reported, so a save button is not left on for a tactic of the match before. Both
// slots are loaded first, since a slot that was never loaded can't turn stale.
TEST_F(WindowLogicTest, LoadAsksThenDisablesBothButtonsThenReportsEachCapture) {
    Program program;
    run(program, "load two.pkm");
    program.window.log.clear();
    run(program, "load cut.pkm");
    const std::vector<std::string> expected = {
        "ask match",
        "status 1 Status: loaded",
        "disable 1",  // slot 1 turns stale
        "status 2 Status: loaded",
        "disable 2",  // slot 2 too
        "status 1 Status: loaded",
        "enable 1",                  // the first block is captured
        "error Stream read error.",  // the second is cut short
    };
    EXPECT_EQ(program.window.log, expected);
}

// The slots may turn stale only after a file was chosen. With both loaded beforehand, a logic that
// did it before asking would add status and disable calls to this log.
TEST_F(WindowLogicTest, ACancelledLoadOnlyAsks) {
    Program program;
    run(program, "load two.pkm");
    program.window.log.clear();
    run(program, "load");
    EXPECT_EQ(program.window.log, std::vector<std::string>{"ask match"});
}

// Each slot is saved with its own block, slot 2 first, so that a save which took the first slot or
// the last one used would be noticed. In two.pkm block 0x10 belongs to slot 1 and 0x11 to slot 2.
TEST_F(WindowLogicTest, SaveWritesItsSlotThroughTheSaveDialog) {
    Program program;
    run(program, "load two.pkm");
    program.window.tacticAnswers.emplace_back(dir / "Attack");
    program.logic.Save(2);
    EXPECT_EQ(ReadBytes(dir / "Attack.tac"), ImageFor("Attack", BlockOf(0x11)));

    // The first name was chosen without an extension and gained ".tac"; this one has it already
    // and is kept as it is. In both files the tactic's name inside is the one without the
    // extension.
    program.window.tacticAnswers.emplace_back(dir / "Defence.tac");
    program.logic.Save(1);
    EXPECT_EQ(ReadBytes(dir / "Defence.tac"), ImageFor("Defence", BlockOf(0x10)));
    EXPECT_TRUE(program.window.errors.empty());
    EXPECT_EQ(program.logic.state(1), SlotState::Loaded);  // saving changes no state
}

TEST_F(WindowLogicTest, ACancelledSaveWritesNothing) {
    Program program;
    run(program, "load two.pkm");
    const std::vector<std::string> before = dir.entries();
    program.logic.Save(1);
    EXPECT_EQ(dir.entries(), before);
    EXPECT_TRUE(program.window.errors.empty());
}

// The error box says in plain words what the name or its folder lacks, on every system.
TEST_F(WindowLogicTest, AFailedSaveShowsTheErrorBoxWithItsCause) {
    // Three names refused for different reasons: a folder that doesn't exist, a name reserved for
    // a device, and a character the name rule forbids. The boxes name the cause and end in one
    // full stop.
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {dir.path() / "nowhere" / "Attack", "Invalid filename; the folder does not exist."},
        {dir.path() / "aux",
         "Invalid filename; Windows keeps that name for a device, with any "
         "extension; choose another."},
        {dir.path() / "Cup?", "Invalid filename; " + std::string(kWindowsNameCharactersRule) + "."},
    };
    for (const auto& [chosen, error] : cases) {
        Program program;
        run(program, "load two.pkm");
        program.window.tacticAnswers.emplace_back(Utf8FromPath(chosen));
        program.logic.Save(1);
        EXPECT_EQ(program.window.errors, std::vector<std::string>{error});
        // The slot stays loaded after a failed save, so the player can save it again under another
        // name.
        EXPECT_EQ(program.logic.state(1), SlotState::Loaded);
    }
}

// Checks how a failure becomes the text of the box. A full stop is added where it is missing, so
// "Disk full" is shown as "Disk full." and "Done." stays as it is. Running out of memory has a
// text of its own, and so has a thrown value that is not a standard exception, which carries no
// message.
TEST(WindowLogicCommands, EveryFailureEndsInTheErrorBox) {
    struct Case {
        const char* why;
        std::function<void()> failure;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"a core failure", [] { throw ExtractionError("Disk full"); }, "Disk full."},
        {"a message ending in a full stop", [] { throw ExtractionError("Done."); }, "Done."},
        {"any standard exception", [] { throw std::out_of_range("tactic slot 3"); },
         "tactic slot 3."},
        {"memory running out", [] { throw std::bad_alloc(); }, "Out of memory."},
        {"anything else thrown", [] { throw 42; }, "Unexpected error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Program program;
        // The open dialog throws before it gives an answer, so the failure passes through Load,
        // and the check below proves that Load doesn't let it out to the caller.
        program.window.whileAsking = c.failure;
        program.logic.Load();
        EXPECT_EQ(program.window.errors, std::vector<std::string>{c.shown});
    }
}

// The about box is left showing on purpose: Exit neither hides it nor asks anything first, so the
// log holds the one entry.
TEST_F(WindowLogicTest, ExitQuitsAtOnce) {
    Program program;
    program.logic.About();
    program.window.log.clear();
    program.logic.Exit();
    EXPECT_EQ(program.window.log, std::vector<std::string>{"quit"});
}

TEST_F(WindowLogicTest, AboutBoxIsCentredFirstAndComesBackWhereItWasLeft) {
    Program program;
    FakeWindow& window = program.window;
    window.log.clear();
    program.logic.About();
    EXPECT_TRUE(program.logic.aboutBoxVisible());
    EXPECT_EQ(window.aboutAt, window.centre);
    program.logic.About();  // showing already: raised, not moved
    // The second About added the raise and nothing else, so the box was not placed anew.
    EXPECT_EQ(window.log, (std::vector<std::string>{"about shown centred", "about raised"}));

    // Set behind the logic's back, as dragging the box would be. The logic can learn of it only by
    // asking for aboutBoxPosition as it hides the box, and it has to keep the answer for the next
    // About.
    window.aboutAt = ScreenPoint{17, 42};  // the user moves it
    program.logic.HideAbout();
    EXPECT_FALSE(program.logic.aboutBoxVisible());
    program.logic.HideAbout();  // hidden already: nothing happens
    program.logic.About();
    EXPECT_EQ(window.aboutAt, (ScreenPoint{17, 42}));
    EXPECT_EQ(window.log.back(), "about shown at a point");
}

// What a drop does: the rule both front ends apply before a drop reaches the logic.
TEST(ActionOfDrop, LoadsOneMatchAndCollectsFoldersOrSeveralMatches) {
    const TempDir dir;
    // This folder is really created, because its name alone would pass for a match. The rule has
    // to look at the disk to tell the two apart; the files named in the table need not exist.
    std::filesystem::create_directories(dir.path() / "saves.pkm");
    const std::string folder = dir.path().string();
    const std::string folderNamedLikeAMatch = dir / "saves.pkm";
    // A single name ending in .pkm in any case loads, unless it is a folder. One folder, or a
    // match among several names, makes it a collection, and the rest is refused. The end of the
    // name decides: ".pkm" alone counts, while "pkm" and "Derby.pkm.bak" don't.
    const struct {
        std::vector<std::string> files;
        DropAction action;
        const char* why;
    } cases[] = {
        {{"/saves/Derby.pkm"}, DropAction::Load, "one match"},
        {{"C:\\Saves\\DERBY.PKM"}, DropAction::Load, "any case"},
        {{"Cup.Pkm"}, DropAction::Load, "mixed case"},
        {{".pkm"}, DropAction::Load, "a name that is the extension alone"},
        {{}, DropAction::Refuse, "nothing dropped"},
        {{"a.pkm", "b.pkm"}, DropAction::Collect, "two matches"},
        {{"a.pkm", "notes.txt"}, DropAction::Collect, "a match among other files"},
        {{folder}, DropAction::Collect, "a folder"},
        {{folderNamedLikeAMatch}, DropAction::Collect, "a folder named like a match"},
        {{"Derby.tac"}, DropAction::Refuse, "another extension"},
        {{"Derby.tac", "notes.txt"}, DropAction::Refuse, "no match, no folder"},
        {{"Derby.pkm.bak"}, DropAction::Refuse, ".pkm not at the end"},
        {{"pkm"}, DropAction::Refuse, "shorter than the extension"},
        {{""}, DropAction::Refuse, "a drop that names no local file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ActionOfDrop(c.files), c.action);
    }
}

// Names given on the command line: the rule both front ends hand them to once the window shows.
TEST(ActionOfCommandLine, LoadsOneNamedFileAndTreatsTheRestAsADrop) {
    const TempDir dir;
    std::filesystem::create_directories(dir.path() / "saves.pkm");
    const std::string folder = dir.path().string();
    // Differs from a drop in one point: a single name that is no folder loads whatever its
    // extension, so "Derby.pkm.bak" is tried here and refused as a drop. With several names the
    // drop's rule applies again.
    const struct {
        std::vector<std::string> names;
        DropAction action;
        const char* why;
    } cases[] = {
        {{}, DropAction::Refuse, "no argument: the window opens as it always does"},
        {{"/saves/Derby Cup.pkm"}, DropAction::Load, "one match"},
        {{"C:\\Saves\\DERBY.PKM"}, DropAction::Load, "any case"},
        {{"Derby.pkm.bak"}, DropAction::Load, "one file named on purpose, whatever its name"},
        {{"gone"}, DropAction::Load, "one name that is no folder: its error is shown"},
        {{folder}, DropAction::Collect, "a folder, as its drop"},
        {{dir / "saves.pkm"}, DropAction::Collect, "a folder named like a match"},
        {{"a.pkm", "b.pkm"}, DropAction::Collect, "several matches, as their drop"},
        {{"a.pkm", "notes.txt"}, DropAction::Collect, "a match among other files"},
        {{"notes.txt", "Derby.tac"}, DropAction::Refuse, "several names, no match, no folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ActionOfCommandLine(c.names), c.action);
    }
}

// A match named on the command line loads as a dropped one does: no dialog, its errors in the
// error box; no name leaves the window as it starts.
TEST_F(WindowLogicTest, AMatchNamedOnTheCommandLineLoadsAsADrop) {
    // The rows have no name or one, so names.front() below is reached only where an error with {}
    // has a name to put in.
    const struct {
        const char* why;
        std::vector<std::string> names;  // in the scratch folder
        SlotState slot1;
        SlotState slot2;
        std::vector<std::string> errors;  // {} stands for the one name's path
    } cases[] = {
        {"no argument", {}, S::NeverLoaded, S::NeverLoaded, {}},
        {"two tactics", {"two.pkm"}, S::Loaded, S::Loaded, {}},
        {"one tactic", {"one.pkm"}, S::Loaded, S::NeverLoaded, {}},
        {"missing", {"gone.pkm"}, S::NeverLoaded, S::NeverLoaded, {"Cannot open file {}."}},
        {"too short", {"short.pkm"}, S::NeverLoaded, S::NeverLoaded, {"Stream read error."}},
        {"second block cut", {"cut.pkm"}, S::Loaded, S::NeverLoaded, {"Stream read error."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Program program;
        // A copy of what starting the window logged; the row without an argument has to leave the
        // log exactly like this.
        const std::vector<std::string> started = program.window.log;
        std::vector<std::string> names;
        for (const std::string& name : c.names) {
            names.push_back(dir / name);
        }
        program.logic.OpenFromCommandLine(names);
        std::vector<std::string> errors = c.errors;
        for (std::string& error : errors) {
            if (const std::size_t at = error.find("{}"); at != std::string::npos) {
                error.replace(at, 2, names.front());
            }
        }
        EXPECT_EQ(program.window.errors, errors);
        EXPECT_EQ(program.logic.state(1), c.slot1);
        EXPECT_EQ(program.logic.state(2), c.slot2);
        EXPECT_EQ(program.window.status[1], c.slot1 == S::NeverLoaded ? kNotLoaded : kLoaded);
        EXPECT_EQ(program.window.enabled[2], c.slot2 == S::Loaded);
        // No answer is queued, so a Load that asked would end as a cancel. Counting the log
        // entries makes a failure say outright that a dialog was shown.
        EXPECT_EQ(std::count(program.window.log.begin(), program.window.log.end(), "ask match"), 0)
            << "no dialog";
        if (names.empty()) {
            EXPECT_EQ(program.window.log, started) << "nothing happens without an argument";
        }
        EXPECT_FALSE(program.logic.commandRunning());
    }
}

// A collection as the window runs it: season folders and loose matches dropped, a folder chosen
// for the tactics, the work watched until it ends, and the box that says what happened.
class WindowCollectionTest : public ::testing::Test {
protected:
    // The blocks overlap on purpose. The saves folder holds 0x10 and 0x11, then 0x12 and 0x11
    // again, then 0x10 again, and a match without tactics; loose.pkm holds 0x13, which Mine.tac
    // already has under another name. Collecting it all meets new, repeated and already present
    // tactics, and two matches named Derby whose file names clash.
    void SetUp() override {
        for (const char* folder : {"saves/2005-06", "saves/2006-07", "tactics"}) {
            std::filesystem::create_directories(dir.path() / folder);
        }
        WriteBytes(dir / "saves/2005-06/Derby.pkm",
                   MatchOf(BlocksInARow({BlockOf(0x10), BlockOf(0x11)})));
        WriteBytes(dir / "saves/2006-07/Derby.pkm",
                   MatchOf(BlocksInARow({BlockOf(0x12), BlockOf(0x11)})));
        WriteBytes(dir / "saves/2006-07/Final.pkm", MatchOf(BlocksInARow({BlockOf(0x10)})));
        WriteBytes(dir / "saves/2006-07/Friendly.pkm", MatchOf(BlocksInARow({})));
        WriteBytes(dir / "loose.pkm", MatchOf(BlocksInARow({BlockOf(0x13)})));
        WriteBytes(dir / "tactics/Mine.tac", ImageFor("Mine", BlockOf(0x13)));
    }

    // The folder chosen for the tactics. It starts with Mine.tac in it, so the file counts in
    // these tests are one more than the number written.
    [[nodiscard]] std::string tactics() const { return dir / "tactics"; }

    TempDir dir;
};

TEST_F(WindowCollectionTest, DroppedFoldersAndMatchesAreCollectedOnceIntoTheChosenFolder) {
    Program program;
    program.window.log.clear();
    program.window.folderAnswers.emplace_back(tactics());
    // notes.txt is not there and is no match; it is left out without an error or a count.
    program.logic.Drop({dir / "saves", dir / "loose.pkm", dir / "notes.txt"});
    EXPECT_EQ(program.window.log,
              (std::vector<std::string>{"ask folder", "watch collection", "summary"}))
        << "the slots are untouched";
    EXPECT_TRUE(program.window.errors.empty());
    ASSERT_EQ(program.window.summaries.size(), 1U);
    // Six tactics are found: 2 + 2 + 1 in the folders and 1 in loose.pkm. 0x10, 0x11 and 0x12 are
    // new, the second 0x11 and the second 0x10 are repeated, and 0x13 is in Mine.tac already, so 3
    // + 2 + 1 = 6.
    EXPECT_EQ(program.window.summaries[0],
              "Tactics collected into " + tactics() +
                  ".\n\n"
                  "5 matches read: 4 with tactics, 1 without, 0 unreadable.\n"
                  "6 tactics found: 3 written, 1 already in the folder, 2 repeated, 0 failed.");
    EXPECT_EQ(FilesUnder(tactics()), (std::vector<std::string>{"Derby-1 (2).tac", "Derby-1.tac",
                                                               "Derby-2.tac", "Mine.tac"}));
    // The second Derby's first tactic is 0x12. Its name Derby-1 was taken by the first Derby, so
    // it gets " (2)", and the name inside the file changes with the file's name.
    EXPECT_EQ(ReadBytes(dir / "tactics/Derby-1 (2).tac"), ImageFor("Derby-1 (2)", BlockOf(0x12)));
    EXPECT_EQ(program.logic.state(1), SlotState::NeverLoaded);
    EXPECT_FALSE(program.logic.commandRunning());
}

// A drop without a match is told before the folder dialog, with whatever kept a folder from
// being searched; nothing is asked and nothing written.
TEST_F(WindowCollectionTest, ADropWithoutAMatchSaysSoBeforeTheFolderDialog) {
    std::filesystem::create_directories(dir.path() / "empty season");
    WriteBytes(dir / "empty season/notes.txt", std::vector<std::uint8_t>{0x78});
    const std::string empty = dir / "empty season";
    const struct {
        const char* why;
        std::vector<std::string> dropped;
        std::string shown;
    } cases[] = {
        {"one folder", {empty}, "No match (a file ending in .pkm) in " + empty + "."},
        {"two folders",
         {empty, tactics()},
         "No match (a file ending in .pkm) in the 2 folders dropped."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Program program;
        program.window.log.clear();
        // An answer is ready although none should be taken: were the folder asked for, the log
        // would show it and the collection would go on.
        program.window.folderAnswers.emplace_back(tactics());
        program.logic.Drop(c.dropped);
        EXPECT_EQ(program.window.log, std::vector<std::string>{"error " + c.shown});
        EXPECT_EQ(FilesUnder(tactics()), std::vector<std::string>{"Mine.tac"});
        EXPECT_FALSE(program.logic.commandRunning());
    }
}

// A folder that cannot take files is refused in the error box, naming it and the cause, before
// a match is read; the folder dialog comes back, and the next folder chosen takes the tactics.
TEST_F(WindowCollectionTest, AFolderThatCannotTakeFilesIsRefusedAndAskedForAgain) {
    const std::string file = dir / "tactics/Mine.tac";
    const std::string missing = dir / "gone";
    Program program;
    program.window.log.clear();
    // Three answers for one drop: the first two are refused, each with its own cause, and the
    // third is used. The matches are collected once, after the folder is accepted.
    program.window.folderAnswers = {file, missing, tactics()};
    program.logic.Drop({dir / "saves"});
    const std::string notAFolder = "Cannot collect into the folder " + file + ": not a folder.";
    const std::string noSuchFolder =
        "Cannot collect into the folder " + missing + ": no such folder.";
    EXPECT_EQ(program.window.log,
              (std::vector<std::string>{"ask folder", "error " + notAFolder, "ask folder",
                                        "error " + noSuchFolder, "ask folder", "watch collection",
                                        "summary"}));
    EXPECT_EQ(FilesUnder(tactics()).size(), 4U);

    program.window.log.clear();
    // One refused folder and then an empty queue, so the dialog that comes back is cancelled. The
    // command ends there without a summary.
    program.window.folderAnswers = {file};
    program.logic.Drop({dir / "saves"});
    EXPECT_EQ(program.window.log,
              (std::vector<std::string>{"ask folder", "error " + notAFolder, "ask folder"}))
        << "a cancel after the box stops";
}

TEST_F(WindowCollectionTest, ACancelledFolderChooserWritesNothing) {
    Program program;
    program.window.log.clear();
    program.logic.Drop({dir / "saves"});
    EXPECT_EQ(program.window.log, std::vector<std::string>{"ask folder"});
    EXPECT_EQ(FilesUnder(tactics()), std::vector<std::string>{"Mine.tac"});
}

// Cancel, pressed while the work runs, stops it once the match in hand is done: each file is
// whole and the box counts exactly the files there are.
TEST_F(WindowCollectionTest, CancelStopsBetweenFilesAndTheBoxCountsWhatWasDone) {
    // Forty more matches, each with a block of its own from 0x40 to 0x67, apart from those in
    // SetUp. They give the work enough length for Cancel to arrive while it is still running.
    for (int i = 0; i < 40; ++i) {
        WriteBytes(dir / ("saves/2006-07/Round " + std::to_string(i) + ".pkm"),
                   MatchOf(BlocksInARow({BlockOf(static_cast<std::uint8_t>(0x40 + i))})));
    }
    Program program;
    program.window.folderAnswers.emplace_back(tactics());
    // Cancel is sent at the first poll that sees 3 or more matches done, and the worker may have
    // gone further by then. The exact number is therefore not fixed, and the test compares the box
    // with the files in the folder.
    program.window.cancelAt = 3;
    program.logic.Drop({dir / "saves"});
    ASSERT_EQ(program.window.summaries.size(), 1U);
    const std::string& summary = program.window.summaries[0];
    EXPECT_TRUE(summary.starts_with("Cancelled after ")) << summary;
    const std::vector<std::string> files = FilesUnder(tactics());
    const std::size_t written = files.size() - 1;  // Mine.tac was there
    EXPECT_NE(summary.find(" found: " + std::to_string(written) + " written"), std::string::npos)
        << summary;
    EXPECT_LT(written, 44U) << "the work stopped before its end";
    for (const std::string& file : files) {
        const std::optional<std::vector<std::uint8_t>> bytes = ContentOf(dir / ("tactics/" + file));
        ASSERT_TRUE(bytes);
        EXPECT_TRUE(BlockOfTacticFile(*bytes).has_value()) << file << " is whole";
    }
}

TEST_F(WindowCollectionTest, AMatchThatFailsIsListedWithItsCause) {
    WriteBytes(dir / "saves/2006-07/Empty.pkm", {});
    Program program;
    program.window.folderAnswers.emplace_back(tactics());
    program.logic.Drop({dir / "saves"});
    ASSERT_EQ(program.window.summaries.size(), 1U);
    const std::string empty = Path(dir / "saves/2006-07/Empty.pkm").string();
    EXPECT_NE(program.window.summaries[0].find("5 matches read: 3 with tactics, 1 without, 1 "
                                               "unreadable.\n"),
              std::string::npos)
        << program.window.summaries[0];
    EXPECT_TRUE(program.window.summaries[0].ends_with("\n\nWhat failed:\n" + empty +
                                                      ": Stream read error; the file is empty."))
        << program.window.summaries[0];
    EXPECT_EQ(FilesUnder(tactics()).size(), 4U);
}

// The twelve files are bad10 to bad21. Numbering from 10 gives them all two digits, so the order
// of their names is the order of their numbers: the ten listed end with bad19, and bad20 and bad21
// are the "2 more".
TEST_F(WindowCollectionTest, ManyFailuresAreCutShortAfterTen) {
    for (int i = 0; i < 12; ++i) {
        WriteBytes(dir / ("saves/bad" + std::to_string(10 + i) + ".pkm"),
                   std::vector<std::uint8_t>{0x00});
    }
    Program program;
    program.window.folderAnswers.emplace_back(tactics());
    program.logic.Drop({dir / "saves"});
    ASSERT_EQ(program.window.summaries.size(), 1U);
    const std::string& summary = program.window.summaries[0];
    EXPECT_NE(summary.find("bad19.pkm: Stream read error; the file is too short to be a match."),
              std::string::npos);
    EXPECT_EQ(summary.find("bad20.pkm"), std::string::npos);
    EXPECT_TRUE(summary.ends_with("\nand 2 more.")) << summary;
}

// The hook fires at the first dialog, the folder chooser, which already belongs to the running
// command. A match, a folder, a Load and About are tried there, and the log must look as if none
// of them had come.
TEST_F(WindowCollectionTest, NothingElseStartsWhileACollectionRuns) {
    Program program;
    program.window.log.clear();
    program.window.folderAnswers.emplace_back(tactics());
    program.window.whileUp = [&] {
        program.window.whileUp = nullptr;
        program.logic.Drop({dir / "loose.pkm"});
        program.logic.Drop({dir / "saves"});
        program.logic.Load();
        program.logic.About();
    };
    program.logic.Drop({dir / "saves"});
    EXPECT_EQ(program.window.log,
              (std::vector<std::string>{"ask folder", "watch collection", "summary"}));
    EXPECT_EQ(program.logic.state(1), SlotState::NeverLoaded);
}

// One folder named at the start goes the way of its drop, with the same three files written as
// when loose.pkm came along, since that one's tactic was in the folder already.
TEST_F(WindowCollectionTest, AFolderNamedOnTheCommandLineIsCollectedAsItsDrop) {
    Program program;
    program.window.log.clear();
    program.window.folderAnswers.emplace_back(tactics());
    program.logic.OpenFromCommandLine({dir / "saves"});
    EXPECT_EQ(program.window.log,
              (std::vector<std::string>{"ask folder", "watch collection", "summary"}));
    EXPECT_EQ(FilesUnder(tactics()), (std::vector<std::string>{"Derby-1 (2).tac", "Derby-1.tac",
                                                               "Derby-2.tac", "Mine.tac"}));
    EXPECT_EQ(program.logic.state(1), SlotState::NeverLoaded);
}

TEST_F(WindowCollectionTest, OneDroppedMatchLoadsAsBeforeAndACollectionLeavesTheSlotsAlone) {
    Program program;
    program.logic.Drop({dir / "saves/2005-06/Derby.pkm"});
    EXPECT_EQ(program.logic.state(1), SlotState::Loaded);
    EXPECT_EQ(program.logic.state(2), SlotState::Loaded);
    // A copy of the slot's bytes, compared at the end. The collection reads matches that start
    // with other blocks, such as 0x12 and 0x13, so one that went through the slots would change
    // them even if the states still said Loaded.
    const TacticBlock slot1 = TacticSlot(1);
    program.window.log.clear();
    program.window.folderAnswers.emplace_back(tactics());
    program.logic.Drop({dir / "saves", dir / "loose.pkm"});
    EXPECT_EQ(program.window.log,
              (std::vector<std::string>{"ask folder", "watch collection", "summary"}));
    EXPECT_EQ(program.logic.state(1), SlotState::Loaded);
    EXPECT_EQ(program.logic.state(2), SlotState::Loaded);
    EXPECT_EQ(TacticSlot(1), slot1);
}

}  // namespace

}  // namespace velloquin

namespace velloquin {

namespace {

// A collection into a folder that another one (here pkm2tac's lock, held by the test) is writing
// into waits, says so in its progress, and when cancelled meanwhile ends having written nothing.
TEST(CollectionJob, WaitsForTheCollectionWritingIntoTheFolder) {
    const TempDir dir;
    WriteBytes(dir / "m.pkm", MatchOf(BlocksInARow({BlockOf(1)})));
    FolderLock lock;
    // Taken before the worker starts, so the job is certain to find the folder locked. An ASSERT
    // is fine here; once the thread runs, the test uses EXPECT until the join, because returning
    // early would destroy a joinable thread and end the program.
    ASSERT_TRUE(lock.tryLock(dir.path().string()));
    CollectionJob job({dir / "m.pkm"}, {}, Path(dir.path().string()));
    std::thread worker([&] { job.run(); });
    // Waits up to 200 times 10 ms, about two seconds, for the job to report that it is waiting. If
    // it doesn't, the check of the text fails and the test still goes on to cancel and join.
    for (int wait = 0; wait < 200 && !job.progress().waiting; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(MatchesDoneText(job.progress()),
              "Waiting for another collection into this folder...");
    // The lock is still held by the test, so the cancel is what has to end the wait. If it didn't,
    // the join would block for good.
    job.cancel();
    worker.join();
    EXPECT_TRUE(job.finished());
    EXPECT_EQ(FilesUnder(dir.path()), std::vector<std::string>{"m.pkm"});
}

}  // namespace

}  // namespace velloquin
