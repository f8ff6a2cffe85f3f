#pragma once

// Form1, the main window: Match > Load reads a match file, the groups "Tactic #1" and
// "Tactic #2" show which tactic slots hold a block, and each group's Save as... button writes
// its slot as a tactic file. Exit ends the program at once; About shows the about box. A .pkm
// file dropped on the window is loaded as if it had been chosen in the open dialog.
//
// Per slot the label and the button form the state: never loaded ("Status: not loaded",
// disabled), loaded ("Status: loaded", enabled), stale ("Status: loaded", disabled: a Load
// began after the slot was captured and has not captured it again).

#include <QMainWindow>
#include <QString>
#include <memory>

#include "FileDialog.h"

namespace Ui {
class TForm1;
}
class TAboutBox;
class QDragEnterEvent;
class QDropEvent;

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    FileDialog OpenDialog1;  // "FM'05 Matches", shared by Load and by dropped files
    FileDialog SaveDialog1;  // "FM'05 Tactics", shared by both Save as... buttons

    TAboutBox& AboutBox() { return *m_aboutBox; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void applyFonts();
    void connectCommands();

    void FormCreate();
    void N2Click();
    void N3Click();
    void N4Click();
    void save1Click();
    void save2Click();

    void loadMatch(const QString& path);
    void loadDroppedMatch(const QString& path);
    void showCaptured(int k);
    void saveSlot(int k);

    std::unique_ptr<Ui::TForm1> ui;
    TAboutBox* m_aboutBox;
};
