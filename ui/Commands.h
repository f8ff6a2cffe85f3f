#pragma once

// Every command of the program runs through RunCommand: a failure ends the command and shows
// the error box, so no exception ever leaves a handler into Qt's event loop. This is the one
// place where failures are caught.

#include <QObject>
#include <QWidget>
#include <functional>
#include <string_view>

// Runs command; an exception it throws is shown in the error box owned by owner.
void RunCommand(QWidget* owner, const std::function<void()>& command);

// The error box: critical icon, the application's name as caption, an OK button and the message
// with the full-stop rule applied. Modal; returns when the user closes it.
void ShowErrorBox(QWidget* owner, std::string_view message);

// Connects signal of sender to the handler of receiver, run through RunCommand with the error
// box owned by owner.
template <typename Sender, typename Signal, typename Receiver>
void ConnectCommand(Sender* sender, Signal signal, Receiver* receiver, void (Receiver::*handler)(),
                    QWidget* owner) {
    QObject::connect(sender, signal, receiver, [receiver, handler, owner] {
        RunCommand(owner, [receiver, handler] { (receiver->*handler)(); });
    });
}
