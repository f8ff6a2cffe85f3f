#pragma once

// The progress display of a long run on a terminal: one line on standard error, "pkm2tac: K of
// N matches done, reading MATCH" (a MATCH too long for the line keeps its file name whole and
// loses the middle of its folder), redrawn in place with a carriage return and cleared at the
// end. It appears only once the run has taken longer than a second, so that short runs show
// nothing, and is redrawn at most ten times a second. It is cleared before each line the run
// prints, so that no line is written over it.

#include <chrono>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace velloquin {

class ProgressLine {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // terminal is standard error, columns its width, 0 when it is no terminal: then nothing is
    // ever drawn. out is flushed before each drawing, so that lines printed before it come
    // first. The run's time is counted from here.
    ProgressLine(std::ostream& terminal, std::ostream& out, int columns,
                 Clock clock = std::chrono::steady_clock::now);
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // done of total matches are done and shownMatch, the next, is being read. shownMatch must
    // hold no control characters.
    void show(std::size_t done, std::size_t total, std::string_view shownMatch);

    // Erases the line, when it is drawn.
    void clear();

private:
    void draw(const std::string& text);

    std::ostream& m_terminal;
    std::ostream& m_out;
    std::size_t m_columns;
    Clock m_clock;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_drawnAt;
    std::size_t m_drawnColumns = 0;  // of the line now on the terminal; 0 when none is
    bool m_everDrawn = false;
};

}  // namespace velloquin
