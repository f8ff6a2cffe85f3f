#include "WindowLogic.h"

#include <algorithm>
#include <exception>
#include <new>
#include <string_view>
#include <thread>

#include "CollectionJob.h"
#include "FolderCheck.h"
#include "FolderRead.h"
#include "MatchList.h"
#include "PlainWords.h"
#include "velloquin/ErrorText.h"
#include "velloquin/MatchScan.h"
#include "velloquin/TacticFile.h"

namespace velloquin {

namespace {

const char* statusText(SlotState state) {
    return state == SlotState::NeverLoaded ? "Status: not loaded" : "Status: loaded";
}

std::size_t slotIndex(int k) {
    return k == 1 ? 0 : 1;
}

// Marks a command as running for as long as it lasts, and puts back what was there before:
// an error box shown by a running command ends inside it.
class RunningScope {
public:
    explicit RunningScope(bool& running) : m_running(running), m_before(running) {
        m_running = true;
    }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
    ~RunningScope() { m_running = m_before; }

private:
    bool& m_running;
    bool m_before;
};

// The thread a collection runs on, for as long as the window watches it. Should the watching
// end early (a failure of the window's own), the job is told to stop and waited for: no thread
// outlives the command.
class WorkerThread {
public:
    explicit WorkerThread(CollectionJob& job) : m_job(job), m_thread([&job] { job.run(); }) {}
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    ~WorkerThread() {
        if (!m_job.finished()) {
            m_job.cancel();
        }
        m_thread.join();
    }

private:
    CollectionJob& m_job;
    std::thread m_thread;
};

}  // namespace

std::string NoMatchText(const std::vector<std::string>& names,
                        const std::vector<MatchListProblem>& problems) {
    std::string text = names.size() == 1 ? "No match (a file ending in .pkm) in " + names.front()
                                         : std::string("No match (a file ending in .pkm) in the ") +
                                               std::to_string(names.size()) + " folders dropped";
    text = WithFullStop(text);
    // A folder without a match is what the first line already says.
    for (const MatchListProblem& problem : problems) {
        if (problem.kind != MatchListProblem::Kind::HoldsNoMatch) {
            text += "\n" + problem.name + ": " + WithFullStop(problem.cause);
        }
    }
    return text;
}

WindowLogic::WindowLogic(WindowView& view) : m_view(view) {}

void WindowLogic::Start() {
    for (const int k : {1, 2}) {
        setState(k, SlotState::NeverLoaded);
    }
}

void WindowLogic::Load() {
    runCommand([this] {
        const std::optional<std::string> chosen = m_view.askMatchFile();
        if (chosen) {
            scan(*chosen);
        }
    });
}

DropAction ActionOfDrop(const std::vector<std::string>& files) {
    if (files.size() == 1 && IsMatchFileName(files.front()) && !IsFolder(files.front())) {
        return DropAction::Load;
    }
    return CollectableItems(files).empty() ? DropAction::Refuse : DropAction::Collect;
}

void WindowLogic::LoadDropped(const std::string& path) {
    runCommand([this, &path] { scan(path); });
}

DropAction ActionOfCommandLine(const std::vector<std::string>& names) {
    if (names.size() == 1 && !IsFolder(names.front())) {
        return DropAction::Load;
    }
    return ActionOfDrop(names);
}

void WindowLogic::Drop(const std::vector<std::string>& files) {
    act(ActionOfDrop(files), files);
}

void WindowLogic::OpenFromCommandLine(const std::vector<std::string>& names) {
    act(ActionOfCommandLine(names), names);
}

void WindowLogic::act(DropAction action, const std::vector<std::string>& names) {
    switch (action) {
        case DropAction::Load:
            LoadDropped(names.front());
            break;
        case DropAction::Collect:
            Collect(CollectableItems(names));
            break;
        case DropAction::Refuse:
            break;
    }
}

// What can be known before anything is read is said first: a drop without a match before the
// folder dialog, a folder that cannot take files before the first match.
void WindowLogic::Collect(const std::vector<std::string>& names) {
    runCommand([this, &names] {
        std::vector<MatchListProblem> problems;
        std::vector<std::string> matches = FindMatches(
            {}, names, [&](const MatchListProblem& problem) { problems.push_back(problem); });
        if (matches.empty()) {
            m_view.showErrorBox(NoMatchText(names, problems));
            return;
        }
        const std::optional<std::string> folder = askFolderThatTakesFiles();
        if (!folder) {
            return;
        }
        CollectionJob job(std::move(matches), problems, Path(*folder));
        {
            const WorkerThread worker(job);
            m_view.watchCollection(job);
        }
        if (job.failure()) {
            std::rethrow_exception(job.failure());
        }
        m_view.showSummaryBox(job.summary());
    });
}

// A folder that cannot take the files is refused in the error box, and the folder dialog asked
// again, until the player chooses one that can or cancels.
std::optional<std::string> WindowLogic::askFolderThatTakesFiles() {
    for (;;) {
        std::optional<std::string> folder = m_view.askTacticFolder();
        if (!folder) {
            return std::nullopt;
        }
        const std::optional<std::string> why = WhyFolderCannotTakeFiles(*folder);
        if (!why) {
            return folder;
        }
        m_view.showErrorBox(
            WithFullStop("Cannot collect into the folder " + *folder + ": " + *why));
    }
}

void WindowLogic::Save(int k) {
    runCommand([this, k] {
        std::optional<std::string> chosen;
        try {
            SaveTactic(TacticSlot(k), [this, &chosen] {
                chosen = m_view.askTacticFile();
                return chosen;
            });
        } catch (const ExtractionError& error) {
            throw ExtractionError(chosen ? WithPlainWords(error.what(), *chosen) : error.what());
        }
    });
}

void WindowLogic::Exit() {
    m_view.quit();
}

void WindowLogic::About() {
    if (m_commandRunning) {
        return;
    }
    if (m_aboutVisible) {
        m_view.raiseAboutBox();
        return;
    }
    m_view.showAboutBox(m_aboutPosition);
    m_aboutVisible = true;
}

void WindowLogic::HideAbout() {
    if (!m_aboutVisible) {
        return;
    }
    m_aboutPosition = m_view.aboutBoxPosition();
    m_view.hideAboutBox();
    m_aboutVisible = false;
}

SlotState WindowLogic::state(int k) const {
    return m_states.at(slotIndex(k));
}

// A slot captured by an earlier Load turns stale until this scan captures it again; one never
// captured stays as it is.
void WindowLogic::scan(const std::string& path) {
    for (const int k : {1, 2}) {
        if (state(k) == SlotState::Loaded) {
            setState(k, SlotState::Stale);
        } else {
            m_view.setSaveEnabled(k, false);
        }
    }
    ScanMatch(path, [this](int k) { setState(k, SlotState::Loaded); });
}

void WindowLogic::setState(int k, SlotState state) {
    m_states.at(slotIndex(k)) = state;
    m_view.setStatusText(k, statusText(state));
    m_view.setSaveEnabled(k, state == SlotState::Loaded);
}

void WindowLogic::ShowFailure(const std::exception_ptr& failure) {
    const RunningScope running(m_commandRunning);
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        m_view.showErrorBox(WithFullStop(kOutOfMemory));
    } catch (const std::exception& error) {
        m_view.showErrorBox(WithFullStop(error.what()));
    } catch (...) {
        m_view.showErrorBox(WithFullStop("Unexpected error"));
    }
}

template <typename Command>
void WindowLogic::runCommand(const Command& command) {
    if (m_commandRunning) {
        return;
    }
    const RunningScope running(m_commandRunning);
    try {
        command();
    } catch (...) {
        ShowFailure(std::current_exception());
    }
}

}  // namespace velloquin
