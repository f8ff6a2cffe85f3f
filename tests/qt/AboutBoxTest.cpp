// The about box: its layout and logo, showing and hiding, the keys, its position and the mail
// link.

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextDocumentFragment>
#include <QUrl>

#include "JpegDecoder.h"
#include "Suites.h"
#include "TestHelpers.h"
#include "Unit1.h"
#include "Unit2.h"

using namespace velloquin;

namespace {

// Checks the about box through a real main window: each test builds its own TForm1, reaches the
// box with AboutBox() and finds the parts of the box by object name. In the layout test the tag of
// the data row is that object name. Tests that need the box on the screen open it through the menu
// action in showAbout, and those that send key or mouse events first wait until the window is
// active, because focus and shortcuts depend on that. RunAboutBoxTests hands the class to QTest.
const QStringList kSans = {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")};
const QStringList kArial = {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};

// Goes through the action rather than calling show() on the box, so that the form's own way of
// opening it is what gets tested.
void showAbout(const TForm1& form) {
    Component<QAction>(form, "N4")->trigger();
}

// Gives 0 for black up to 255 for white, so that bevel lines can be compared with each other
// without fixing their colours. The point must lie inside the image.
int lightness(const QImage& image, int x, int y) {
    return QColor(image.pixel(x, y)).lightness();
}

}  // namespace

// Catches the URLs the program hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    // Kept in order of arrival with repeats, so that a link opened twice shows up as two entries.
    QList<QUrl> opened;

public slots:  // NOLINT(readability-redundant-access-specifiers): moc needs "slots"
    // QDesktopServices calls this by its name through the meta-object, so the name must stay the
    // same as the string given to setUrlHandler.
    void open(const QUrl& url) { opened.append(url); }
};

// QTest runs the private slots in the order declared; one ending in _data supplies the rows for
// the slot named before that suffix.
class TestAboutBox : public QObject {
    Q_OBJECT

private slots:
    void componentsAreLaidOutAsDesigned_data();
    void componentsAreLaidOutAsDesigned();
    void boxIsFixedTitledAndHidden();
    void labelsFitTheirTextWithoutOverlapping();
    void panelHasALoweredOuterAndRaisedInnerBevel();
    void logoIsTheDecodedPicture();
    void aboutShowsOrRaisesAndOkAndTheCloseBoxHide();
    void altAOpensTheBoxFromTheKeyboard();
    void keys_data();
    void keys();
    void centredFirstThenWhereTheUserLeftIt();
    void mailLinkAsksTheDesktopToOpenMailto();
};

void TestAboutBox::componentsAreLaidOutAsDesigned_data() {
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("size");  // empty for labels that size themselves to their text
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("families");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    const auto row = [](const char* name, QPoint position, QSize size, const char* caption,
                        const QStringList& families, int pixelSize, bool bold) {
        QTest::newRow(name) << position << size << QString::fromUtf8(caption) << families
                            << pixelSize << bold;
    };
    row("Panel1", {8, 8}, {281, 73}, "", kSans, 11, false);
    row("ProgramIcon", {8, 8}, {70, 32}, "", kSans, 11, false);
    // The {} makes a default QSize of -1 by -1, which isEmpty() reports as empty, so this label is
    // held to its sizeHint() instead of a fixed size.
    row("ProductName", {88, 8}, {}, "Velloquin", kArial, 16, true);
    row("Copyright", {88, 32}, {}, "© 2026 Haldrune, made for FM'05", kSans, 11, false);
    row("Label2", {8, 48}, {}, "Mailto: ", kSans, 11, false);
    row("Comments", {48, 48}, {}, "hal@example.org", kSans, 11, true);
    row("Label3", {168, 48}, {}, "#ICQ: ", kSans, 11, false);
    row("Label1", {200, 48}, {}, "5310427", kSans, 11, true);
    row("OKButton", {111, 84}, {75, 25}, "OK", kSans, 11, false);
}

void TestAboutBox::componentsAreLaidOutAsDesigned() {
    QFETCH(QPoint, position);
    QFETCH(QSize, size);
    QFETCH(QString, caption);
    QFETCH(QStringList, families);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    TForm1 form;
    const auto* widget = Component<QWidget>(form.AboutBox(), QTest::currentDataTag());
    QCOMPARE(widget->pos(), position);
    QCOMPARE(widget->size(), size.isEmpty() ? widget->sizeHint() : size);
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        // A label may hold rich text, as a link does, so the markup is stripped and only what the
        // user reads is compared.
        QCOMPARE(QTextDocumentFragment::fromHtml(label->text()).toPlainText(), caption);
    } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        QCOMPARE(button->text(), caption);
    }
    QCOMPARE(widget->font().families(), families);
    QCOMPARE(widget->font().pixelSize(), pixelSize);
    QCOMPARE(widget->font().bold(), bold);
    // QFontInfo tells which font is really in use. If none of the wanted families is installed, Qt
    // falls back to another one, and this fails although the checks on the requested font pass.
    QVERIFY(families.contains(QFontInfo(widget->font()).family()));
}

