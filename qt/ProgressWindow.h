#pragma once

// The progress window of a collection: a small modal window captioned "Velloquin" over the main
// window, with "K of N matches", the file name of the match being read and a Cancel button.
// The collection runs on a thread of its own; this window looks at its progress ten times a
// second on the window's thread, so the main window and this one go on painting whatever the
// work does. Cancel, Esc, Enter and the close box all ask the work to stop; the window closes
// once it has.

#include <QDialog>

class QLabel;
class QPushButton;

namespace velloquin {
class CollectionJob;
}

class ProgressWindow : public QDialog {
    Q_OBJECT

public:
    ProgressWindow(QWidget* parent, velloquin::CollectionJob& job);

    // Shows the window until the job has finished.
    void watch();

    void reject() override;

private:
    void update();

    velloquin::CollectionJob& m_job;
    QLabel* m_count;
    QLabel* m_match;
    QPushButton* m_cancel;
};
