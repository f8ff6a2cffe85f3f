/*
 * Builds the CSV record of a run in memory and writes it out in one go. Each add appends a
 * finished line to m_lines; text puts the byte order mark and column names in front, and save
 * hands those bytes to the atomic writer. Tactics must be added in run order, since a dry run's
 * copy looks up the file planned for its original by match and slot.
 */
#include "RunReport.h"

#include <cstdint>
#include <span>
#include <string_view>

#include "AtomicFile.h"
#include "Fingerprint.h"

namespace velloquin {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kColumns = "match,tactic,offset,fingerprint,outcome,file,cause";

// RFC 4180: a field holding a comma, a quote or a line break is quoted, its quotes doubled.
std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string field = "\"";
    for (const char c : text) {
        // With the outer quotes, 5" disc becomes "5"" disc".
        field += c;
        if (c == '"') {
            field += '"';
        }
    }
    return field + "\"";
}

std::string_view outcomeWords(const TacticResult& result) {
    switch (result.outcome) {
        case TacticOutcome::Listed:
            return result.wouldBeWritten ? "would be written" : "listed";
        case TacticOutcome::Written:
            return "written";
        case TacticOutcome::AlreadyInFolder:
            return "already in the folder";
        case TacticOutcome::RepeatedInRun:
            return "repeated in this run";
        case TacticOutcome::Failed:
            return "failed";
    }
    return {};
}

}  // namespace

void RunReport::add(const std::string& match, const TacticResult& result,
                    const std::string& cause) {
    std::string file;
    if (result.written) {
        file = result.written->path;
    } else if (result.wouldBeWritten) {
        file = result.wouldBeWritten->path;
        // Keyed the way sameAs names an original, so a later copy of this slot can show the same
        // path.
        m_plannedFiles[{match, result.tactic.slot}] = file;
    } else if (result.failure) {
        file = result.failure->file;
    } else if (result.sameAs && !result.sameAs->file.empty()) {
        file = result.sameAs->file;
    } else if (result.sameAs) {
        // A dry run's copy of a tactic it would write: the file that tactic would go to.
        const auto planned = m_plannedFiles.find({result.sameAs->match, result.sameAs->slot});
        // A copy added before its original finds no plan and leaves the field empty.
        file = planned == m_plannedFiles.end() ? std::string() : planned->second;
    }
    const std::string fields[] = {
        csvField(match),
        std::to_string(result.tactic.slot),
        std::to_string(result.tactic.offset),
        FingerprintText(FingerprintOf(result.tactic.block)),
        std::string(outcomeWords(result)),
        csvField(file),
        csvField(cause),
    };
    for (const std::string& field : fields) {
        m_lines += field;
        m_lines += ',';
    }
    // The loop leaves a comma after the last field too; it turns into the CR of the line end, so
    // an empty cause still keeps its column.
    m_lines.back() = '\r';
    m_lines += '\n';
}

std::string RunReport::text() const {
    std::string text(kByteOrderMark);
    text += kColumns;
    text += kLineEnd;
    return text + m_lines;
}

void RunReport::save(const std::string& path, bool replace) const {
    // Held in a local because the span below only views the bytes.
    const std::string bytes = text();
    WriteFileAtomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
        replace ? ExistingFile::Replace : ExistingFile::Keep);
}

}  // namespace velloquin
