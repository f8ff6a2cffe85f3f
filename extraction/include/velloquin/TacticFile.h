#pragma once

// The tactic file writer: turns a tactic block into a tactic file (*.tac) under a name the
// user chooses.
//
// File layout (little-endian): 02 01 "cat." 0F 00 00 0F, the name length L (32 bits), the name
// as L 16-bit units, 00 00, 12 (32 bits), the fixed person name "Quorvanteles" as 12 16-bit
// units, six zero bytes, the 882-byte block: 932 + 2L bytes in all.
//
// Failures throw ExtractionError with the user's message. A failed save leaves no file behind
// and an existing file as it was, except where the file is written over in place (a folder that
// forbids new files; on Windows also a file another program holds open with write sharing).
// docs/reliability.md gives the whole promise.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "velloquin/ErrorText.h"
#include "velloquin/ExistingFile.h"
#include "velloquin/MatchScan.h"

namespace velloquin {

inline constexpr std::size_t kMaxTacticNameLength = 127;

struct TacticDestination {
    std::string path;        // the file to write
    std::string tacticName;  // the name stored inside it, as UTF-8
};

// Adds ".tac" unless the path already holds it anywhere (ASCII letters compared without case,
// folders included), and takes the tactic name from the last path component without its last
// four characters. Components are separated by '/' here, by '\' and drive colons on Windows.
// The dots and spaces that end the last component are dropped first on every system, as Windows
// drops them from the name it stores.
TacticDestination DestinationFromChosenName(std::string_view chosen);

// Why Windows cannot open a file of the path's last component, on any system: a device's name
// (CON, NUL, COM1... with any extension) or a character Windows allows in no file name; nothing
// where it can. SaveTactic refuses such a name with "Invalid filename" followed by "; " and this.
std::optional<std::string> WhyWindowsRefusesTheFileName(std::string_view path);

// One 8-bit code per character of a UTF-8 name: the character's code in the system's ANSI
// code page (Windows-1252 off Windows), or '?' for a character that page has no single byte
// for and for each byte that is not valid UTF-8.
std::vector<std::uint8_t> EncodeTacticName(std::string_view name);

// The name as the file stores it, back in UTF-8: what the game will show ("Ataque-??" for
// "Ataque-日本").
std::string StoredTacticName(std::string_view name);

// The sizes of a tactic file: the fixed parts, and the whole file with the longest name.
inline constexpr std::size_t kTacticFileFixedSize = 932;

// The lengths a tactic file read back may give its names: the tactic name's is the writer's
// limit; a person name other programs write (the game itself among them) is held to the same.
inline constexpr std::size_t kMaxPersonNameLength = 127;
// The sizes of a tactic file read back: both names empty, and both as long as they may be.
inline constexpr std::size_t kShortestTacticFile = 908;
inline constexpr std::size_t kLongestTacticFileRead =
    kShortestTacticFile + 2 * kMaxTacticNameLength + 2 * kMaxPersonNameLength;

// The block of a file laid out as a tactic file, whoever wrote it: the fixed header, a tactic
// name of at most 127 16-bit characters, two zero bytes, a person name of at most 127 16-bit
// characters, six zero bytes, then the block, 908 + 2 × (both lengths) bytes in all. The names'
// characters are taken as stored, whatever they are. Nothing for any other content.
std::optional<TacticBlock> BlockOfTacticFile(std::span<const std::uint8_t> file);

// The complete bytes of a tactic file. Throws when the name has more than 127 characters.
std::vector<std::uint8_t> TacticFileImage(std::span<const std::uint8_t> nameCodes,
                                          const TacticBlock& block);

// Shows the save dialog (or whatever stands in for it): the chosen file name, or nothing when
// the user cancelled.
using ChooseDestination = std::function<std::optional<std::string>()>;

// Writes block as a tactic file at the destination that chooseDestination yields. The block is
// taken by value, so the file holds the slot as it was when the save began. Returns where the
// file went, or nothing when the user cancelled. judged: what the caller judged the file it
// replaces to hold (see JudgedContent).
std::optional<TacticDestination> SaveTactic(TacticBlock block,
                                            const ChooseDestination& chooseDestination,
                                            ExistingFile existing = ExistingFile::Replace,
                                            const JudgedContent* judged = nullptr);

}  // namespace velloquin
