#pragma once

// What the desktop program's windows do, free of any GUI toolkit: the state of the two tactic
// slots as the main window shows it, the steps of Load, Save as..., Exit and About, the error
// box's text and the about box's visibility and position. The Qt and the Win32 front ends
// route their menu items, buttons and dropped files here and draw what the logic tells their
// WindowView.
//
// Per slot the label and the button form the state: never loaded ("Status: not loaded",
// disabled), loaded ("Status: loaded", enabled), stale ("Status: loaded", disabled: a Load
// began after the slot was captured and has not captured it again). Saving changes no state.
//
// Every command catches what fails inside it and shows it in the error box, so no exception
// ever leaves a command into a toolkit's event loop or a window procedure. Single-threaded.
//
// One command at a time: while a command runs (its dialog or its error box is up, its scan or
// save is going), a Load, a dropped file, a Save as... or an About that reaches the logic
// through the nested message loop of a dialog or an error box is refused and changes nothing.
// Exit and hiding the about box always work.
//
// A drop of a folder, or of more than one match, starts a collection: each distinct tactic of
// the matches found is written once into a folder the user chooses, under the names the
// collection engine chooses, while a progress window watches the work on a thread of its own;
// a box tells what happened. It never touches the tactic slots.
//
// Names given on the program's command line (a file manager's "Open with", a drop onto the
// program's icon) reach the logic once the main window shows, and do what a drop does, except
// that one name alone is always loaded.

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "MatchList.h"
#include "WindowView.h"

namespace velloquin {

enum class SlotState { NeverLoaded, Loaded, Stale };

// What a drop does: one match file alone loads it; folders, or more than one match, start a
// collection of those among them; anything else is refused.
enum class DropAction { Refuse, Load, Collect };
DropAction ActionOfDrop(const std::vector<std::string>& files);
// What names given on the command line do: nothing when there are none; one that is not a
// folder is loaded whatever its name, as the open dialog's answer is (it was named on purpose,
// and a drop refuses other names only because its cursor can say so beforehand); a folder or
// several names do what a drop of them does.
DropAction ActionOfCommandLine(const std::vector<std::string>& names);

// What the error box says of a drop without a match: the names dropped (a single one by its
// path) and each one that could not be searched, with its cause. Full stops included.
std::string NoMatchText(const std::vector<std::string>& names,
                        const std::vector<MatchListProblem>& problems);

class WindowLogic {
public:
    explicit WindowLogic(WindowView& view);

    // Shows the state every slot starts in.
    void Start();

    // Match > Load: asks for a match file; a cancel changes nothing. Otherwise both Save as...
    // buttons are disabled, then the scan fills the slots and each capture marks its slot
    // loaded.
    void Load();
    // A match file dropped on the window, loaded as if it had been chosen in the open dialog
    // (which does not remember it: it offers only names chosen in it).
    void LoadDropped(const std::string& path);
    // Files dropped on the window: loads or collects them as ActionOfDrop says, or refuses
    // them.
    void Drop(const std::vector<std::string>& files);
    // Names given on the command line: loads or collects them as ActionOfCommandLine says.
    void OpenFromCommandLine(const std::vector<std::string>& names);
    // A collection of the folders and matches named: says so in the error box when they hold
    // no match; otherwise asks for the folder the tactics go to (a cancel writes nothing, a
    // folder that cannot take files is refused with its cause and asked for again), then writes
    // each distinct tactic once, watched by the progress window, and shows what happened.
    void Collect(const std::vector<std::string>& names);
    // Save as... of slot k: writes the slot through the save dialog. A cancel writes nothing.
    void Save(int k);
    // Exit: ends the program at once.
    void Exit();

    // About: shows the about box, centred the first time and where it was left after that, or
    // raises it when it is showing.
    void About();
    // OK or the about box's close box: hides it, remembering where it was.
    void HideAbout();

    // Shows a failure in the error box as every command shows its own. For a front end's own
    // code around the commands, so that nothing it lets through leaves a window procedure.
    void ShowFailure(const std::exception_ptr& failure);

    // True while a command or an error box shown through ShowFailure is running: the front
    // ends refuse drops then, before they reach the logic.
    [[nodiscard]] bool commandRunning() const { return m_commandRunning; }

    [[nodiscard]] SlotState state(int k) const;
    [[nodiscard]] bool aboutBoxVisible() const { return m_aboutVisible; }

private:
    template <typename Command>
    void runCommand(const Command& command);

    void act(DropAction action, const std::vector<std::string>& names);
    std::optional<std::string> askFolderThatTakesFiles();
    void scan(const std::string& path);
    void setState(int k, SlotState state);

    WindowView& m_view;
    std::array<SlotState, 2> m_states{SlotState::NeverLoaded, SlotState::NeverLoaded};
    bool m_aboutVisible = false;
    std::optional<ScreenPoint> m_aboutPosition;
    bool m_commandRunning = false;
};

}  // namespace velloquin
