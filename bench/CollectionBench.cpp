#include "CollectionBench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "MatchBuilder.h"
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

// The collection: tactics/ with kExistingFiles tactic files of tactics 0 to kExistingFiles - 1,
// and kMatches matches whose tactic 1 is one of those (already present) and whose tactic 2 is
// one of kNewTactics new ones. Returns the matches' paths.
std::vector<std::string> MakeCollection(const fs::path& root) {
    fs::create_directories(root / "tactics");
    fs::create_directories(root / "saves");
    for (int i = 0; i < kExistingFiles; ++i) {
        const std::string name = "Tactic " + std::to_string(i);
        WriteBytes(
            (root / "tactics" / (name + ".tac")).string(),
            TacticFileImage(EncodeTacticName(name), NumberedBlock(static_cast<std::uint32_t>(i))));
    }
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

ProgramResult RunChecked(const std::string& pkm2tac, const std::vector<std::string>& args,
                         const std::string& summary) {
    ProgramResult run = RunProgram(pkm2tac, args);
    const std::string last = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
    if (run.status != 0 || last != summary) {
        throw std::runtime_error("pkm2tac " + args.front() + " ... gave exit status " +
                                 std::to_string(run.status) + " and: " + run.err);
    }
    return run;
}

// The folder's files read one after another in this process, as a plain loop would: what
// reading each file once costs without pkm2tac.
double SecondsToReadEachFile(const fs::path& folder) {
    const auto start = std::chrono::steady_clock::now();
    std::size_t bytes = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        bytes += ReadBytes(entry.path().string()).size();
    }
    if (bytes == 0) {
        throw std::runtime_error("the tactic files hold nothing");
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Summary(int written, int present) {
    return "pkm2tac: " + std::to_string(kMatches) + " matches read, " +
           std::to_string(2 * kMatches) + " tactics found, " + std::to_string(written) +
           " written, " + std::to_string(present) + " already present, 0 failed.\n";
}

}  // namespace

void PrintCollectionBenchmark(const std::string& pkm2tac, const std::string& workDir, int runs) {
    const fs::path root = fs::path(workDir) / "collection";
    fs::remove_all(root);
    const std::vector<std::string> matches = MakeCollection(root);
    const std::string tactics = (root / "tactics").string();
    const auto withMatches = [&](std::vector<std::string> args) {
        args.insert(args.end(), matches.begin(), matches.end());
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
    const int present = 2 * kMatches - kNewTactics;
    for (int round = 0; round < runs; ++round) {
        record(plainList,
               RunChecked(pkm2tac, withMatches({"--list", "-d", tactics}), Summary(0, 0)));
        record(uniqueList, RunChecked(pkm2tac, withMatches({"--list", "--unique", "-d", tactics}),
                                      Summary(0, present)));
        record(uniqueWrite, RunChecked(pkm2tac, withMatches({"--unique", "-d", tactics}),
                                       Summary(kNewTactics, present)));
        for (int i = 0; i < kNewTactics; ++i) {
            fs::remove(root / "tactics" / ("Match " + std::to_string(i) + "-2.tac"));
        }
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

}  // namespace velloquin
