#pragma once

// The record of a collection run (pkm2tac --report FILE): one line per tactic found, as CSV a
// spreadsheet opens and a script reads. UTF-8 with a byte order mark (without it Excel reads
// the file in the ANSI code page and garbles accented names), RFC 4180 quoting, lines ended by
// CR LF, a first line naming the columns:
//
//   match,tactic,offset,fingerprint,outcome,file,cause
//
// outcome is one of "written", "already in the folder", "repeated in this run", "failed",
// "would be written" (a dry run's new tactic, with unique) and "listed" (a dry run's, without);
// file is the file written, the one that holds the tactic already, the one a dry run would
// write, or the one a failure is about; cause is a failure's message.

#include <map>
#include <string>
#include <utility>

#include "Collection.h"

namespace velloquin {

class RunReport {
public:
    // Adds the line of a tactic of match; cause is the failure's message as the run shows it.
    void add(const std::string& match, const TacticResult& result, const std::string& cause = {});

    // The whole file.
    [[nodiscard]] std::string text() const;

    // Writes the file through the atomic save: whole or not at all. An existing file is
    // replaced only when replace is given. Throws the save's errors (DestinationExistsError
    // where the file exists).
    void save(const std::string& path, bool replace) const;

private:
    std::string m_lines;
    // The file a dry run would write for tactic slot of match, for the lines of its copies.
    std::map<std::pair<std::string, int>, std::string> m_plannedFiles;
};

}  // namespace velloquin
