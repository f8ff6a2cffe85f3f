/*
 * Puts functions of its own in front of the rows of a table of system calls, and uses them to stop
 * a child process at a chosen call. The old rows are copied aside; a replacement tells g_before
 * its row's name, then calls the copied row. RunStoppedAtCall does this in a child, where the hook
 * counts calls down and writes names to a pipe that the parent splits into lines.
 */
#include "StagedCalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>

#include "Unprivileged.h"

namespace velloquin {

namespace {

FileCalls::Table g_rowsAsTheyWere;
BeforeCall g_before = nullptr;

// The name of row Row, for g_before.
template <auto Row>
const char* g_rowName = "";

// The row Row of the table passed through g_before: a plain function for each row, to put in the
// table in its place. The C library declares most of its functions noexcept.
template <auto Row, typename Result, typename... Arguments>
auto passing(Result (* /*row*/)(Arguments...)) -> Result (*)(Arguments...) {
    // Only a lambda without captures turns into a plain function pointer, so the row is a template
    // argument and the rest is read from globals.
    return [](Arguments... arguments) -> Result {
        g_before(g_rowName<Row>);
        return (g_rowsAsTheyWere.*Row)(arguments...);
    };
}

// Since C++17 noexcept is part of a function's type, so these rows need their own overload. A
// g_before that throws ends the process here.
template <auto Row, typename Result, typename... Arguments>
auto passing(Result (* /*row*/)(Arguments...) noexcept) -> Result (*)(Arguments...) noexcept {
    return [](Arguments... arguments) noexcept -> Result {
        g_before(g_rowName<Row>);
        return (g_rowsAsTheyWere.*Row)(arguments...);
    };
}

template <auto Row>
void passThrough(FileCalls::Table& table, const char* name) {
    g_rowName<Row> = name;
    // The old row is passed for its type alone; the call goes through g_rowsAsTheyWere.
    table.*Row = passing<Row>(table.*Row);
}

// open and openat take the new file's mode as a variadic argument, which only a call that
// creates a file passes.
mode_t modeOf(int flags, va_list arguments) {
    // O_TMPFILE includes the O_DIRECTORY bit, so all its bits are compared: a plain O_DIRECTORY
    // open passes no mode, and reading one would be undefined.
    const bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    return creates ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

int openPassing(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    g_before("open");
    return g_rowsAsTheyWere.open(path, flags, mode);
}

int openatPassing(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    g_before("openat");
    return g_rowsAsTheyWere.openat(folder, path, flags, mode);
}

}  // namespace

#define VELLOQUIN_PASS_THROUGH(row) passThrough<&FileCalls::Table::row>(table, #row)

void EachCallPassesThrough(FileCalls::Table& table, BeforeCall before) {
    // Copied before the rows change. A table that already passes through must be restored first,
    // or the copy would hold the replacements and they would call themselves without end.
    g_rowsAsTheyWere = table;
    g_before = before;
    table.open = openPassing;
    table.openat = openatPassing;
    VELLOQUIN_PASS_THROUGH(close);
    VELLOQUIN_PASS_THROUGH(read);
    VELLOQUIN_PASS_THROUGH(write);
    VELLOQUIN_PASS_THROUGH(fsync);
    VELLOQUIN_PASS_THROUGH(ftruncate);
    VELLOQUIN_PASS_THROUGH(stat);
    VELLOQUIN_PASS_THROUGH(lstat);
    VELLOQUIN_PASS_THROUGH(fstat);
    VELLOQUIN_PASS_THROUGH(fstatat);
    VELLOQUIN_PASS_THROUGH(fstatvfs);
    VELLOQUIN_PASS_THROUGH(faccessat);
    VELLOQUIN_PASS_THROUGH(readlinkat);
    VELLOQUIN_PASS_THROUGH(renameat);
    VELLOQUIN_PASS_THROUGH(linkat);
    VELLOQUIN_PASS_THROUGH(unlinkat);
    VELLOQUIN_PASS_THROUGH(fchmod);
    VELLOQUIN_PASS_THROUGH(fchown);
    VELLOQUIN_PASS_THROUGH(opendir);
    VELLOQUIN_PASS_THROUGH(readdir);
    VELLOQUIN_PASS_THROUGH(dirfd);
    VELLOQUIN_PASS_THROUGH(closedir);
    VELLOQUIN_PASS_THROUGH(geteuid);
    VELLOQUIN_PASS_THROUGH(umask);
    VELLOQUIN_PASS_THROUGH(getrlimit);
    VELLOQUIN_PASS_THROUGH(pthread_sigmask);
    VELLOQUIN_PASS_THROUGH(openUnnamed);
    VELLOQUIN_PASS_THROUGH(nameUnnamed);
    VELLOQUIN_PASS_THROUGH(renameWithoutReplacing);
    VELLOQUIN_PASS_THROUGH(exchange);
    VELLOQUIN_PASS_THROUGH(folderKeepsItsNames);
    VELLOQUIN_PASS_THROUGH(reserveSpace);
    VELLOQUIN_PASS_THROUGH(listAttributes);
    VELLOQUIN_PASS_THROUGH(getAttribute);
    VELLOQUIN_PASS_THROUGH(setAttribute);
    VELLOQUIN_PASS_THROUGH(removeAttribute);
}

#undef VELLOQUIN_PASS_THROUGH

namespace {

// In the child of RunStoppedAtCall.
std::size_t g_callsLeft = 0;  // before the call to stop at; 0 when none is
int g_names = -1;             // where the rows' names go, a line each
AtTheCall g_at;

// Uses the system's write directly, since the table's row would lead back into the hook.
void tell(const char* row) {
    const std::string line = std::string(row) + "\n";
    (void)::write(g_names, line.data(), line.size());
}

// From 3, two calls lower the count to 1 in silence; the third makes it 0, names its row and ends
// or signals the child before that row runs. If the child outlives the signal, the count stays 0
// and later rows are named too.
void stopAtTheCall(const char* row) {
    if (g_callsLeft == 0) {
        tell(row);
        return;
    }
    if (--g_callsLeft == 0) {
        tell(row);
        if (g_at.signal == 0) {
            std::_Exit(kEndedAtTheCall);
        }
        ::kill(::getpid(), g_at.signal);
    }
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

}  // namespace

// The stage runs before the hook goes in, so its rows are the ones called after counting. If body
// makes fewer than stopAt calls, no rows come back and the status is body's own.
StoppedRun RunStoppedAtCall(const std::function<void(FileCalls::Table&)>& stage,
                            const std::function<int()>& body, std::size_t stopAt, AtTheCall at) {
    const UnprivilegedRun run = AsUnprivilegedWriting([&](int out) {
        g_names = out;
        g_callsLeft = stopAt;
        g_at = at;
        stage(FileCalls::Calls());
        EachCallPassesThrough(FileCalls::Calls(), stopAtTheCall);
        return body();
    });
    return {run.status, linesOf(run.written)};
}

}  // namespace velloquin
