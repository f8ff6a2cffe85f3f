/*
 * Polls with a timer, which keeps firing inside a modal window's own event loop, so a window can
 * be answered while the command that opened it is still blocked.
 */
#include "TestHelpers.h"

#include <QAbstractButton>
#include <QApplication>

ModalWatcher::ModalWatcher(std::function<void(QWidget*)> answer) : m_answer(std::move(answer)) {
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped first, so an answer that runs an event loop is not called again; each
            // watcher answers one window.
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
              // This uses up the watcher: shown() stays empty even if an error box follows.
              modal->close();
              return;
          }
          m_shown = ShownError{box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                               box->parentWidget()};
          if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
              ok->click();
          } else {
              box->close();
          }
      }) {}

QString SampleMatchPath() {
    return QStringLiteral(VELLOQUIN_SAMPLE_MATCH);
}
