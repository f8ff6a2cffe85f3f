#include "Unit1.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CollectionJob.h"
#include "Fonts.h"
#include "ProgressWindow.h"
#include "QtPath.h"
#include "QtText.h"
#include "StartFolder.h"
#include "Unit2.h"
#include "WindowPlacement.h"
#include "WindowTexts.h"
#include "ui_Unit1.h"

namespace {

std::optional<std::string> corePath(const std::optional<QString>& chosen) {
    if (!chosen) {
        return std::nullopt;
    }
    return PathFromQString(*chosen).string();
}

// The files a drop carries as the core names them, a URL that is no local file as an empty name,
// which is never a match.
std::vector<std::string> droppedFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (data == nullptr) {
        return files;
    }
    for (const QUrl& url : data->urls()) {
        files.push_back(url.isLocalFile() ? PathFromQString(url.toLocalFile()).string()
                                          : std::string());
    }
    return files;
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent),
      OpenDialog1(this, FileDialog::Kind::Open, QStringLiteral("FM'05 Matches (*.pkm)")),
      SaveDialog1(this, FileDialog::Kind::Save, QStringLiteral("FM'05 Tactics (*.tac)")),
      FolderDialog(this, FileDialog::Kind::Folder, QtText(velloquin::kFolderChooserTitle)),
      ui(std::make_unique<Ui::TForm1>()) {
    ui->setupUi(this);
    showTexts();
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setBackgroundRole(QPalette::Button);
    setAcceptDrops(true);
    applyFonts();
    for (QPushButton* button : {ui->save1, ui->save2}) {
        button->installEventFilter(this);
        // Enter presses the focused button, as Space does; outside a dialog Qt needs asking.
        button->setAutoDefault(true);
    }
    connectCommands();
    FormCreate();
    m_aboutBox = new TAboutBox(this, [this] { m_logic.HideAbout(); });
    m_logic.Start();

    // Client area fixed by the form, plus whatever height the menu bar needs.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    CentreOnScreen(*this);
}

TForm1::~TForm1() = default;

void TForm1::applyFonts() {
    setFont(PixelFont(FontFace::MsSansSerif, 11));
    // Menus keep the desktop's menu font, as they would on the system the form was made for.
    ui->MainMenu1->setFont(QApplication::font(ui->MainMenu1));
    QFont statusFont = PixelFont(FontFace::TimesNewRoman, 16);
    statusFont.setItalic(true);
    for (QWidget* group : {ui->GroupBox1, ui->GroupBox2}) {
        group->setFont(PixelFont(FontFace::TimesNewRoman, 19));
        group->setStyleSheet(QStringLiteral(
            "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 9px; }"
            "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0px 2px; }"));
    }
    for (QWidget* label : {ui->st1, ui->st2}) {
        label->setFont(statusFont);
    }
    for (QWidget* button : {ui->save1, ui->save2}) {
        button->setFont(PixelFont(FontFace::TimesNewRoman, 11));
    }
}

void TForm1::connectCommands() {
    connect(ui->N2, &QAction::triggered, this, &TForm1::N2Click);
    connect(ui->N3, &QAction::triggered, this, &TForm1::N3Click);
    connect(ui->N4, &QAction::triggered, this, &TForm1::N4Click);
    connect(ui->save1, &QPushButton::clicked, this, &TForm1::save1Click);
    connect(ui->save2, &QPushButton::clicked, this, &TForm1::save2Click);
}

void TForm1::FormCreate() {
    const QString startFolder = QStringFromCorePath(velloquin::DialogStartFolder(
        PathFromQString(QCoreApplication::applicationDirPath()).string()));
    SaveDialog1.setInitialFolder(startFolder);
    OpenDialog1.setInitialFolder(startFolder);
    FolderDialog.setInitialFolder(startFolder);
}

void TForm1::openFromCommandLine(std::vector<std::string> names) {
    QMetaObject::invokeMethod(
        this, [this, names = std::move(names)] { m_logic.OpenFromCommandLine(names); },
        Qt::QueuedConnection);
}

