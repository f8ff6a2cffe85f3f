#include "CommandLine.h"

namespace velloquin {

namespace {

bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

class Splitter {
public:
    explicit Splitter(std::wstring_view line) : m_line(line) {}

    std::vector<std::wstring> words() {
        skipProgramName();
        std::vector<std::wstring> words;
        while (true) {
            while (m_at < m_line.size() && isBlank(m_line[m_at])) {
                ++m_at;
            }
            if (m_at == m_line.size()) {
                return words;
            }
            words.push_back(nextWord());
        }
    }

private:
    // The program's name ends at the first blank outside quotes; backslashes are part of it.
    void skipProgramName() {
        bool quoted = false;
        for (; m_at < m_line.size() && (quoted || !isBlank(m_line[m_at])); ++m_at) {
            quoted = m_line[m_at] == L'"' ? !quoted : quoted;
        }
    }

    std::wstring nextWord() {
        std::wstring word;
        bool quoted = false;
        while (m_at < m_line.size() && (quoted || !isBlank(m_line[m_at]))) {
            const wchar_t c = m_line[m_at];
            if (c == L'\\') {
                appendBackslashes(word, quoted);
            } else if (c == L'"') {
                quoted = !quoted;
                ++m_at;
            } else {
                word += c;
                ++m_at;
            }
        }
        return word;
    }

    // The runtime's rule: 2n backslashes before a quote are n and the quote counts as one,
    // 2n + 1 are n and a literal quote, any others are themselves. The exception: a quote after
    // an odd run that ends a quoted word (a blank or the line's end follows) closes it, the
    // backslashes kept as typed.
    void appendBackslashes(std::wstring& word, bool& quoted) {
        std::size_t count = 0;
        for (; m_at < m_line.size() && m_line[m_at] == L'\\'; ++m_at) {
            ++count;
        }
        if (m_at == m_line.size() || m_line[m_at] != L'"') {
            word.append(count, L'\\');
            return;
        }
        if (count % 2 == 0) {
            word.append(count / 2, L'\\');
            return;  // the quote is read next
        }
        const bool endsTheWord = m_at + 1 == m_line.size() || isBlank(m_line[m_at + 1]);
        if (quoted && endsTheWord) {
            word.append(count, L'\\');
            quoted = false;
        } else {
            word.append(count / 2, L'\\');
            word += L'"';
        }
        ++m_at;
    }

    std::wstring_view m_line;
    std::size_t m_at = 0;
};

}  // namespace

std::vector<std::wstring> ArgumentsOfCommandLine(std::wstring_view commandLine) {
    return Splitter(commandLine).words();
}

}  // namespace velloquin
