#pragma once

// Memory running out, in the test program: while a NewFails lives, operator new throws
// std::bad_alloc for any request of its size or more (tests/NewFails.cpp replaces the program's
// operator new).

#include <cstddef>

namespace velloquin {

class NewFails {
public:
    explicit NewFails(std::size_t fromBytes);
    NewFails(const NewFails&) = delete;
    NewFails& operator=(const NewFails&) = delete;
    ~NewFails();
};

}  // namespace velloquin
