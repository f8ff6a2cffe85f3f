#include "velloquin/TacticFile.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "AnsiCode.h"
#include "AtomicFile.h"
#include "IoErrorCodes.h"
#include "velloquin/Path.h"
#include "velloquin/Utf8.h"

namespace velloquin {

namespace {

// The fixed parts of a tactic file: its header, and the person name after the tactic's name.
constexpr std::array<std::uint8_t, 10> kHeader = {0x02, 0x01, 'c',  'a',  't',
                                                  '.',  0x0F, 0x00, 0x00, 0x0F};
constexpr std::string_view kPersonName = "Quorvanteles";

// Little-endian 32 bits at `at`.
std::uint32_t wordAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8U |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16U |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24U;
}

bool zerosAt(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count) {
    const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(at);
    return std::all_of(start, start + static_cast<std::ptrdiff_t>(count),
                       [](std::uint8_t byte) { return byte == 0; });
}

bool containsIgnoringAsciiCase(std::string_view text, std::string_view part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [](char a, char b) { return AsciiLower(a) == AsciiLower(b); }) != text.end();
}

// Byte offsets at which the characters of text start.
std::vector<std::size_t> characterStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size(); at += Utf8CharacterAt(text, at).size) {
        starts.push_back(at);
    }
    return starts;
}

void appendLittleEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

template <typename Codes>
void appendWide(std::vector<std::uint8_t>& out, const Codes& codes) {
    for (const auto code : codes) {
        out.push_back(static_cast<std::uint8_t>(code));
        out.push_back(0);
    }
}

// Code points of a single-byte page are all below U+10000.
void appendUtf8(std::string& out, char32_t character) {
    if (character < 0x80) {
        out += static_cast<char>(character);
    } else if (character < 0x800) {
        out += static_cast<char>(0xC0 | (character >> 6));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (character >> 12));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    }
}

// Windows drops the dots and spaces that end a file's name when it creates the file, so "x.tac.."
// is stored as "x.tac": the name rule is applied to the name stored. Dropped on every system,
// since tactic files are for the game on Windows, which could not open "x.tac." written as typed
// on Linux. A component of nothing but dots and spaces ("..", the folder above) stays as it is.
std::string withoutTrailingDotsAndSpaces(std::string_view chosen) {
    std::string path(chosen);
    const std::size_t start = FileNameStart(path);
    const std::size_t last = path.find_last_not_of(". ");
    if (last != std::string::npos && last >= start) {
        path.resize(last + 1);
    }
    return path;
}

// The last component of path as Windows reads it: behind the last backslash or slash and behind
// a drive's colon at the start ("C:Attack"), so that a colon anywhere else is in the name. On
// other systems, behind the last slash.
std::string_view windowsFileNameOf(std::string_view path) {
#ifdef _WIN32
    std::size_t start = path.find_last_of("\\/");
    start = start == std::string_view::npos ? 0 : start + 1;
    if (start == 0 && path.size() >= 2 && path[1] == ':') {
        start = 2;
    }
    return path.substr(start);
#else
    return path.substr(FileNameStart(path));
#endif
}

// CON, PRN, AUX, NUL, COM0-9, LPT0-9 (and COM and LPT with a superscript 1, 2 or 3), CONIN$ and
// CONOUT$, whatever follows their first dot, spaces before it ignored.
bool isReservedDeviceName(std::string_view name) {
    name = name.substr(0, name.find('.'));
    name = name.substr(0, name.find_last_not_of(' ') + 1);
    for (const std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (EqualsIgnoringAsciiCase(name, device)) {
            return true;
        }
    }
    if (name.size() < 4 || !(EqualsIgnoringAsciiCase(name.substr(0, 3), "COM") ||
                             EqualsIgnoringAsciiCase(name.substr(0, 3), "LPT"))) {
        return false;
    }
    const std::string_view number = name.substr(3);
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";  // ¹ ² ³
}

// The characters Windows allows in no file name: the control characters and these.
bool hasCharacterWindowsRefuses(std::string_view name) {
    constexpr std::string_view kRefused = "\\/:*?\"<>|";
    return std::any_of(name.begin(), name.end(), [&](char c) {
        return static_cast<unsigned char>(c) < 0x20 || kRefused.find(c) != std::string_view::npos;
    });
}

}  // namespace

std::optional<std::string> WhyWindowsRefusesTheFileName(std::string_view path) {
    const std::string_view name = windowsFileNameOf(path);
    if (isReservedDeviceName(name)) {
        return "Windows keeps that name for a device, with any extension; choose another";
    }
    if (hasCharacterWindowsRefuses(name)) {
        return std::string(kWindowsNameCharactersRule);
    }
    return std::nullopt;
}

