/*
 * Answers modal dialogs from a timer, which still fires while a dialog's own event loop holds up
 * the calling code, and builds match bytes for tests.
 */
#include "TestHelpers.h"

#include <QAbstractButton>
#include <QApplication>

ModalWatcher::ModalWatcher(std::function<void(QWidget*)> answer) : m_answer(std::move(answer)) {
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before answering, so one watcher answers one dialog, even if the answer runs
            // an event loop.
            m_timer.stop();
            m_answer(modal);
        }
    });
    m_timer.start();
}

ErrorBoxWatcher::ErrorBoxWatcher()
    : m_watcher([this](QWidget* modal) {
          auto* box = qobject_cast<QMessageBox*>(modal);
          if (box == nullptr) {
              modal->close();
              return;
          }
          // Copied before the click, which closes the box.
          m_shown = ShownError{box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                               box->parentWidget()};
          if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
              ok->click();
          } else {
              box->close();
          }
      }) {}

// Offsets 100 and 1000 in 2000 bytes put the signature at 100 to 102 with 0x10 up to 982, then at
// 1000 with 0x20 up to 1882. A block is cut at size.
Bytes MatchWith(std::size_t size, std::initializer_list<std::size_t> signatureOffsets) {
    Bytes bytes(size, 0x55);
    std::uint8_t fill = 0;
    for (const std::size_t offset : signatureOffsets) {
        fill = static_cast<std::uint8_t>(fill + 0x10);
        const std::uint8_t signature[] = {0x00, 0xC1, 0x06};
        for (std::size_t i = 0; i < 883 && offset + i < size; ++i) {
            bytes[offset + i] = i < 3 ? signature[i] : fill;
        }
    }
    return bytes;
}

QString SampleMatchPath() {
    return QStringLiteral(VELLOQUIN_SAMPLE_MATCH);
}
