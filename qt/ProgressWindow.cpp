/*
 * Shows a running collection's progress in a modal dialog and closes it when the job is done. A
 * timer on the dialog's thread polls the job through update(), which fills the labels or, once the
 * job has finished, accepts the dialog. Cancelling goes through reject(), which only asks the job
 * to stop, so the closing still comes from update().
 */
#include "ProgressWindow.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "CollectionJob.h"
#include "Fonts.h"
#include "QtPath.h"
#include "QtText.h"
#include "WindowTexts.h"

namespace {

constexpr int kLookEveryMilliseconds = 100;
constexpr int kWidth = 320;

}  // namespace

ProgressWindow::ProgressWindow(QWidget* parent, velloquin::CollectionJob& job)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_job(job),
      m_count(new QLabel(this)),
      m_match(new QLabel(this)),
      m_cancel(new QPushButton(QtText(velloquin::kCancelButtonCaption), this)) {
    setWindowTitle(QCoreApplication::applicationName());
    setFont(PixelFont(FontFace::MsSansSerif, 11));
    setModal(true);
    // A long name must not widen the window: it is cut at its end instead.
    m_match->setMinimumWidth(kWidth);
    m_match->setMaximumWidth(kWidth);
    m_match->setTextFormat(Qt::PlainText);
    m_count->setTextFormat(Qt::PlainText);
    m_cancel->setDefault(true);
    m_cancel->setAutoDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_count);
    layout->addWidget(m_match);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    // The window keeps to the layout's size hint, following it when the texts change, and the user
    // cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_cancel, &QPushButton::clicked, this, &ProgressWindow::reject);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &ProgressWindow::update);
    timer->start(kLookEveryMilliseconds);
    update();
}

void ProgressWindow::watch() {
    // A job already finished needs no window; one that finishes after this check is caught by a
    // timer tick inside exec().
    if (!m_job.finished()) {
        exec();
    }
}

// The work stops before its next file; the window stays until it has.
void ProgressWindow::reject() {
    // QDialog::reject is not called, as it would end exec() while the job may still be running.
    m_job.cancel();
    m_cancel->setEnabled(false);
}

void ProgressWindow::update() {
    if (m_job.finished()) {
        accept();
        return;
    }
    const velloquin::CollectionProgress progress = m_job.progress();
    m_count->setText(QtText(velloquin::MatchesDoneText(progress)));
    const QString name = QStringFromCorePath(progress.current);
    m_match->setText(m_match->fontMetrics().elidedText(name, Qt::ElideMiddle, kWidth));
}