void TestAboutBox::boxIsFixedTitledAndHidden() {
    TForm1 form;
    const TAboutBox& box = form.AboutBox();
    QCOMPARE(box.objectName(), QStringLiteral("AboutBox"));
    QCOMPARE(box.windowTitle(), QStringLiteral("About..."));
    QCOMPARE(box.size(), QSize(298, 113));
    // Equal limits are what keep the user from resizing the box.
    QCOMPARE(box.minimumSize(), box.maximumSize());
    QVERIFY(box.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!box.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    QCOMPARE(box.backgroundRole(), QPalette::Button);
    QVERIFY(!box.isVisible());
    // The default button is the one that Enter presses when no other button has the focus, which
    // keys() relies on.
    QVERIFY(Component<QPushButton>(box, "OKButton")->isDefault());

    const auto* comments = Component<QLabel>(box, "Comments");
    QCOMPARE(comments->palette().color(QPalette::Link), QColor(Qt::blue));
    QVERIFY(comments->font().underline());
    QCOMPARE(comments->cursor().shape(), Qt::PointingHandCursor);
    // Rendered, not just set: the box's button face hands its labels another text role.
    auto* icq = Component<QLabel>(box, "Label1");
    // grab() paints the label without the box having to be on the screen.
    const QImage rendered = icq->grab().toImage();
    int redPixels = 0;
    for (int y = 0; y < rendered.height(); ++y) {
        for (int x = 0; x < rendered.width(); ++x) {
            const QColor pixel = rendered.pixelColor(x, y);
            // Counts only strong red: (255, 0, 0) counts, while the pale edge of a smoothed letter
            // such as (255, 128, 128) does not.
            redPixels += pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60 ? 1 : 0;
        }
    }
    QVERIFY2(redPixels > 20, qPrintable(QString("%1 red pixels").arg(redPixels)));
}

void TestAboutBox::labelsFitTheirTextWithoutOverlapping() {
    TForm1 form;
    const TAboutBox& box = form.AboutBox();
    // right() is x + width - 1, the last column the widget covers, so a strict comparison with the
    // next widget's x means that they share no column. A label at x 48 that is 100 wide ends at
    // 147 and clears one at 168.
    const auto right = [&box](const char* name) {
        return Component<QWidget>(box, name)->geometry().right();
    };
    const auto left = [&box](const char* name) { return Component<QWidget>(box, name)->x(); };
    const int panelWidth = Component<QWidget>(box, "Panel1")->width();
    QVERIFY(right("Label2") < left("Comments"));
    QVERIFY(right("Comments") < left("Label3"));
    QVERIFY(right("Label3") < left("Label1"));
    // With the panel 281 wide, a label may end at column 278 at the latest, which leaves 279 and
    // 280 to the two bevel lines.
    for (const char* name : {"ProductName", "Copyright", "Label1"}) {
        QVERIFY2(right(name) < panelWidth - 2, name);  // inside the bevels
    }
    QVERIFY(right("ProgramIcon") < left("ProductName"));
}

void TestAboutBox::panelHasALoweredOuterAndRaisedInnerBevel() {
    TForm1 form;
    auto* panel = Component<QFrame>(form.AboutBox(), "Panel1");
    const QImage image = panel->grab().toImage();
    const int w = image.width();
    const int h = image.height();
    // Each edge is sampled at its middle, away from the corners where light and dark lines meet.
    const int x = w / 2;
    const int y = h / 2;
    // From the outside in: a shadow then a highlight at top and left, a highlight then a
    // shadow at bottom and right.
    QVERIFY(lightness(image, x, 0) < lightness(image, x, 1));
    QVERIFY(lightness(image, 0, y) < lightness(image, 1, y));
    QVERIFY(lightness(image, x, h - 1) > lightness(image, x, h - 2));
    QVERIFY(lightness(image, w - 1, y) > lightness(image, w - 2, y));
}

void TestAboutBox::logoIsTheDecodedPicture() {
    TForm1 form;
    const auto* icon = Component<QLabel>(form.AboutBox(), "ProgramIcon");
    QFile file(QStringLiteral(":/logo/logo.jpg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The span only points into bytes, which therefore has to stay alive and unchanged during the
    // call.
    const JpegDecoding decoded =
        DecodeJpeg(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                             static_cast<std::size_t>(bytes.size())));
    QVERIFY(decoded.image);
    // RGB888 stores red, green and blue as one byte each, the layout the decoded pixels are
    // compared in.
    const QImage shown = icon->pixmap().toImage().convertToFormat(QImage::Format_RGB888);
    QCOMPARE(shown.size(), QSize(70, 32));
    constexpr std::size_t kRowSize = 210;  // 70 pixels, 3 bytes each
    for (int y = 0; y < 32; ++y) {
        // Rows are compared one at a time because the decoder packs them 210 bytes apart, while
        // QImage pads each scan line to a multiple of four bytes, here 212.
        const auto* row = decoded.image->pixels.data() + static_cast<std::size_t>(y) * kRowSize;
        QVERIFY(std::equal(row, row + kRowSize, shown.constScanLine(y)));
    }
}

void TestAboutBox::aboutShowsOrRaisesAndOkAndTheCloseBoxHide() {
    TForm1 form;
    form.show();
    TAboutBox& box = form.AboutBox();
    showAbout(form);
    QVERIFY(box.isVisible());
    QVERIFY(!box.isModal());
    QVERIFY(QApplication::activeModalWidget() == nullptr);  // the main window stays usable

    // Asking again while the box is open must neither hide it nor create a second one.
    showAbout(form);
    QVERIFY(box.isVisible());
    QCOMPARE(form.findChildren<TAboutBox*>().size(), 1);

    Component<QPushButton>(box, "OKButton")->click();
    QVERIFY(!box.isVisible());

    showAbout(form);
    QVERIFY(box.isVisible());
    // A QPointer turns null when its object is deleted, so this tells a box that was hidden by
    // closing from one that was destroyed. The form goes on using the same box afterwards.
    QPointer<TAboutBox> stillThere(&box);
    QVERIFY(box.close());
    QVERIFY(!box.isVisible());
    QVERIFY(!stillThere.isNull());
    showAbout(form);
    QVERIFY(box.isVisible());
}

void TestAboutBox::altAOpensTheBoxFromTheKeyboard() {
    TForm1 form;
    form.show();
    // Qt matches shortcuts only in the active window, so the key would be lost if sent earlier.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_A, Qt::AltModifier);
    QVERIFY(form.AboutBox().isVisible());
}

void TestAboutBox::keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("staysOpen");
    QTest::newRow("Return presses OK") << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false;
    // The keypad's Enter arrives with KeypadModifier set, so a handler that insists on no
    // modifiers at all would miss it.
    QTest::newRow("keypad Enter presses OK")
        << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false;
    QTest::newRow("Shift+Return does not")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
    QTest::newRow("Ctrl+Enter does not")
        << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
    QTest::newRow("Alt+Return does not")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::AltModifier) << true;
    QTest::newRow("Esc does nothing") << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << true;
}

