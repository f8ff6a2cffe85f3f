// The logo decoder: the logo compiled into the program decodes to its picture, and damaged
// data gives an error instead of ending the program (libjpeg's own handler would exit).

#include <QFile>
#include <QTest>
#include <cstdlib>

#include "JpegDecoder.h"
#include "Suites.h"
#include "TestHelpers.h"

using namespace velloquin;

Q_DECLARE_METATYPE(Bytes)

namespace {

Bytes logoBytes() {
    QFile file(QStringLiteral(":/logo/logo.jpg"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray data = file.readAll();
    return {data.begin(), data.end()};
}

// The logo with the size in its frame header (SOF0: FF C0, length, precision, height, width)
// replaced.
Bytes withSize(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    }
    return jpeg;
}

Bytes firstBytes(const Bytes& bytes, std::size_t count) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count)};
}

}  // namespace

class TestJpegDecoder : public QObject {
    Q_OBJECT

private slots:
    void decodesTheLogo_data();
    void decodesTheLogo();
    void damagedDataGivesAnError_data();
    void damagedDataGivesAnError();
};

void TestJpegDecoder::decodesTheLogo_data() {
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QColor>("colour");  // as drawn in art/logo/logo.svg
    QTest::newRow("black background") << QPoint(0, 0) << QColor(QRgb{0x000000});
    QTest::newRow("match page") << QPoint(3, 6) << QColor(QRgb{0xeeeeee});
    QTest::newRow("pitch") << QPoint(9, 16) << QColor(QRgb{0x2f9a45});
    QTest::newRow("letter P") << QPoint(24, 3) << QColor(QRgb{0xffffff});
    QTest::newRow("arrow") << QPoint(31, 16) << QColor(QRgb{0xffd21a});
    QTest::newRow("player dot") << QPoint(60, 15) << QColor(QRgb{0x1f5fd0});
    QTest::newRow("tactic page") << QPoint(66, 26) << QColor(QRgb{0xeeeeee});
}

void TestJpegDecoder::decodesTheLogo() {
    QFETCH(QPoint, pixel);
    QFETCH(QColor, colour);
    const JpegDecoding decoded = DecodeJpeg(logoBytes());
    QVERIFY2(decoded.image, decoded.error.c_str());
    const RgbImage& image = *decoded.image;
    QCOMPARE(image.width, 70);
    QCOMPARE(image.height, 32);
    QCOMPARE(image.pixels.size(), std::size_t{6720});  // 70 x 32 pixels, 3 bytes each
    const std::size_t at =
        (static_cast<std::size_t>(pixel.y()) * 70U + static_cast<std::size_t>(pixel.x())) * 3U;
    const int drawn[] = {colour.red(), colour.green(), colour.blue()};
    for (std::size_t channel = 0; channel < 3; ++channel) {
        // JPEG is lossy: close to the drawn colour is all that can be asked.
        QVERIFY2(
            std::abs(image.pixels[at + channel] - drawn[channel]) <= 24,
            qPrintable(
                QStringLiteral("channel %1 is %2").arg(channel).arg(image.pixels[at + channel])));
    }
}

void TestJpegDecoder::damagedDataGivesAnError_data() {
    const Bytes logo = logoBytes();
    QTest::addColumn<Bytes>("data");
    QTest::addColumn<QString>("error");  // the start of the message; any message when empty
    QTest::newRow("nothing") << Bytes{} << "";
    QTest::newRow("not a JPEG") << Bytes{'P', 'K', 'M', 0, 0xC1, 0x06} << "Not a JPEG file";
    QTest::newRow("start marker only") << Bytes{0xFF, 0xD8} << "";
    QTest::newRow("headers only") << firstBytes(logo, 300) << "";
    QTest::newRow("cut off in the picture data")
        << firstBytes(logo, logo.size() * 7 / 10) << "Premature end of JPEG file";
    QTest::newRow("too large to hold")
        << withSize(logo, 5000, 5000) << "Picture too large: 5000x5000";
}

void TestJpegDecoder::damagedDataGivesAnError() {
    QFETCH(Bytes, data);
    QFETCH(QString, error);
    const JpegDecoding decoded = DecodeJpeg(data);
    QVERIFY(!decoded.image);
    QVERIFY(!decoded.error.empty());
    QVERIFY2(QString::fromStdString(decoded.error).startsWith(error), decoded.error.c_str());
}

int RunJpegDecoderTests(int argc, char** argv) {
    TestJpegDecoder test;
    return QTest::qExec(&test, argc, argv);
}

#include "JpegDecoderTest.moc"
