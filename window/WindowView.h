#pragma once

// What the window logic asks of a desktop front end: the few things it shows and the
// questions it puts to the user. The Qt window and the Win32 window each implement it over
// their own controls; the tests implement it with a recording fake.
//
// Slots are numbered 1 and 2. Paths are the core's paths: bytes on POSIX, UTF-8 with
// backslashes on Windows; each front end makes a Path (velloquin/Path.h) of a dialog's answer
// once, at its edge.

#include <optional>
#include <string>

namespace velloquin {

class CollectionJob;

struct ScreenPoint {
    int x = 0;
    int y = 0;

    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

class WindowView {
public:
    virtual ~WindowView() = default;

    // The status label of slot k (st1, st2).
    virtual void setStatusText(int k, const std::string& text) = 0;
    // The Save as... button of slot k (save1, save2).
    virtual void setSaveEnabled(int k, bool enabled) = 0;

    // OpenDialog1 and SaveDialog1: modal; the chosen name, or nothing when the user cancels.
    // Each dialog remembers the name chosen in it and offers it next time.
    virtual std::optional<std::string> askMatchFile() = 0;
    virtual std::optional<std::string> askTacticFile() = 0;

    // The folder chooser of a collection: the system's own folder dialog, modal, titled
    // kFolderChooserTitle, starting in DialogStartFolder (StartFolder.h) the first time and in
    // the folder last chosen in this run after that. The chosen folder, or nothing when the
    // user cancels.
    virtual std::optional<std::string> askTacticFolder() = 0;
    // The progress window of a collection: modal, owned by the main window, captioned
    // kApplicationTitle; shows MatchesDoneText(job.progress()) and the current match's file
    // name, redrawn as they change, and a Cancel button (Esc and Enter press it) that calls
    // job.cancel(). Returns once job.finished() is true. The job runs on another thread.
    virtual void watchCollection(CollectionJob& job) = 0;
    // The box at a collection's end: modal, owned by the main window, caption "Velloquin", an
    // information icon, OK.
    virtual void showSummaryBox(const std::string& text) = 0;

    // The error box: modal, owned by the main window, caption "Velloquin", an error icon, OK.
    // The message arrives as it is to be shown, full stop included.
    virtual void showErrorBox(const std::string& message) = 0;

    // The about box: shown centred on the screen (at == nothing) or with its top-left corner at
    // a point, raised and activated when it is showing already, hidden, and asked where it is.
    virtual void showAboutBox(std::optional<ScreenPoint> at) = 0;
    virtual void raiseAboutBox() = 0;
    virtual void hideAboutBox() = 0;
    [[nodiscard]] virtual ScreenPoint aboutBoxPosition() const = 0;

    // Ends the program at once: no question, no close events, nothing saved.
    virtual void quit() = 0;
};

}  // namespace velloquin
