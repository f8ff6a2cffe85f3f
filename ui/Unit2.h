#pragma once

// AboutBox, the about box: the program's name, its logo, an author credit, a mail link and an
// ICQ number. Modeless; created hidden with the main window and never destroyed before it. OK
// and the close box hide it, Enter presses OK, Esc does nothing. Centred on its first showing,
// it comes back wherever the user left it.

#include <QDialog>
#include <memory>

namespace Ui {
class TAboutBox;
}
class QKeyEvent;

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    // Shows the box, or brings it to the front when it is showing already.
    void showOrRaise();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyFonts();
    void showLogo();

    void OKButtonClick();
    void CommentsClick();

    std::unique_ptr<Ui::TAboutBox> ui;
    QString m_contactAddress;
    bool m_shownBefore = false;
};
