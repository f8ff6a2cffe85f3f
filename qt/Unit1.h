#pragma once

// Form1, the main window: Match > Load reads a match file, the groups "Tactic #1" and
// "Tactic #2" show which tactic slots hold a block, and each group's Save as... button writes
// its slot as a tactic file. Exit ends the program at once; About shows the about box. A .pkm
// file dropped on the window is loaded as if it had been chosen in the open dialog; a folder or
// several matches dropped on it are collected into a folder the user chooses. A drop is refused
// while a command is running (a dialog, the progress window or a box is up). Names given on the
// command line are loaded or collected as a drop is.
//
// What each command does, and the state each slot shows, is the window logic's; this class
// draws it with Qt's widgets and asks the user through Qt's dialogs.

#include <QMainWindow>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FileDialog.h"
#include "WindowLogic.h"
#include "WindowView.h"

namespace Ui {
class TForm1;
}
class TAboutBox;
class QDragEnterEvent;
class QDropEvent;

class TForm1 : public QMainWindow, private velloquin::WindowView {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    FileDialog OpenDialog1;   // "FM'05 Matches", for Load
    FileDialog SaveDialog1;   // "FM'05 Tactics", shared by both Save as... buttons
    FileDialog FolderDialog;  // where a dropped collection's tactics go

    TAboutBox& AboutBox() { return *m_aboutBox; }

    // The names given on the program's command line (core paths), loaded or collected as the
    // window logic says once the event loop runs, so that the window shows first.
    void openFromCommandLine(std::vector<std::string> names);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void showTexts();
    void applyFonts();
    void connectCommands();

    void setStatusText(int k, const std::string& text) override;
    void setSaveEnabled(int k, bool enabled) override;
    std::optional<std::string> askMatchFile() override;
    std::optional<std::string> askTacticFile() override;
    std::optional<std::string> askTacticFolder() override;
    void watchCollection(velloquin::CollectionJob& job) override;
    void showSummaryBox(const std::string& message) override;
    void showErrorBox(const std::string& message) override;
    void showAboutBox(std::optional<velloquin::ScreenPoint> at) override;
    void raiseAboutBox() override;
    void hideAboutBox() override;
    [[nodiscard]] velloquin::ScreenPoint aboutBoxPosition() const override;
    void quit() override;

    void FormCreate();
    void N2Click();
    void N3Click();
    void N4Click();
    void save1Click();
    void save2Click();

    std::unique_ptr<Ui::TForm1> ui;
    velloquin::WindowLogic m_logic{*this};
    TAboutBox* m_aboutBox;
};
