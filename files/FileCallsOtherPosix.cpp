#include "FileCalls.h"

namespace velloquin::FileCalls {

// A POSIX system other than Linux: the table as it starts, with the plain answers beyond POSIX.
Table& Calls() {
    static Table table;
    return table;
}

}  // namespace velloquin::FileCalls
