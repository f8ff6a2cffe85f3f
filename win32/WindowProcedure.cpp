#include "WindowProcedure.h"

void ShowLastResort(velloquin::WindowLogic& logic, const std::exception_ptr& failure) noexcept {
    try {
        logic.ShowFailure(failure);
    } catch (...) {
        // Literal texts: nothing that could fail again, such as a conversion, runs here.
        MessageBoxW(nullptr, L"Unexpected error.", L"Velloquin",
                    MB_OK | MB_ICONERROR | MB_TASKMODAL);
    }
}
