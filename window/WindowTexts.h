#pragma once

// The texts both desktop front ends show, kept once: the Qt and the Win32 windows read them from
// here (in UTF-8) rather than each writing its own copy. Status texts and error messages come
// from the window logic itself.

#include <string>
#include <string_view>

namespace velloquin {

// The application's title: the taskbar entry's text and the error box's caption.
inline constexpr std::string_view kApplicationTitle = "Velloquin";

// The main window.
inline constexpr std::string_view kMainWindowCaption = "Velloquin by Haldrune";
inline constexpr std::string_view kSaveButtonCaption = "Save as...";
inline constexpr std::string_view kSaveButtonTooltip = "Save";
// The group box of slot k: "Tactic #1", "Tactic #2".
inline std::string GroupCaption(int k) {
    return "Tactic #" + std::to_string(k);
}

// A collection.
inline constexpr std::string_view kFolderChooserTitle = "Choose the folder for the tactics";
inline constexpr std::string_view kCancelButtonCaption = "Cancel";

// The about box.
inline constexpr std::string_view kAboutBoxCaption = "About...";
inline constexpr std::string_view kProductName = "Velloquin";
inline constexpr std::string_view kCreditLine = "\u00A9 2026 Haldrune, made for FM'05";
inline constexpr std::string_view kMailtoLabel = "Mailto: ";
inline constexpr std::string_view kContactAddress = "hal@example.org";
inline constexpr std::string_view kIcqLabel = "#ICQ: ";
inline constexpr std::string_view kIcqNumber = "5310427";

}  // namespace velloquin