TacticDestination DestinationFromChosenName(std::string_view chosen) {
    std::string path = withoutTrailingDotsAndSpaces(chosen);
    if (!containsIgnoringAsciiCase(path, kTacticExtension)) {
        path += kTacticExtension;
    }
    std::string name = path.substr(FileNameStart(path));
    const std::vector<std::size_t> starts = characterStarts(name);
    if (starts.size() >= kTacticExtension.size()) {
        name.resize(starts[starts.size() - kTacticExtension.size()]);
    }
    return {path, name};
}

std::vector<std::uint8_t> EncodeTacticName(std::string_view name) {
    std::vector<std::uint8_t> codes;
    for (std::size_t at = 0; at < name.size();) {
        const Utf8Character character = Utf8CharacterAt(name, at);
        codes.push_back(character.codePoint ? AnsiCode(*character.codePoint) : kUnmappableCode);
        at += character.size;
    }
    return codes;
}

std::string StoredTacticName(std::string_view name) {
    std::string stored;
    for (const std::uint8_t code : EncodeTacticName(name)) {
        appendUtf8(stored, CharacterOfAnsiCode(code));
    }
    return stored;
}

std::vector<std::uint8_t> TacticFileImage(std::span<const std::uint8_t> nameCodes,
                                          const TacticBlock& block) {
    if (nameCodes.size() > kMaxTacticNameLength) {
        throw ExtractionError("Tactic name is longer than 127 characters");
    }
    std::vector<std::uint8_t> image(kHeader.begin(), kHeader.end());
    image.reserve(kTacticFileFixedSize + 2 * nameCodes.size());
    appendLittleEndian32(image, static_cast<std::uint32_t>(nameCodes.size()));
    appendWide(image, nameCodes);
    image.insert(image.end(), {0x00, 0x00});
    appendLittleEndian32(image, static_cast<std::uint32_t>(kPersonName.size()));
    appendWide(image, kPersonName);
    image.insert(image.end(), 6, 0x00);
    image.insert(image.end(), block.begin(), block.end());
    return image;
}

std::optional<TacticBlock> BlockOfTacticFile(std::span<const std::uint8_t> file) {
    // Read from the front, each length checked against what is left, so that no length in the
    // file can send a read past its end.
    constexpr std::size_t kLengthSize = 4;
    if (file.size() < kShortestTacticFile || file.size() > kLongestTacticFileRead ||
        !std::equal(kHeader.begin(), kHeader.end(), file.begin())) {
        return std::nullopt;
    }
    const std::size_t nameLength = wordAt(file, kHeader.size());
    if (nameLength > kMaxTacticNameLength) {
        return std::nullopt;
    }
    const std::size_t afterName = kHeader.size() + kLengthSize + 2 * nameLength;
    if (file.size() < kShortestTacticFile + 2 * nameLength || !zerosAt(file, afterName, 2)) {
        return std::nullopt;
    }
    const std::size_t personLength = wordAt(file, afterName + 2);
    if (personLength > kMaxPersonNameLength ||
        file.size() != kShortestTacticFile + 2 * nameLength + 2 * personLength ||
        !zerosAt(file, afterName + 2 + kLengthSize + 2 * personLength, 6)) {
        return std::nullopt;
    }
    TacticBlock block{};
    std::copy(file.end() - static_cast<std::ptrdiff_t>(kTacticBlockSize), file.end(),
              block.begin());
    return block;
}

std::optional<TacticDestination> SaveTactic(TacticBlock block,
                                            const ChooseDestination& chooseDestination,
                                            ExistingFile existing, const JudgedContent* judged) {
    const std::optional<std::string> chosen = chooseDestination();
    if (!chosen) {
        return std::nullopt;
    }
    TacticDestination destination = DestinationFromChosenName(*chosen);
    // Tactic files are for a game on Windows, so a name Windows cannot open is refused on every
    // system. Written to, a device swallows the file (NUL) or waits for hardware (COM1).
    if (const std::optional<std::string> why = WhyWindowsRefusesTheFileName(destination.path)) {
        throw ExtractionError(IoErrorMessage(IoErrorCode::kInvalidFilename) + "; " + *why);
    }
    const std::vector<std::uint8_t> image =
        TacticFileImage(EncodeTacticName(destination.tacticName), block);
    WriteFileAtomically(destination.path, image, existing, judged);
    return destination;
}

}  // namespace velloquin
