#pragma once

// What every window procedure of the program ends in, so that no exception leaves one: the
// window logic shows its commands' own failures, and anything else a handler lets through is
// shown here the same way.

#include <windows.h>

#include <exception>

#include "WindowLogic.h"

// Shows a failure that reached a window procedure in the error box. Should showing it fail as
// well (no memory left for its text), a fixed box says so.
void ShowLastResort(velloquin::WindowLogic& logic, const std::exception_ptr& failure) noexcept;

// Runs one message's handling; what it throws is shown by ShowLastResort and the message is
// answered with 0.
template <typename Handle>
LRESULT HandleMessageSafely(velloquin::WindowLogic& logic, const Handle& handle) noexcept {
    try {
        return handle();
    } catch (...) {
        ShowLastResort(logic, std::current_exception());
    }
    return 0;
}
