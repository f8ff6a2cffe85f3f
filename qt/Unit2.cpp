#include "Unit2.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QUrl>
#include <algorithm>
#include <span>
#include <utility>

#include "Fonts.h"
#include "JpegDecoder.h"
#include "QtText.h"
#include "WindowTexts.h"
#include "ui_Unit2.h"

namespace {

QImage toQImage(const velloquin::RgbImage& picture) {
    QImage image(picture.width, picture.height, QImage::Format_RGB888);
    const std::size_t rowSize = static_cast<std::size_t>(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y) {
        std::copy_n(picture.pixels.data() + rowSize * static_cast<std::size_t>(y), rowSize,
                    image.scanLine(y));
    }
    return image;
}

void setColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

bool isEnterWithModifier(const QKeyEvent& key) {
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers held = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    return enter && (key.modifiers() & held) != 0;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent, std::function<void()> hideRequested)
    : QDialog(parent),
      ui(std::make_unique<Ui::TAboutBox>()),
      m_hideRequested(std::move(hideRequested)) {
    ui->setupUi(this);
    showTexts();
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
    setBackgroundRole(QPalette::Button);
    applyFonts();
    showLogo();

    m_contactAddress = QtText(velloquin::kContactAddress);
    ui->Comments->setText(
        QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(m_contactAddress.toHtmlEscaped()));
    // The link is for the mouse only: were it to keep the focus after a click, Enter would
    // open the mail program again instead of pressing OK.
    ui->Comments->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    ui->Comments->setFocusPolicy(Qt::NoFocus);
    setColour(ui->Comments, QPalette::Link, Qt::blue);
    // On the button face a label draws with ButtonText: colour the role it really uses.
    setColour(ui->Label1, ui->Label1->foregroundRole(), Qt::red);
    for (QWidget* label :
         {ui->ProductName, ui->Copyright, ui->Label2, ui->Comments, ui->Label3, ui->Label1}) {
        label->adjustSize();
    }

    ui->OKButton->setFocus();  // Enter presses OK, not the mail link
    ui->OKButton->installEventFilter(this);
    connect(ui->OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
    connect(ui->Comments, &QLabel::linkActivated, this, &TAboutBox::CommentsClick);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::showTexts() {
    setWindowTitle(QtText(velloquin::kAboutBoxCaption));
    ui->ProductName->setText(QtText(velloquin::kProductName));
    ui->Copyright->setText(QtText(velloquin::kCreditLine));
    ui->Label2->setText(QtText(velloquin::kMailtoLabel));
    ui->Label3->setText(QtText(velloquin::kIcqLabel));
    ui->Label1->setText(QtText(velloquin::kIcqNumber));
}

void TAboutBox::applyFonts() {
    setFont(PixelFont(FontFace::MsSansSerif, 11));
    QFont productFont = PixelFont(FontFace::Arial, 16);
    productFont.setBold(true);
    ui->ProductName->setFont(productFont);
    QFont linkFont = font();
    linkFont.setBold(true);
    linkFont.setUnderline(true);
    ui->Comments->setFont(linkFont);
    QFont numberFont = font();
    numberFont.setBold(true);
    ui->Label1->setFont(numberFont);
}

// The logo is decoded by libjpeg from the bytes compiled into the program. Should they ever be
// damaged, the box shows no logo rather than failing.
void TAboutBox::showLogo() {
    QFile file(QStringLiteral(":/logo/logo.jpg"));
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray bytes = file.readAll();
    const velloquin::JpegDecoding decoded =
        velloquin::DecodeJpeg(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                        static_cast<std::size_t>(bytes.size())));
    if (decoded.image) {
        ui->ProgramIcon->setPixmap(QPixmap::fromImage(toQImage(*decoded.image)));
        ui->ProgramIcon->resize(decoded.image->width, decoded.image->height);
    }
}

void TAboutBox::OKButtonClick() {
    m_hideRequested();
}

void TAboutBox::CommentsClick() {
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + m_contactAddress));
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    // A focused button takes Enter whatever the modifiers; OK answers a plain Enter only.
    if (watched == ui->OKButton && event->type() == QEvent::KeyPress &&
        isEnterWithModifier(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
    // QDialog closes on Esc; this box closes only through OK and its close box.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAboutBox::closeEvent(QCloseEvent* event) {
    m_hideRequested();
    event->accept();
}
