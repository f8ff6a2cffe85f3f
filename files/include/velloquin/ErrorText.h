#pragma once

// The messages the extraction core fails with, and the one rule every front end applies
// before showing one.

#include <stdexcept>
#include <string>
#include <string_view>

namespace velloquin {

// A failure of a scan or a save. what() is the message for the user, without the full stop
// that WithFullStop adds when it is shown.
class ExtractionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Stream read error" where the system reported a failed read of a match: the system's error in
// plain words is kept beside the message, so that pkm2tac and a collection's summary can say
// what happened while the desktop's error box shows the message alone.
class StreamReadError : public ExtractionError {
public:
    explicit StreamReadError(int systemError);
    [[nodiscard]] const std::string& cause() const { return m_cause; }

private:
    std::string m_cause;
};

// Appends a full stop unless the message is empty or already ends in a character whose code
// is not above that of the full stop: "Disk full" gets one, "Stream read error." or a message
// ending in a space, comma or closing parenthesis does not.
std::string WithFullStop(std::string_view message);

// The messages of a scan and of memory running out, each written here once.
inline constexpr std::string_view kOutOfMemory = "Out of memory";
inline constexpr std::string_view kStreamReadError = "Stream read error";
inline constexpr std::string_view kCannotOpenFile = "Cannot open file";

// "Cannot open file <path>".
std::string CannotOpenFileMessage(std::string_view path);

// What a file name with a character Windows refuses is told, on every system.
inline constexpr std::string_view kWindowsNameCharactersRule =
    "Windows allows none of \\ / : * ? \" < > | and no control character (such as a tab) in a file "
    "name";

// The text for a file error code of the tactic file writer: the known codes have their own
// wording, any other reads "I/O error <code>".
std::string IoErrorMessage(int code);

// The message for an error the system reports (errno on POSIX systems, GetLastError() on
// Windows): the writer's wording where the error is one of its own (a full disk is "Disk full"
// on every system), otherwise "I/O error <code>" followed by "; " and what happened in a few
// plain words.
std::string SystemErrorMessage(int code);

// What an error the system reports means, in a few plain words for after a semicolon ("the disk
// reported a failure"); the program's own words for every error, never the system's.
std::string SystemErrorCause(int error);

}  // namespace velloquin
