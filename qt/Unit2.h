#pragma once

// AboutBox, the about box: the program's name, its logo, an author credit, a mail link and an
// ICQ number. Modeless; created hidden with the main window and never destroyed before it. OK
// and the close box ask the window logic to hide it, which also keeps where it was left. Enter
// presses OK, Esc does nothing.

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TAboutBox;
}
class QCloseEvent;
class QKeyEvent;

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    // hideRequested runs on OK and on the close box.
    TAboutBox(QWidget* parent, std::function<void()> hideRequested);
    ~TAboutBox() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showTexts();
    void applyFonts();
    void showLogo();

    void OKButtonClick();
    void CommentsClick();

    std::unique_ptr<Ui::TAboutBox> ui;
    std::function<void()> m_hideRequested;
    QString m_contactAddress;
};
