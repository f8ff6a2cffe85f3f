#pragma once

#include <string>

namespace velloquin {

// `pkm2tac --unique` over a collection: a folder of 10,000 tactic files and 1,000 matches,
// generated in workDir and removed afterwards. Prints a table; throws when a run does not
// end as it must.
void PrintCollectionBenchmark(const std::string& pkm2tac, const std::string& workDir, int runs);

}  // namespace velloquin
