#pragma once

// The application object: its name "Velloquin" is the program's taskbar text and the caption of
// its error boxes, and its icon (MAINICON) is used by every window without one of its own.

#include <QApplication>

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
};
