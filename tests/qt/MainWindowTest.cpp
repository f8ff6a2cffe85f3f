// The main window: its layout, the state table through real Loads, Save as..., the error box,
// the file dialogs, dropped files, Exit and closing.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "MatchBuilder.h"
#include "Suites.h"
#include "TempDir.h"
#include "TestHelpers.h"
#include "Unit1.h"
#include "Unit2.h"
#include "velloquin/ErrorText.h"
#include "velloquin/MatchScan.h"
#include "velloquin/TacticFile.h"

using namespace velloquin;

namespace {

// Drives a real main window from outside: actions and buttons are found by object name and set
// off, then labels, buttons and message boxes are read back. Most tests skip the file dialogs by
// giving the next answer with answerNextWith beforehand; one works the real dialogs. A modal
// window holds up the code that opened it, so watchers are set up first to inspect and close it.
// Dropped files and names from the command line load later, from the event loop, so those tests
// wait with the QTRY macros.
const QString kNotLoaded = QStringLiteral("Status: not loaded");
const QString kLoaded = QStringLiteral("Status: loaded");

// Reads the bytes as UTF-8, which is how the paths and messages kept in std::string become
// comparable with Qt's text.
QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The action runs to its end before this returns, including any dialog it opens, so answers and
// watchers must be ready beforehand. The menu test shows N2 labelled Load, N3 Exit and N4 About.
void trigger(const TForm1& form, const char* action) {
    Component<QAction>(form, action)->trigger();
}

// Takes the expected block straight from the bytes of the sample match, so that a saved tactic is
// not checked against the program's own scan. The block must lie wholly inside the file, as the
// copy checks no bounds.
TacticBlock sampleBlockAt(std::size_t offset) {
    const Bytes sample = ReadBytes(SampleMatchPath().toStdString());
    TacticBlock block{};
    std::copy_n(sample.begin() + static_cast<std::ptrdiff_t>(offset), block.size(), block.begin());
    return block;
}

// Counts close events sent to the windows it watches.
class CloseCounter : public QObject {
public:
    // One total for all windows that share this filter.
    int closes = 0;

protected:
    // Passes on the base class's answer, which is false, so that the watched window still gets the
    // event and behaves as it would unwatched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            ++closes;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Runs the event loop with steps queued in it; a loop that nothing ends gives up after five
// seconds with code 1.
int runEventLoop(const std::function<void()>& steps) {
    QTimer giveUp;
    giveUp.setSingleShot(true);
    // Code 1 sets a loop that had to be stopped apart from a normal end, which gives 0.
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(5000);
    // The steps have to run inside the loop: a request to quit made before exec() starts would
    // have no effect and the loop would run until the time limit.
    QTimer::singleShot(0, steps);
    return QApplication::exec();
}

// Drags a file onto the form and drops it there: whether the form accepted the drag.
bool dragAndDrop(TForm1& form, const QString& path) {
    // This data is gone when the function returns, while the load runs later from the event loop,
    // so the form has to take the names out of it during the drop.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Starts the event as refused, so that only the form can make isAccepted() true.
    enter.ignore();
    QApplication::sendEvent(&form, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    // The drop is sent whether or not the enter event was accepted. What it causes shows only once
    // the event loop runs.
    QApplication::sendEvent(&form, &drop);
    return enter.isAccepted();
}

}  // namespace

// Each test builds its own TForm1, so slots, remembered file names and window positions do not
// carry over from one test to the next.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void componentsAreLaidOutAsDesigned_data();
    void componentsAreLaidOutAsDesigned();
    void windowIsFixedCentredAndTitled();
    void groupFramesHoldTheirLabelAndButton();
    void menuHoldsMatchExitAndAbout();
    void loadShowsEachSlotState();
    void errorBoxShowsTheMessageWithTheFullStopRule_data();
    void errorBoxShowsTheMessageWithTheFullStopRule();
    void saveWritesTheSlotUnderTheChosenName_data();
    void saveWritesTheSlotUnderTheChosenName();
    void cancelledSaveWritesNothing();
    void realDialogsOfferTheFilterFolderAndLastName();
    void dragAcceptsAMatchAFolderOrSeveralMatches_data();
    void dragAcceptsAMatchAFolderOrSeveralMatches();
    void droppedFolderIsCollectedIntoTheChosenFolder();
    void escapeCancelsACollectionBetweenFiles();
    void droppedMatchLoadsAndIsNotRemembered();
    void matchOfTheCommandLineLoadsOnceTheEventLoopRuns();
    void dropIsRefusedWhileADialogOrTheErrorBoxIsUp();
    void saveTooltipShowsOnlyWhileEnabled();
    void enterPressesTheFocusedSaveButton();
    void exitEndsAtOnceWithTheAboutBoxOpen();
    void closingTheWindowEndsTheProgramWithTheAboutBoxOpen();
};

void TestMainWindow::componentsAreLaidOutAsDesigned_data() {
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("italic");
    // The row name is also the object name to look up. Geometry is relative to the parent, which
    // is why the label and button of both groups have the same numbers.
    const auto row = [](const char* name, QRect geometry, const char* caption, int pixelSize,
                        bool italic) {
        QTest::newRow(name) << geometry << QString::fromUtf8(caption) << pixelSize << italic;
    };
    row("GroupBox1", {0, 0, 217, 49}, "Tactic #1", 19, false);
    row("st1", {8, 24, 121, 19}, "Status: not loaded", 16, true);
    row("save1", {152, 16, 57, 25}, "Save as...", 11, false);
    // The second group starts on the last row of the first, 0 + 49 - 1 = 48, and ends at 48 + 49 =
    // 97, the height that the window test expects of the central widget.
    row("GroupBox2", {0, 48, 217, 49}, "Tactic #2", 19, false);
    row("st2", {8, 24, 121, 19}, "Status: not loaded", 16, true);
    row("save2", {152, 16, 57, 25}, "Save as...", 11, false);
}

void TestMainWindow::componentsAreLaidOutAsDesigned() {
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(int, pixelSize);
    QFETCH(bool, italic);
    TForm1 form;
    const auto* widget = Component<QWidget>(form, QTest::currentDataTag());
    QCOMPARE(widget->geometry(), geometry);

    QString shown;
    // The pixels a caption may take up. For a group title that is 217 - 16 = 201, for a save
    // button 57 - 6 = 51, and for a label its full width.
    int room = geometry.width();
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        shown = group->title();
        room -= 16;  // the frame and the gap before the title
    } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        shown = label->text();
    } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        shown = button->text();
        room -= 6;  // the button's bevel
    }
    QCOMPARE(shown, caption);

    const QFont font = widget->font();
    QCOMPARE(font.families(),
             QStringList({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")}));
    QCOMPARE(font.pixelSize(), pixelSize);
    QCOMPARE(font.italic(), italic);
    // The font really in use must be one of the two wanted, otherwise the widths measured below
    // would belong to some fallback font and say nothing about the design.
    QVERIFY2(font.families().contains(QFontInfo(font).family()),
             qPrintable(QFontInfo(font).family()));
    // Every caption the component can show fits its box.
    QStringList captions = {caption};
    if (qobject_cast<const QLabel*>(widget) != nullptr) {
        captions.append(kLoaded);
    }
    for (const QString& text : captions) {
        QVERIFY2(widget->fontMetrics().horizontalAdvance(text) <= room, qPrintable(text));
    }
    // A line of text must fit in height too, such as in the 19 pixels of a status label.
    QVERIFY(widget->fontMetrics().height() <= geometry.height());
}

void TestMainWindow::windowIsFixedCentredAndTitled() {
    TForm1 form;
    QCOMPARE(form.objectName(), QStringLiteral("Form1"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Velloquin by Haldrune"));
    QCOMPARE(form.centralWidget()->size(), QSize(217, 97));
    // The height of the menu bar depends on style and font, so it is read from the bar: one of 20
    // pixels would make the window 217 by 117.
    const int menuHeight = Component<QMenuBar>(form, "MainMenu1")->height();
    QVERIFY(menuHeight > 0);
    QCOMPARE(form.size(), QSize(217, menuHeight + 97));
    QCOMPARE(form.minimumSize(), form.size());
    QCOMPARE(form.maximumSize(), form.size());

    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    // This hint turns off the default set of title bar buttons, so that just those asked for by
    // name appear.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.windowType(), Qt::Window);  // a main window keeps its taskbar entry

    const QFont font = form.font();
    QCOMPARE(font.families(),
             QStringList({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")}));
    QCOMPARE(font.pixelSize(), 11);
    QCOMPARE(form.backgroundRole(), QPalette::Button);

    const QRect available = form.screen()->availableGeometry();
    // manhattanLength() adds the distances in x and y, so 2 leaves room for one pixel of rounding
    // in each direction.
    QVERIFY((form.frameGeometry().center() - available.center()).manhattanLength() <= 2);

    const QIcon icon = form.windowIcon();
    for (const int size : {16, 24, 32, 48}) {
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    }
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Velloquin"));

    // Until a file has been chosen, both dialogs start in the program's own folder.
    QCOMPARE(form.OpenDialog1.initialFolder(), QCoreApplication::applicationDirPath());
    QCOMPARE(form.SaveDialog1.initialFolder(), QCoreApplication::applicationDirPath());
    QVERIFY(!form.AboutBox().isVisible());
}

void TestMainWindow::groupFramesHoldTheirLabelAndButton() {
    TForm1 form;
    for (const auto& [groupName, labelName, buttonName] :
         {std::tuple("GroupBox1", "st1", "save1"), std::tuple("GroupBox2", "st2", "save2")}) {
        const auto* group = Component<QGroupBox>(form, groupName);
        // Inside the frame and clear of its top line and title, as on the form's own system.
        const QRect inside = group->contentsRect();
        // A child's geometry and the group's contentsRect() are both in the group's coordinates,
        // so they compare without mapping.
        QVERIFY2(inside.contains(Component<QWidget>(form, labelName)->geometry()), groupName);
        QVERIFY2(inside.contains(Component<QWidget>(form, buttonName)->geometry()), groupName);
    }
}

void TestMainWindow::menuHoldsMatchExitAndAbout() {
    TForm1 form;
    const auto* bar = Component<QMenuBar>(form, "MainMenu1");
    const auto* match = Component<QMenu>(form, "N1");
    const QList<QAction*> onBar = bar->actions();
    QCOMPARE(onBar.size(), 3);
    // A menu stands on the bar through its menuAction(), so that is the action to expect here, not
    // one with an object name.
    QCOMPARE(onBar[0], match->menuAction());
    QCOMPARE(onBar[1], Component<QAction>(form, "N3"));
    QCOMPARE(onBar[2], Component<QAction>(form, "N4"));
    // The ampersand marks the letter that works with Alt, here Alt+M.
    QCOMPARE(match->title(), QStringLiteral("&Match"));
    QCOMPARE(onBar[1]->text(), QStringLiteral("&Exit"));
    QCOMPARE(onBar[2]->text(), QStringLiteral("&About"));
    // Without a submenu these two act at once when clicked on the bar.
    QVERIFY(onBar[1]->menu() == nullptr && onBar[2]->menu() == nullptr);
    QCOMPARE(match->actions(), QList<QAction*>({Component<QAction>(form, "N2")}));
    QCOMPARE(match->actions()[0]->text(), QStringLiteral("&Load"));
}

// Which state follows which command is the window logic's test; here each state a slot can be
// in, and the error box, as this window draws them.
void TestMainWindow::loadShowsEachSlotState() {
    TempDir dir;
    const QString none = fromStd(dir / "none.pkm");
    const QString one = fromStd(dir / "one.pkm");
    // Never written to the folder, so that loading it fails.
    const QString missing = fromStd(dir / "missing.pkm");
    // The empty list makes a match without any tactic; one.pkm below gets a single block and so
    // fills only slot 1.
    WriteBytes(none.toStdString(), MatchOf({2000, {}, 0x55}));
    WriteBytes(one.toStdString(), MatchOf({2000, {{100, BlockOf(0x10)}}, 0x55}));
    const QString two = SampleMatchPath();

    struct Step {
        // Printed when a check on the slots fails, to tell which step went wrong.
        const char* why;
        std::optional<QString> chosen;  // the open dialog's answer; nothing is a cancel
        QString st1, st2;
        bool save1, save2;
        QString error;  // the error box's text; empty when none may appear
    };
    // The steps run in this order on one form, and each expects what the ones before it left
    // behind. After the step with two tactics, loading one.pkm leaves st2 reading loaded but
    // disables save2, which is what a stale slot looks like. In the first step nothing was loaded
    // before, so the labels still read not loaded.
    const std::vector<Step> steps = {
        {"never loaded", none, kNotLoaded, kNotLoaded, false, false, {}},
        {"loaded", two, kLoaded, kLoaded, true, true, {}},
        {"a cancel changes nothing", std::nullopt, kLoaded, kLoaded, true, true, {}},
        {"slot 2 stale", one, kLoaded, kLoaded, true, false, {}},
        {"a failed load: the error box, both stale", missing, kLoaded, kLoaded, false, false,
         QStringLiteral("Cannot open file ") + missing + '.'},
    };

    TForm1 form;
    for (const Step& step : steps) {
        // Set before the action, which asks for the file as soon as it is triggered.
        form.OpenDialog1.answerNextWith(step.chosen);
        // A new watcher for each step, so that a box from an earlier step cannot be taken for this
        // one's.
        ErrorBoxWatcher errors;
        trigger(form, "N2");
        // No box counts as an empty text, so a step with an empty error also checks that none
        // appeared.
        QCOMPARE(errors.shown() ? errors.shown()->text : QString(), step.error);
        // Label and button are read as a pair because a slot's state shows only in both together:
        // loaded with a disabled button is stale, loaded with an enabled one can be saved.
        const auto state = [&](const char* label, const char* button) {
            return std::pair(Component<QLabel>(form, label)->text(),
                             Component<QPushButton>(form, button)->isEnabled());
        };
        QVERIFY2(state("st1", "save1") == std::pair(step.st1, step.save1), step.why);
        QVERIFY2(state("st2", "save2") == std::pair(step.st2, step.save2), step.why);
    }
}

void TestMainWindow::errorBoxShowsTheMessageWithTheFullStopRule_data() {
    QTest::addColumn<QString>("fileName");
    // What must follow the file name in the message: a full stop or nothing.
    QTest::addColumn<QString>("ending");
    QTest::newRow("ends in a letter: gets a full stop") << "missing.pkm"
                                                        << ".";
    QTest::newRow("ends in a parenthesis: gets none") << "match (2)"
                                                      << "";
}

void TestMainWindow::errorBoxShowsTheMessageWithTheFullStopRule() {
    QFETCH(QString, fileName);
    QFETCH(QString, ending);
    TempDir dir;
    // No such file is created, so Load fails with a message that ends in this name. The name
    // therefore decides the ending: after missing.pkm comes a full stop, after match (2) the
    // closing parenthesis stays last.
    const QString path = fromStd(dir / fileName.toStdString());
    TForm1 form;
    form.OpenDialog1.answerNextWith(path);
    ErrorBoxWatcher errors;
    trigger(form, "N2");
    QVERIFY(errors.shown());
    const ShownError& box = *errors.shown();
    QCOMPARE(box.title, QStringLiteral("Velloquin"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.text, QStringLiteral("Cannot open file ") + path + ending);
    // The box must belong to the form, not stand on its own.
    QCOMPARE(box.owner, &form);
}

void TestMainWindow::saveWritesTheSlotUnderTheChosenName_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("tacticName");
    // Where the block of the slot starts in the sample match, counted in bytes.
    QTest::addColumn<int>("blockOffset");
    QTest::addColumn<QString>("error");
    QTest::newRow("slot 2, extension added") << "save2"
                                             << "Attack"
                                             << "Attack.tac"
                                             << "Attack" << 3624 << "";
    // An extension in capitals counts as present, so none is added, and it is still left out of
    // the name stored in the tactic.
    QTest::newRow("slot 1, extension kept") << "save1"
                                            << "Press.TAC"
                                            << "Press.TAC"
                                            << "Press" << 1541 << "";
    // Here no file may appear, so the name, tactic and offset columns are unused.
    QTest::newRow("a missing folder is an error")
        << "save1"
        << "no-such-folder/x"
        << ""
        << "" << 0 << "Invalid filename; the folder does not exist.";
}

void TestMainWindow::saveWritesTheSlotUnderTheChosenName() {
    QFETCH(QString, button);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QString, tacticName);
    QFETCH(int, blockOffset);
    QFETCH(QString, error);
    TempDir dir;
    TForm1 form;
    // The sample match fills both slots, so either save button can be pressed.
    form.OpenDialog1.answerNextWith(SampleMatchPath());
    trigger(form, "N2");

    const QString chosenPath = fromStd(dir / chosen.toStdString());
    form.SaveDialog1.answerNextWith(chosenPath);
    ErrorBoxWatcher errors;
    Component<QPushButton>(form, qPrintable(button))->click();

    QCOMPARE(errors.shown() ? errors.shown()->text : QString(), error);
    QCOMPARE(form.SaveDialog1.fileName(), chosenPath);  // as chosen, without ".tac"
    if (error.isEmpty()) {
        const Bytes bytes = ReadBytes(dir / written.toStdString());
        // Read from the match again instead of being asked of the form, so that a block saved from
        // the wrong slot or offset is caught.
        const TacticBlock block = sampleBlockAt(static_cast<std::size_t>(blockOffset));
        QVERIFY(bytes == TacticFileImage(EncodeTacticName(tacticName.toStdString()), block));
        // The name takes two bytes per character on top of 932: Attack gives 932 + 12 = 944 bytes
        // and Press gives 942.
        QCOMPARE(bytes.size(), std::size_t{932} + 2 * static_cast<std::size_t>(tacticName.size()));
        // Comparing the whole listing also shows that no second or temporary file was left beside
        // the tactic.
        QCOMPARE(dir.entries(), std::vector<std::string>{written.toStdString()});
    } else {
        QVERIFY(dir.entries().empty());
    }
    // Saving changes no state.
    QVERIFY(Component<QPushButton>(form, "save1")->isEnabled());
    QVERIFY(Component<QPushButton>(form, "save2")->isEnabled());
}

// Saves once so that the dialog has a name to remember, then cancels from the other slot. The
// cancel must neither write a file, nor show an error, nor lose that name, which both slots share.
void TestMainWindow::cancelledSaveWritesNothing() {
    TempDir dir;
    TForm1 form;
    form.OpenDialog1.answerNextWith(SampleMatchPath());
    trigger(form, "N2");
    form.SaveDialog1.answerNextWith(fromStd(dir / "first"));
    Component<QPushButton>(form, "save1")->click();

    form.SaveDialog1.answerNextWith(std::nullopt);
    ErrorBoxWatcher errors;
    Component<QPushButton>(form, "save2")->click();
    QVERIFY(!errors.shown());
    QCOMPARE(dir.entries(), std::vector<std::string>{"first.tac"});
    QCOMPARE(form.SaveDialog1.fileName(), fromStd(dir / "first"));
}

void TestMainWindow::realDialogsOfferTheFilterFolderAndLastName() {
    TempDir dir;
    TForm1 form;
    // What a dialog looked like when it opened. The defaults stay in place if no file dialog
    // turned up, and the checks on them then fail.
    struct Seen {
        QStringList filters;
        QString folder;
        QStringList offered;
        bool open = false;
        // In this mode the dialog lets a name through even if no such file exists, which leaves it
        // to the form to report a missing match.
        bool anyFile = false;
        bool modal = false;
        // The dialog does not ask before an existing file is replaced.
        bool replacesWithoutAsking = false;
        bool filterDescriptionOnly = false;
    };
    // Looks at the dialog, then chooses answer in it, or cancels when answer is empty. A dialog
    // that does not close leaves the test to fail on its time limit.
    const auto answerWith = [](Seen& seen, const QString& answer) {
        // seen is held by reference and must outlive the watcher, hence it is declared outside the
        // watcher's block at each use; answer is copied.
        return [&seen, answer](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog == nullptr) {
                // Some other modal window came up. It is closed so that the action can return and
                // the test can fail on its checks.
                modal->close();
                return;
            }
            // Taken before answering, while the dialog still shows what the form set up.
            seen = {dialog->nameFilters(),
                    dialog->directory().absolutePath(),
                    dialog->selectedFiles(),
                    dialog->acceptMode() == QFileDialog::AcceptOpen,
                    dialog->fileMode() == QFileDialog::AnyFile,
                    dialog->isModal(),
                    dialog->testOption(QFileDialog::DontConfirmOverwrite),
                    dialog->testOption(QFileDialog::HideNameFilterDetails)};
            if (answer.isEmpty()) {
                dialog->reject();
                return;
            }
            // Typed into the name field, as a user would.
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                name->setText(answer);
            }
            // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the
            // call through the base class still runs the file dialog's version.
            static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
        };
    };

    Seen firstOpen;
    {
        // The inner block ends this watcher before the checks, so that it cannot answer the next
        // dialog.
        ModalWatcher watcher(answerWith(firstOpen, SampleMatchPath()));
        trigger(form, "N2");
    }
    QCOMPARE(firstOpen.filters, QStringList{QStringLiteral("FM'05 Matches (*.pkm)")});
    QCOMPARE(firstOpen.folder, QCoreApplication::applicationDirPath());
    QVERIFY(firstOpen.open && firstOpen.anyFile && firstOpen.modal);
    QVERIFY(firstOpen.filterDescriptionOnly);
    QCOMPARE(Component<QLabel>(form, "st2")->text(), kLoaded);

    Seen secondOpen;
    {
        ModalWatcher watcher(answerWith(secondOpen, {}));
        trigger(form, "N2");
    }
    // The second dialog offers the match picked in the first one, with its full path.
    QCOMPARE(secondOpen.offered, QStringList{SampleMatchPath()});
    QVERIFY(Component<QPushButton>(form, "save2")->isEnabled());  // the cancel changed nothing
    QCOMPARE(form.OpenDialog1.fileName(), SampleMatchPath());

    Seen firstSave;
    {
        ModalWatcher watcher(answerWith(firstSave, fromStd(dir / "Attack")));
        Component<QPushButton>(form, "save2")->click();
    }
    QCOMPARE(firstSave.filters, QStringList{QStringLiteral("FM'05 Tactics (*.tac)")});
    QCOMPARE(firstSave.folder, QCoreApplication::applicationDirPath());
    QVERIFY(!firstSave.open && firstSave.modal && firstSave.replacesWithoutAsking);
    QVERIFY(firstSave.filterDescriptionOnly);
    QCOMPARE(dir.entries(), std::vector<std::string>{"Attack.tac"});

    Seen secondSave;
    {
        ModalWatcher watcher(answerWith(secondSave, {}));
        Component<QPushButton>(form, "save1")->click();
    }
    // Offered as it was typed, without the .tac of the file written, and to slot 1 although slot 2
    // was the one saved: both buttons use the same dialog.
    QCOMPARE(secondSave.offered, QStringList{fromStd(dir / "Attack")});
    QCOMPARE(dir.entries(), std::vector<std::string>{"Attack.tac"});

    // The dialogs remember nothing beyond the run: Qt's own record of visited folders stays
    // unwritten (the tests run with XDG_CONFIG_HOME pointing at an empty folder).
    const QDir config(qEnvironmentVariable("XDG_CONFIG_HOME"));
    // A folder that does not exist would list as empty too, and the next check would then prove
    // nothing.
    QVERIFY(config.exists());
    QCOMPARE(config.entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestMainWindow::dragAcceptsAMatchAFolderOrSeveralMatches_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("accepted");
    // Made-up paths, as a file is accepted by the ending of its name. The folder row needs a real
    // folder and uses the system's temporary one.
    const auto local = [](const char* name) {
        return QUrl::fromLocalFile(QStringLiteral("/m/") + name);
    };
    QTest::newRow("a match file") << QList<QUrl>{local("a.pkm")} << true;
    QTest::newRow("upper-case extension") << QList<QUrl>{local("A.PKM")} << true;
    QTest::newRow("a tactic file") << QList<QUrl>{local("a.tac")} << false;
    QTest::newRow(".pkm not at the end") << QList<QUrl>{local("a.pkm.bak")} << false;
    QTest::newRow("not a local file")
        << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.pkm"))} << false;
    QTest::newRow("two match files: a collection")
        << QList<QUrl>{local("a.pkm"), local("b.pkm")} << true;
    QTest::newRow("a folder: a collection")
        << QList<QUrl>{QUrl::fromLocalFile(QDir::tempPath())} << true;
    QTest::newRow("two tactic files") << QList<QUrl>{local("a.tac"), local("b.tac")} << false;
    QTest::newRow("no file at all") << QList<QUrl>{} << false;
}

void TestMainWindow::dragAcceptsAMatchAFolderOrSeveralMatches() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, accepted);
    TForm1 form;
    QVERIFY(form.acceptDrops());
    QMimeData data;
    data.setUrls(urls);
    // Text that looks like a match name goes with each row, so that a form that went by the text
    // instead of the URLs would wrongly accept the rows expecting a refusal, such as the one with
    // no file at all.
    data.setText(QStringLiteral("a.pkm"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QApplication::sendEvent(&form, &enter);
    QCOMPARE(enter.isAccepted(), accepted);

    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QApplication::sendEvent(&form, &drop);
    // The drop is judged in its own right and must agree with the answer given to the drag.
    QCOMPARE(drop.isAccepted(), accepted);
}

// Watches the modal windows a collection opens, in order, and presses OK in the box at its end.
struct CollectionWatcher {
    CollectionWatcher() {
        // Polls every 5 ms. The timer also fires inside the nested event loop of a modal window,
        // which is how the closing box gets pressed while the form waits for it.
        timer.setInterval(5);
        // The lambda uses this object, and the timer is a member of it, so the polling cannot
        // outlast the watcher.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) {
                return;
            }
            const QString name = QString::fromUtf8(modal->metaObject()->className());
            // One window is seen on many ticks, so a name is added only when it differs from the
            // last. The list is the order of the windows, not a count of ticks.
            if (opened.isEmpty() || opened.last() != name) {
                opened << name;
            }
            if (onProgress && name == QStringLiteral("ProgressWindow")) {
                // Emptied before the call, so that the step runs once even if it lets further
                // ticks through.
                std::exchange(onProgress, nullptr)(modal);
            }
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // Copied before the click, because the box may be gone once OK is pressed.
                summary = ShownError{box->windowTitle(), box->text(), box->icon(),
                                     box->standardButtons(), box->parentWidget()};
                box->button(QMessageBox::Ok)->click();
            }
        });
        timer.start();
    }

    QTimer timer;
    // Class names of the modal windows in order of appearance, without repeats in a row.
    QStringList opened;
    // Optional step to run on the progress window the first time it is seen; it must be set before
    // the event loop runs.
    std::function<void(QWidget*)> onProgress;
    // Empty until the box at the end has been seen, so the tests wait for it to learn that the
    // work is over.
    std::optional<ShownError> summary;
};

void TestMainWindow::droppedFolderIsCollectedIntoTheChosenFolder() {
    TempDir dir;
    const Bytes sample = ReadBytes(SampleMatchPath().toStdString());
    for (const char* season : {"saves/2005-06", "saves/2006-07", "tactics"}) {
        QDir().mkpath(fromStd(dir / season));
    }
    WriteBytes(dir / "saves/2005-06/Derby.pkm", sample);
    // The same bytes as Derby.pkm, so that its tactics are repeats of ones already found.
    WriteBytes(dir / "saves/2006-07/Final.pkm", sample);
    TForm1 form;
    // Dropping a folder makes the form ask where to collect to, and this is the answer.
    form.FolderDialog.answerNextWith(fromStd(dir / "tactics"));
    CollectionWatcher watcher;
    QVERIFY(dragAndDrop(form, fromStd(dir / "saves")));
    QTRY_VERIFY(watcher.summary);
    QCOMPARE(watcher.summary->title, QStringLiteral("Velloquin"));
    QCOMPARE(watcher.summary->icon, QMessageBox::Information);
    QCOMPARE(watcher.summary->owner, &form);
    // Two matches with two tactics each give 4 found. Those of the first match are written and the
    // same two from the second count as repeated, hence 2 written and 2 repeated.
    QCOMPARE(watcher.summary->text,
             "Tactics collected into " + fromStd(dir / "tactics") +
                 ".\n\n2 matches read: 2 with tactics, 0 without, 0 unreadable.\n"
                 "4 tactics found: 2 written, 0 already in the folder, 2 repeated, 0 failed.");
    // The files are named after the match they were first found in, with a number for each tactic,
    // and nothing is named after Final.
    QCOMPARE(QDir(fromStd(dir / "tactics")).entryList(QDir::Files),
             (QStringList{"Derby-1.tac", "Derby-2.tac"}));
    // The slots and the folder chooser: the slots as they were, the folder offered next time.
    QCOMPARE(Component<QLabel>(form, "st1")->text(), kNotLoaded);
    QVERIFY(!Component<QPushButton>(form, "save1")->isEnabled());
    QCOMPARE(form.FolderDialog.fileName(), fromStd(dir / "tactics"));
    QCOMPARE(form.OpenDialog1.fileName(), QString());
}

// Enough matches that the work is still going when Esc is pressed in the progress window.
void TestMainWindow::escapeCancelsACollectionBetweenFiles() {
    TempDir dir;
    QDir().mkpath(fromStd(dir / "saves"));
    QDir().mkpath(fromStd(dir / "tactics"));
    constexpr qsizetype kMatches = 400;
    for (int i = 0; i < kMatches; ++i) {
        const auto fill = static_cast<std::uint8_t>(i);
        WriteBytes(dir / ("saves/m" + std::to_string(i) + ".pkm"),
                   MatchOf(BlocksInARow({BlockOf(fill, 1), BlockOf(fill, 3)})));
    }
    TForm1 form;
    form.FolderDialog.answerNextWith(fromStd(dir / "tactics"));
    CollectionWatcher watcher;
    // Pressed as soon as the progress window is seen, while matches are still waiting to be read.
    watcher.onProgress = [](QWidget* progress) { QTest::keyClick(progress, Qt::Key_Escape); };
    QVERIFY(dragAndDrop(form, fromStd(dir / "saves")));
    // A far longer limit than the usual five seconds, since the matches take time to work through.
    QTRY_VERIFY_WITH_TIMEOUT(watcher.summary, 60000);
    // Nothing else may open between the two windows, such as an error box for the cancel.
    QCOMPARE(watcher.opened, (QStringList{"ProgressWindow", "QMessageBox"}));
    QVERIFY2(watcher.summary->text.startsWith("Cancelled after "),
             qPrintable(watcher.summary->text));
    const QStringList written = QDir(fromStd(dir / "tactics")).entryList(QDir::Files);
    QVERIFY(written.size() < 2 * kMatches);
    // A cancel keeps the files written so far, and the number in the message must agree with what
    // is really in the folder.
    QVERIFY2(watcher.summary->text.contains(QString::number(written.size()) + " written"),
             qPrintable(watcher.summary->text));
}

void TestMainWindow::droppedMatchLoadsAndIsNotRemembered() {
    TempDir dir;
    // The extension in capitals must do for a drop as well.
    const QString match = fromStd(dir / "home.PKM");
    WriteBytes(match.toStdString(), ReadBytes(SampleMatchPath().toStdString()));
    const QString missing = fromStd(dir / "gone.pkm");
    TForm1 form;

    QVERIFY(dragAndDrop(form, match));
    QCOMPARE(Component<QLabel>(form, "st1")->text(), kNotLoaded);  // not while the drop lasts
    QTRY_COMPARE(Component<QLabel>(form, "st2")->text(), kLoaded);
    QVERIFY(Component<QPushButton>(form, "save1")->isEnabled());
    // The open dialog offers only names chosen in it.
    QCOMPARE(form.OpenDialog1.fileName(), QString());

    ErrorBoxWatcher errors;
    // Accepted although the file does not exist, since the drag goes by the name; the error comes
    // when the load runs.
    QVERIFY(dragAndDrop(form, missing));
    QTRY_VERIFY(errors.shown());
    QCOMPARE(errors.shown()->text, QStringLiteral("Cannot open file ") + missing + '.');
    QCOMPARE(form.OpenDialog1.fileName(), QString());
    // The failed load made the slots of the earlier match stale, so its tactics can no longer be
    // saved.
    QVERIFY(!Component<QPushButton>(form, "save1")->isEnabled());
}

// A name given on the command line loads as a drop does, once the event loop runs, so that the
// window shows first; an unreadable one ends in the error box.
void TestMainWindow::matchOfTheCommandLineLoadsOnceTheEventLoopRuns() {
    TempDir dir;
    const std::string match = dir / "Derby Cup.pkm";
    WriteBytes(match, ReadBytes(SampleMatchPath().toStdString()));
    TForm1 form;
    form.show();
    form.openFromCommandLine({match});
    // Nothing is read during the call itself; the load is only queued.
    QCOMPARE(Component<QLabel>(form, "st1")->text(), kNotLoaded);
    QTRY_COMPARE(Component<QLabel>(form, "st2")->text(), kLoaded);
    QCOMPARE(Component<QLabel>(form, "st1")->text(), kLoaded);
    QVERIFY(Component<QPushButton>(form, "save1")->isEnabled());
    QVERIFY(Component<QPushButton>(form, "save2")->isEnabled());
    QCOMPARE(form.OpenDialog1.fileName(), QString());

    // A fresh form, so that its labels can show that a failed first load leaves the slots as not
    // loaded rather than stale.
    TForm1 unreadable;
    ErrorBoxWatcher errors;
    unreadable.openFromCommandLine({dir / "gone.pkm"});
    QTRY_VERIFY(errors.shown());
    QCOMPARE(errors.shown()->text,
             QStringLiteral("Cannot open file ") + fromStd(dir / "gone.pkm") + '.');
    QCOMPARE(errors.shown()->owner, &unreadable);
    QCOMPARE(Component<QLabel>(unreadable, "st1")->text(), kNotLoaded);
}

// A drop that arrives while the open dialog or an error box is up is refused at once (the
// drag is not accepted) and loads nothing, then or later.
void TestMainWindow::dropIsRefusedWhileADialogOrTheErrorBoxIsUp() {
    TempDir dir;
    const QString match = fromStd(dir / "home.pkm");
    WriteBytes(match.toStdString(), ReadBytes(SampleMatchPath().toStdString()));
    const QString missing = fromStd(dir / "gone.pkm");
    TForm1 form;
    // The class of each modal window under which a drop was refused, in order. A drop that is
    // accepted leaves no entry and so fails the comparison below.
    QStringList refusedUnder;
    // Drops the match on the form while the modal window is up, lets a queued load run, then
    // closes the window (a cancel for the dialog, OK for the error box).
    const auto dropUnder = [&](QWidget* modal) {
        if (!dragAndDrop(form, match)) {
            refusedUnder << QString::fromUtf8(modal->metaObject()->className());
        }
        // Were a load queued in spite of the refusal, it would run here, with the modal window
        // still up.
        QCoreApplication::processEvents();
        modal->close();
    };

    {
        const ModalWatcher watcher(dropUnder);
        // Returns once dropUnder has closed the dialog, so the first refusal is recorded by then.
        trigger(form, "N2");
    }
    // Gives a load that was put off until the dialog closed its chance to run before the label is
    // checked.
    QCoreApplication::processEvents();
    QCOMPARE(Component<QLabel>(form, "st2")->text(), kNotLoaded);

    {
        const ModalWatcher watcher(dropUnder);
        QVERIFY(dragAndDrop(form, missing));  // with nothing up, the drop is taken
        // The first entry came from the open dialog; the second comes when the missing file has
        // brought up the error box and dropUnder has tried again under it.
        QTRY_COMPARE(refusedUnder.size(), 2);
    }
    QCoreApplication::processEvents();
    QCOMPARE(refusedUnder, (QStringList{"QFileDialog", "QMessageBox"}));
    QCOMPARE(Component<QLabel>(form, "st2")->text(), kNotLoaded);
    QCOMPARE(form.OpenDialog1.fileName(), QString());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestMainWindow::saveTooltipShowsOnlyWhileEnabled() {
    TForm1 form;
    form.show();
    auto* save1 = Component<QPushButton>(form, "save1");
    const auto askForTooltip = [save1] {
        // Sent straight to the button, so the test needs neither a real pointer nor the usual
        // delay before a tooltip.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), save1->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(save1, &help);
    };
    askForTooltip();
    // Nothing is loaded yet, so the button is disabled and must stay silent.
    QVERIFY(!QToolTip::isVisible());

    form.OpenDialog1.answerNextWith(SampleMatchPath());
    trigger(form, "N2");
    askForTooltip();
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Save"));
    // The tooltip belongs to the whole application and could otherwise still be up in a later
    // test.
    QToolTip::hideText();
}

void TestMainWindow::enterPressesTheFocusedSaveButton() {
    TempDir dir;
    TForm1 form;
    form.show();
    // Without an active window setFocus() would not give the button the keyboard focus.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.OpenDialog1.answerNextWith(SampleMatchPath());
    trigger(form, "N2");
    auto* save2 = Component<QPushButton>(form, "save2");
    save2->setFocus();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        const std::string name = key == Qt::Key_Return ? "Return" : "Enter";
        // A name for each key, so that the file of the first press cannot pass for that of the
        // second.
        form.SaveDialog1.answerNextWith(fromStd(dir / name));
        QTest::keyClick(save2, key);
        // Return has six letters and gives 932 + 12 = 944 bytes; Enter has five and gives 942.
        QCOMPARE(ReadBytes(dir / (name + ".tac")).size(), std::size_t{932} + 2 * name.size());
    }
}

void TestMainWindow::exitEndsAtOnceWithTheAboutBoxOpen() {
    TForm1 form;
    form.show();
    CloseCounter counter;
    form.installEventFilter(&counter);
    form.AboutBox().installEventFilter(&counter);
    // The box is opened first, so that Exit meets a second window that is still open.
    const int code = runEventLoop([&form] {
        trigger(form, "N4");
        trigger(form, "N3");
    });
    // The limit in runEventLoop would give 1, so 0 means that Exit itself ended the loop.
    QCOMPARE(code, 0);
    QCOMPARE(counter.closes, 0);  // no window was asked to close
    QVERIFY(form.AboutBox().isVisible());
}

void TestMainWindow::closingTheWindowEndsTheProgramWithTheAboutBoxOpen() {
    TForm1 form;
    form.show();
    // If the open about box kept the loop going after the main window closed, runEventLoop would
    // give up and return 1.
    const int code = runEventLoop([&form] {
        trigger(form, "N4");
        form.close();
    });
    QCOMPARE(code, 0);
}

// The result is 0 when the tests pass, so a caller can use it as an exit code.
int RunMainWindowTests(int argc, char** argv) {
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