void TForm1::N2Click() {
    m_logic.Load();
}

void TForm1::N3Click() {
    m_logic.Exit();
}

void TForm1::N4Click() {
    m_logic.About();
}

void TForm1::save1Click() {
    m_logic.Save(1);
}

void TForm1::save2Click() {
    m_logic.Save(2);
}

// The open dialog keeps offering the name last chosen in it.
void TForm1::showTexts() {
    setWindowTitle(QtText(velloquin::kMainWindowCaption));
    ui->GroupBox1->setTitle(QtText(velloquin::GroupCaption(1)));
    ui->GroupBox2->setTitle(QtText(velloquin::GroupCaption(2)));
    for (QPushButton* button : {ui->save1, ui->save2}) {
        button->setText(QtText(velloquin::kSaveButtonCaption));
        button->setToolTip(QtText(velloquin::kSaveButtonTooltip));
    }
}

void TForm1::setStatusText(int k, const std::string& text) {
    (k == 1 ? ui->st1 : ui->st2)->setText(QString::fromStdString(text));
}

void TForm1::setSaveEnabled(int k, bool enabled) {
    (k == 1 ? ui->save1 : ui->save2)->setEnabled(enabled);
}

std::optional<std::string> TForm1::askMatchFile() {
    return corePath(OpenDialog1.execute());
}

std::optional<std::string> TForm1::askTacticFile() {
    return corePath(SaveDialog1.execute());
}

std::optional<std::string> TForm1::askTacticFolder() {
    return corePath(FolderDialog.execute());
}

void TForm1::watchCollection(velloquin::CollectionJob& job) {
    ProgressWindow window(this, job);
    window.watch();
}

void TForm1::showSummaryBox(const std::string& message) {
    QMessageBox box(QMessageBox::Information, QCoreApplication::applicationName(),
                    QStringFromCorePath(message), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    // The failures it lists can be copied, to look into them or to ask about them.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

void TForm1::showErrorBox(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                    QString::fromStdString(message), QMessageBox::Ok, this);
    // The cause it names can be copied, as the summary's failures can.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
}

void TForm1::showAboutBox(std::optional<velloquin::ScreenPoint> at) {
    if (at) {
        m_aboutBox->move(at->x, at->y);
    } else {
        CentreOnScreen(*m_aboutBox);
    }
    m_aboutBox->show();
    raiseAboutBox();
}

void TForm1::raiseAboutBox() {
    m_aboutBox->raise();
    m_aboutBox->activateWindow();
}

void TForm1::hideAboutBox() {
    m_aboutBox->hide();
}

velloquin::ScreenPoint TForm1::aboutBoxPosition() const {
    return {m_aboutBox->pos().x(), m_aboutBox->pos().y()};
}

// QCoreApplication::exit leaves the event loop without a close event to any window;
// QApplication::quit would first ask every window, the about box included, to close.
void TForm1::quit() {
    QCoreApplication::exit(0);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // Qt shows tooltips on disabled widgets as well; "Save" is offered only while it can be done.
    if (event->type() == QEvent::ToolTip) {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && !widget->isEnabled()) {
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// A drop the window will not take (no match, no folder, or any drop while a command runs) is
// refused at once, so that the cursor says so.
void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!m_logic.commandRunning() &&
        velloquin::ActionOfDrop(droppedFiles(event->mimeData())) != velloquin::DropAction::Refuse) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    std::vector<std::string> files = droppedFiles(event->mimeData());
    if (m_logic.commandRunning() ||
        velloquin::ActionOfDrop(files) == velloquin::DropAction::Refuse) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Loads or collects once the drop is over, so that the file manager is not kept waiting
    // while the work runs or a box is open.
    QMetaObject::invokeMethod(
        this, [this, files = std::move(files)] { m_logic.Drop(files); }, Qt::QueuedConnection);
}
