#pragma once

#include <string>

namespace velloquin {

// `pkm2tac --unique` over a collection: a folder of 10,000 tactic files and 1,000 matches,
// generated in workDir and removed afterwards. Prints a table; throws when a run does not
// end as it must.
void PrintCollectionBenchmark(const std::string& pkm2tac, const std::string& workDir, int runs);

// `pkm2tac --unique -d tactics saves` once over five seasons of a player's saves (2,000 matches
// in season and competition folders, the same match names every season) into a folder of
// 10,000 tactic files, beside a plain loop that lists and reads the same files. Generated in
// workDir and removed afterwards; prints a table; throws when a run does not end as it must.
void PrintSeasonsBenchmark(const std::string& pkm2tac, const std::string& workDir, int runs);

}  // namespace velloquin
