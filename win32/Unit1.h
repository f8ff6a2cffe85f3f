#pragma once

// Form1, the main window: Match > Load reads a match file, the groups "Tactic #1" and
// "Tactic #2" show which tactic slots hold a block, and each group's Save as... button writes
// its slot as a tactic file. Exit ends the program at once; About shows the about box. A .pkm
// file dropped on the window is loaded as if it had been chosen in the open dialog; a folder or
// several matches dropped on it are collected into a folder the user chooses. A drop is refused
// while a command is running (a dialog, the progress window or a box is up), and the drag cursor
// says so. Names given on the command line are loaded or collected as a drop is.
//
// The window routes its menu items, buttons and dropped files to the window logic and shows
// what the logic tells it through WindowView.

#include <windows.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Application.h"
#include "Controls.h"
#include "DropTarget.h"
#include "FileDialog.h"
#include "FolderChooser.h"
#include "Unit2.h"
#include "WindowLogic.h"
#include "WindowView.h"

class TForm1 : public velloquin::WindowView {
public:
    // Form1 is owned by the application window and becomes its main form.
    TForm1(HINSTANCE instance, TApplication& application);
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    void show(int showCommand);
    // The names given on the program's command line (core paths), loaded or collected as the
    // window logic says once the message loop runs, so that the window shows first.
    void openFromCommandLine(std::vector<std::string> names);

    // Gives the form's keyboard handling the first look at a message from the message loop:
    // true when it has been handled. Tab and Shift+Tab move the focus round the enabled
    // Save as... buttons, Enter presses the focused one (Space does so by itself); menu keys
    // go their usual way.
    bool preTranslateMessage(const MSG& message);
    TAboutBox& AboutBox() { return *m_aboutBox; }

    FileDialog OpenDialog1;      // "FM'05 Matches", for Load
    FileDialog SaveDialog1;      // "FM'05 Tactics", shared by both Save as... buttons
    FolderChooser FolderDialog;  // where a dropped collection's tactics go

    // WindowView
    void setStatusText(int k, const std::string& text) override;
    void setSaveEnabled(int k, bool enabled) override;
    std::optional<std::string> askMatchFile() override;
    std::optional<std::string> askTacticFile() override;
    std::optional<std::string> askTacticFolder() override;
    void watchCollection(velloquin::CollectionJob& job) override;
    void showSummaryBox(const std::string& text) override;
    void showErrorBox(const std::string& message) override;
    void showAboutBox(std::optional<velloquin::ScreenPoint> at) override;
    void raiseAboutBox() override;
    void hideAboutBox() override;
    [[nodiscard]] velloquin::ScreenPoint aboutBoxPosition() const override;
    void quit() override;

private:
    // One group box: its status label, its Save as... button and the button's tooltip.
    struct TacticGroup {
        HWND status = nullptr;
        HWND save = nullptr;
        HWND tooltip = nullptr;
    };

    // Files handed from the drop target, or names from the command line, to the window logic
    // once the message loop runs; lParam owns them.
    static constexpr UINT kDroppedFiles = WM_APP + 1;
    static constexpr UINT kCommandLineNames = WM_APP + 2;

    // While a dialog, the progress window or a box is up; see Unit1.cpp.
    class ModalScope;

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void createControls();
    void createGroup(int k);
    HWND createTooltip(HWND button);
    void onCommand(int id, int notification);
    void onActivate(bool active);
    void moveFocus(int step);
    [[nodiscard]] HWND focusedSaveButton() const;
    void rememberFocus();
    void restoreFocus();

    void FormCreate();
    void N2Click();
    void N3Click();
    void N4Click();
    void save1Click();
    void save2Click();
    [[nodiscard]] bool takesDrop(const std::vector<std::string>& files) const;
    void postFiles(UINT message, std::vector<std::string> files);
    void takeDrop(std::vector<std::string> files);

    TacticGroup& group(int k) { return m_groups.at(k == 1 ? 0 : 1); }
    template <typename Dialog>
    std::optional<std::string> askPath(Dialog& dialog);
    [[nodiscard]] HWND aboutBoxWindow() const;

    HINSTANCE m_instance;
    HWND m_application;
    HWND m_window = nullptr;
    DpiLayout m_layout;
    int m_groupFont;
    int m_statusFont;
    int m_buttonFont;
    std::array<TacticGroup, 2> m_groups;
    HWND m_focusToRestore = nullptr;  // the Save as... button focused when the form lost focus
    std::unique_ptr<TAboutBox> m_aboutBox;
    velloquin::WindowLogic m_logic{*this};
    FileDropTarget m_dropTarget{
        [this](const std::vector<std::string>& files) { return takesDrop(files); },
        [this](std::vector<std::string> files) { takeDrop(std::move(files)); }};
};
