#include "ProgressLine.h"

#include <algorithm>
#include <ostream>
#include <utility>

#include "velloquin/Utf8.h"

namespace velloquin {

namespace {

constexpr std::chrono::seconds kQuietTime{1};
constexpr std::chrono::milliseconds kRedrawEvery{100};

// Columns a UTF-8 text takes, counting each character beyond ASCII as two: a wide character
// then never makes the line longer than counted.
std::size_t columnsOf(std::string_view text) {
    std::size_t columns = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        columns += byte < 0x80 ? 1U : IsUtf8Continuation(c) ? 0U : 2U;
    }
    return columns;
}

// The end of text that fits in `columns`, whole characters only.
std::string_view lastColumns(std::string_view text, std::size_t columns) {
    std::size_t start = text.size();
    std::size_t used = 0;
    while (start > 0) {
        std::size_t lead = start - 1;
        while (lead > 0 && IsUtf8Continuation(text[lead])) {
            --lead;
        }
        const std::size_t width = columnsOf(text.substr(lead, start - lead));
        if (used + width > columns) {
            break;
        }
        used += width;
        start = lead;
    }
    return text.substr(start);
}

// The start of text that fits in `columns`, whole characters only.
std::string_view firstColumns(std::string_view text, std::size_t columns) {
    std::size_t end = 0;
    std::size_t used = 0;
    while (end < text.size()) {
        const std::size_t next = end + Utf8SequenceLength(text, end);
        const std::size_t width = columnsOf(text.substr(end, next - end));
        if (used + width > columns) {
            break;
        }
        used += width;
        end = next;
    }
    return text.substr(0, end);
}

constexpr std::string_view kCut = "...";

// The match in `room` columns: the file name whole and the folder shortened in its middle, so
// that both the season and the match stay in sight; where even that does not fit, the end of
// the name.
std::string fitted(std::string_view match, std::size_t room) {
    if (columnsOf(match) <= room) {
        return std::string(match);
    }
    const std::size_t nameStart = match.find_last_of("/\\") + 1;
    const std::string_view name = match.substr(nameStart);
    const std::size_t nameColumns = columnsOf(name) + kCut.size();
    constexpr std::size_t kLeastOfTheFolder = 2;
    if (nameStart == 0 || nameColumns + kLeastOfTheFolder > room) {
        return std::string(kCut) + std::string(lastColumns(match, room - kCut.size()));
    }
    const std::string_view folder = match.substr(0, nameStart);
    const std::size_t folderRoom = room - nameColumns;
    return std::string(firstColumns(folder, folderRoom - folderRoom / 2)) + std::string(kCut) +
           std::string(lastColumns(folder, folderRoom / 2)) + std::string(name);
}

}  // namespace

ProgressLine::ProgressLine(std::ostream& terminal, std::ostream& out, int columns, Clock clock)
    : m_terminal(terminal),
      m_out(out),
      m_columns(columns > 0 ? static_cast<std::size_t>(columns) : 0),
      m_clock(std::move(clock)),
      m_start(m_clock()) {}

void ProgressLine::show(std::size_t done, std::size_t total, std::string_view shownMatch) {
    if (m_columns == 0) {
        return;
    }
    const auto now = m_clock();
    if (now - m_start < kQuietTime || (m_everDrawn && now - m_drawnAt < kRedrawEvery)) {
        return;
    }
    std::string text = "pkm2tac: " + std::to_string(done) + " of " + std::to_string(total) +
                       " matches done, reading ";
    // The last column stays free: a line that fills it would wrap on some terminals.
    const std::size_t room = m_columns - 1;
    if (columnsOf(text) + kCut.size() < room) {
        text += fitted(shownMatch, room - columnsOf(text));
    } else {
        text = std::to_string(done) + " of " + std::to_string(total);
        text.resize(std::min(text.size(), room));
    }
    m_drawnAt = now;
    m_everDrawn = true;
    draw(text);
}

void ProgressLine::clear() {
    if (m_drawnColumns != 0) {
        m_terminal << '\r' << std::string(m_drawnColumns, ' ') << '\r' << std::flush;
        m_drawnColumns = 0;
    }
}

void ProgressLine::draw(const std::string& text) {
    m_out.flush();
    const std::size_t columns = columnsOf(text);
    m_terminal << '\r' << text;
    if (m_drawnColumns > columns) {
        m_terminal << std::string(m_drawnColumns - columns, ' ');
    }
    m_terminal << std::flush;
    m_drawnColumns = std::max(columns, m_drawnColumns);
}

}  // namespace velloquin