// Sends the key twice, first to the focused OK button and then to the box itself, since the two
// take different paths and must agree.
void TestAboutBox::keys() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, staysOpen);
    TForm1 form;
    form.show();
    TAboutBox& box = form.AboutBox();
    showAbout(form);
    QVERIFY(QTest::qWaitForWindowActive(&box));
    QCOMPARE(QApplication::focusWidget(), Component<QWidget>(box, "OKButton"));
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    QCOMPARE(box.isVisible(), staysOpen);
    // The same key where no button has the focus reaches the box itself.
    showAbout(form);
    // The showAbout before this reopens the box in the rows where the first key hid it; in the
    // others the box is still open.
    QTest::keyClick(&box, static_cast<Qt::Key>(key), modifiers);
    QCOMPARE(box.isVisible(), staysOpen);
}

void TestAboutBox::centredFirstThenWhereTheUserLeftIt() {
    TForm1 form;
    form.show();
    TAboutBox& box = form.AboutBox();
    showAbout(form);
    const QRect available = box.screen()->availableGeometry();
    // Centred as far as the frame, whose thickness is known only once shown, allows.
    QVERIFY((box.frameGeometry().center() - available.center()).manhattanLength() <= 8);

    // A spot near the corner lies far from the centre, so a box that was centred again on its
    // second showing would be noticed.
    const QPoint movedTo = available.topLeft() + QPoint(30, 40);
    box.move(movedTo);
    Component<QPushButton>(box, "OKButton")->click();
    showAbout(form);
    // pos() and move() both count from the corner of the frame, so the thickness of the frame does
    // not matter here.
    QCOMPARE(box.pos(), movedTo);
}

void TestAboutBox::mailLinkAsksTheDesktopToOpenMailto() {
    TForm1 form;
    form.show();
    showAbout(form);
    QVERIFY(QTest::qWaitForWindowActive(&form.AboutBox()));
    UrlCatcher catcher;
    // From here on, mailto links reach catcher instead of starting the desktop's mail program. The
    // registration applies to the whole process.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
    auto* comments = Component<QLabel>(form.AboutBox(), "Comments");
    // Four pixels in and at half height lands on the first letters of the address; a click beside
    // the text would not touch the link.
    QTest::mouseClick(comments, Qt::LeftButton, {}, QPoint(4, comments->height() / 2));
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("mailto:hal@example.org"))});

    // The link takes no focus from OK: Enter after the click presses OK, and only that.
    QCOMPARE(QApplication::focusWidget(), Component<QWidget>(form.AboutBox(), "OKButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QVERIFY(!form.AboutBox().isVisible());
    // Still one entry, so the Enter key did not activate the link a second time.
    QCOMPARE(catcher.opened.size(), 1);
}

int RunAboutBoxTests(int argc, char** argv) {
    TestAboutBox test;
    return QTest::qExec(&test, argc, argv);
}

#include "AboutBoxTest.moc"
