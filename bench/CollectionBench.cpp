#include "CollectionBench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "MatchBuilder.h"
#include "PlainRead.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "velloquin/TacticFile.h"

namespace velloquin {

namespace {

namespace fs = std::filesystem;

constexpr int kExistingFiles = 10'000;
constexpr int kMatches = 1'000;
// Tactic 2 of the matches: kNewTactics distinct ones, each in two matches.
constexpr int kNewTactics = kMatches / 2;

// A distinct block for each number: C1 06, then the number in four bytes, then its low byte.
TacticBlock NumberedBlock(std::uint32_t number) {
    TacticBlock block = BlockOf(static_cast<std::uint8_t>(number));
    for (std::size_t i = 0; i < 4; ++i) {
        block[2 + i] = static_cast<std::uint8_t>(number >> (8 * i));
    }
    return block;
}

// kExistingFiles tactic files as the writer writes them, of tactics 0 to kExistingFiles - 1.
void MakeTacticFolder(const fs::path& folder) {
    fs::create_directories(folder);
    for (int i = 0; i < kExistingFiles; ++i) {
        const std::string name = "Tactic " + std::to_string(i);
        WriteBytes(
            (folder / (name + ".tac")).string(),
            TacticFileImage(EncodeTacticName(name), NumberedBlock(static_cast<std::uint32_t>(i))));
    }
}

// The collection: tactics/ with kExistingFiles tactic files of tactics 0 to kExistingFiles - 1,
// and kMatches matches whose tactic 1 is one of those (already present) and whose tactic 2 is
// one of kNewTactics new ones. Returns the matches' paths.
std::vector<std::string> MakeCollection(const fs::path& root) {
    MakeTacticFolder(root / "tactics");
    fs::create_directories(root / "saves");
    std::vector<std::string> matches;
    for (int i = 0; i < kMatches; ++i) {
        const auto present = static_cast<std::uint32_t>(i * (kExistingFiles / kMatches));
        const auto fresh = static_cast<std::uint32_t>(kExistingFiles + i % kNewTactics);
        matches.push_back((root / "saves" / ("Match " + std::to_string(i) + ".pkm")).string());
        WriteBytes(matches.back(),
                   MatchOf(BlocksInARow({NumberedBlock(present), NumberedBlock(fresh)}, 2000)));
    }
    return matches;
}

struct Row {
    const char* what;
    std::vector<double> seconds;
    long peakRssKiB = 0;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs pkm2tac in cwd (the current folder when empty); throws unless it succeeds with summary
// as the last line of its standard error.
ProgramResult RunChecked(const std::string& pkm2tac, const std::vector<std::string>& args,
                         const std::string& summary, const fs::path& cwd = {}) {
    ProgramResult run = RunProgram(pkm2tac, args, cwd);
    const std::string last = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
    if (run.status != 0 || last != summary) {
        throw std::runtime_error("pkm2tac " + args.front() + " ... gave exit status " +
                                 std::to_string(run.status) + " and: " + run.err);
    }
    return run;
}

// The folder's files read once through the system's plainest calls, in this process: what
// reading the same bytes costs without pkm2tac.
double SecondsToReadEachFile(const fs::path& folder) {
    const auto start = std::chrono::steady_clock::now();
    if (ReadEveryFileUnder(folder.string()).bytes == 0) {
        throw std::runtime_error("the files hold nothing");
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The summary line of a run over matches of two tactics each, with what became of the tactics:
// none for a listing without --unique.
std::string Summary(int matches, const std::string& tactics = {}) {
    return "pkm2tac: " + std::to_string(matches) + " matches: " + std::to_string(matches) +
           " with tactics, 0 without, 0 unreadable; " + std::to_string(2 * matches) +
           " tactics found" + (tactics.empty() ? "" : ": " + tactics) + ".\n";
}

std::string Copies(int inFolder, int repeated) {
    return std::to_string(inFolder) + " already in the folder, " + std::to_string(repeated) +
           " repeated in this run";
}

std::string Listed(int fresh, int inFolder, int repeated) {
    return std::to_string(fresh) + " new, " + Copies(inFolder, repeated);
}

std::string Written(int written, int inFolder, int repeated) {
    return std::to_string(written) + " written, " + Copies(inFolder, repeated) + ", 0 failed";
}

// A player's saves over several seasons: the same competitions every season, and in each the
// same match names, so that the names the program chooses clash across seasons and
// competitions (the two cups both have a "Round 1").
constexpr int kSeasons = 5;
constexpr int kMatchesPerCompetition = 100;
struct Competition {
    const char* folder;
    const char* matchName;
};
constexpr Competition kCompetitions[] = {
    {"FA Cup", "Round"},
    {"League Cup", "Round"},
    {"Premier League", "Week"},
    {"Friendlies", "Friendly"},
};
constexpr int kMatchesPerSeason =
    static_cast<int>(std::size(kCompetitions)) * kMatchesPerCompetition;
constexpr int kSeasonMatches = kSeasons * kMatchesPerSeason;
// Tactic 2 of a match is new to the folder, and the same in two seasons running (2005-06 and
// 2006-07, then 2007-08 and 2008-09, ...): the second of them is a repeat in the run.
constexpr int kSeasonsSharingTactics = 2;
constexpr int kSeasonNewTactics =
    (kSeasons + kSeasonsSharingTactics - 1) / kSeasonsSharingTactics * kMatchesPerSeason;

std::string SeasonName(int season) {
    const int start = 2005 + season;
    const int end = (start + 1) % 100;
    return std::to_string(start) + "-" + (end < 10 ? "0" : "") + std::to_string(end);
}

// saves/SEASON/COMPETITION/NAME N.pkm for every match. Tactic 1 of each is one of the folder's
// tactics, spread over all of them.
void MakeSeasons(const fs::path& saves) {
    int match = 0;
    for (int season = 0; season < kSeasons; ++season) {
        int inSeason = 0;
        for (const Competition& competition : kCompetitions) {
            const fs::path folder = saves / SeasonName(season) / competition.folder;
            fs::create_directories(folder);
            for (int number = 1; number <= kMatchesPerCompetition; ++number, ++inSeason, ++match) {
                const auto present =
                    static_cast<std::uint32_t>(match * (kExistingFiles / kSeasonMatches));
                const auto fresh = static_cast<std::uint32_t>(
                    kExistingFiles + season / kSeasonsSharingTactics * kMatchesPerSeason +
                    inSeason);
                const std::string name =
                    std::string(competition.matchName) + " " + std::to_string(number) + ".pkm";
                WriteBytes(
                    (folder / name).string(),
                    MatchOf(BlocksInARow({NumberedBlock(present), NumberedBlock(fresh)}, 2000)));
            }
        }
    }
}

std::set<fs::path> FilesIn(const fs::path& folder) {
    std::set<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        files.insert(entry.path());
    }
    return files;
}

// The destination as it was before a run: the files it wrote removed.
void RemoveAllBut(const fs::path& folder, const std::set<fs::path>& kept) {
    std::vector<fs::path> written;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (!kept.contains(entry.path())) {
            written.push_back(entry.path());
        }
    }
    for (const fs::path& file : written) {
        fs::remove(file);
    }
}

}  // namespace

void PrintCollectionBenchmark(const std::string& pkm2tac, const std::string& workDir, int runs) {
    const fs::path root = fs::path(workDir) / "collection";
    fs::remove_all(root);
    const std::vector<std::string> matches = MakeCollection(root);
    const std::string tactics = (root / "tactics").string();
    const std::set<fs::path> existing = FilesIn(root / "tactics");
    // The matches by their folder: a Windows command line cannot hold a thousand names.
    const auto withMatches = [&](std::vector<std::string> args) {
        args.push_back((root / "saves").string());
        return args;
    };
    Row plainList{"--list, 1,000 matches (no folder read)", {}};
    Row uniqueList{"--list --unique, 10,000 files + 1,000 matches", {}};
    Row uniqueWrite{"--unique, 10,000 files + 1,000 matches, 500 written", {}};
    Row folderOnly{"--list --unique, 10,000 files + 1 match", {}};
    Row plainRead{"a plain loop reading the 10,000 files (no program start)", {}};
    const auto record = [](Row& row, const ProgramResult& run) {
        row.seconds.push_back(run.seconds);
        row.peakRssKiB = std::max(row.peakRssKiB, run.peakRssKiB);
    };
    // Tactic 1 of every match is in the folder; each new tactic 2 is in two matches.
    const int repeated = kMatches - kNewTactics;
    for (int round = 0; round < runs; ++round) {
        record(plainList,
               RunChecked(pkm2tac, withMatches({"--list", "-d", tactics}), Summary(kMatches)));
        record(uniqueList, RunChecked(pkm2tac, withMatches({"--list", "--unique", "-d", tactics}),
                                      Summary(kMatches, Listed(kNewTactics, kMatches, repeated))));
        record(uniqueWrite,
               RunChecked(pkm2tac, withMatches({"--unique", "-d", tactics}),
                          Summary(kMatches, Written(kNewTactics, kMatches, repeated))));
        RemoveAllBut(root / "tactics", existing);
        ProgramResult run = RunProgram(pkm2tac, {"--list", "--unique", "-d", tactics, matches[0]});
        if (run.status != 0 || run.out.find(", same as ") == std::string::npos) {
            throw std::runtime_error("pkm2tac --list --unique on one match gave: " + run.out);
        }
        record(folderOnly, run);
        plainRead.seconds.push_back(SecondsToReadEachFile(root / "tactics"));
    }
    std::printf(
        "\npkm2tac over a collection (%d tactic files in the folder, %d matches of 2 "
        "tactics, %d of them new), median of %d runs\n\n",
        kExistingFiles, kMatches, kNewTactics, runs);
    std::printf("| run | time | peak RSS |\n|---|---:|---:|\n");
    for (const Row* row : {&plainList, &uniqueList, &uniqueWrite, &folderOnly}) {
        std::printf("| %s | %.3f s | %.1f MiB |\n", row->what, Median(row->seconds),
                    static_cast<double>(row->peakRssKiB) / 1024);
    }
    std::printf("| %s | %.3f s | |\n", plainRead.what, Median(plainRead.seconds));
    fs::remove_all(root);
}

void PrintSeasonsBenchmark(const std::string& pkm2tac, const std::string& workDir, int runs) {
    const fs::path root = fs::path(workDir) / "seasons";
    fs::remove_all(root);
    const fs::path tactics = root / "tactics";
    const fs::path saves = root / "saves";
    MakeTacticFolder(tactics);
    MakeSeasons(saves);
    const std::set<fs::path> before = FilesIn(tactics);
    // Run from the work folder, with the relative names a player types.
    const std::vector<std::string> collect = {"--unique", "-d", "tactics", "saves"};
    const std::string summary =
        Summary(kSeasonMatches,
                Written(kSeasonNewTactics, kSeasonMatches, kSeasonMatches - kSeasonNewTactics));
    // The destination's share of it: the folder read for one match, whose tactics are there.
    const std::string oneMatch =
        (fs::path("saves") / SeasonName(0) / "FA Cup" / "Round 1.pkm").string();
    const std::vector<std::string> readDestination = {"--list", "--unique", "-d", "tactics",
                                                      oneMatch};
    Row collectRun{"pkm2tac --unique -d tactics saves", {}};
    Row plainRead{"a plain loop listing and reading the same files (no program start)", {}};
    Row destinationRun{"pkm2tac --list --unique -d tactics, one match: the folder read", {}};
    Row destinationRead{"a plain loop listing and reading the folder alone", {}};
    const auto record = [](Row& row, const ProgramResult& run) {
        row.seconds.push_back(run.seconds);
        row.peakRssKiB = std::max(row.peakRssKiB, run.peakRssKiB);
    };
    const auto timed = [](Row& row, const fs::path& folder) {
        const auto start = std::chrono::steady_clock::now();
        const PlainReadTotals totals = ReadEveryFileUnder(folder.string());
        row.seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        return totals;
    };
    PlainReadTotals read;
    for (int round = 0; round < runs; ++round) {
        record(collectRun, RunChecked(pkm2tac, collect, summary, root));
        RemoveAllBut(tactics, before);
        const ProgramResult destination = RunProgram(pkm2tac, readDestination, root);
        if (destination.status != 0 || destination.out.find(", same as ") == std::string::npos) {
            throw std::runtime_error("pkm2tac --list --unique on one match gave: " +
                                     destination.out);
        }
        record(destinationRun, destination);
        const PlainReadTotals matches = timed(plainRead, saves);
        const PlainReadTotals folder = timed(destinationRead, tactics);
        plainRead.seconds.back() += destinationRead.seconds.back();
        read = {matches.files + folder.files, matches.bytes + folder.bytes};
    }
    std::printf(
        "\npkm2tac collecting %d seasons (%d matches of 2 tactics in season folders, %d "
        "tactics new) into a folder of %d tactic files; %zu files, %.1f MiB read; median of %d "
        "runs\n\n",
        kSeasons, kSeasonMatches, kSeasonNewTactics, kExistingFiles, read.files,
        static_cast<double>(read.bytes) / (1 << 20), runs);
    std::printf("| run | time | peak RSS | against the plain loop |\n|---|---:|---:|---:|\n");
    const auto print = [](const Row& run, const Row& baseline) {
        std::printf("| %s | %.3f s | %.1f MiB | %.2f |\n", run.what, Median(run.seconds),
                    static_cast<double>(run.peakRssKiB) / 1024,
                    Median(run.seconds) / Median(baseline.seconds));
        std::printf("| %s | %.3f s | | |\n", baseline.what, Median(baseline.seconds));
    };
    print(collectRun, plainRead);
    print(destinationRun, destinationRead);
    fs::remove_all(root);
}

}  // namespace velloquin
