// The scan benchmark behind `make bench`: in-memory kernels of the signature search, then
// `pkm2tac --list` against a plain read loop (`dd`) with the same buffer size on large files in
// the page cache, then the scan against the original step-by-step algorithm, last `pkm2tac
// --unique` over a folder of 10,000 tactic files and 1,000 matches, and over five seasons of
// saves (2,000 matches in season folders) against a plain loop reading the same files.
//
// Usage: velloquin_bench [--pkm2tac PATH] [--work-dir DIR] [--runs N] [--mib N]
//                        [--skip-kernels] [--only-collection] [Google Benchmark flags]
// Exits 0 when every target is met, 1 when one is missed, 2 on an error.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CollectionBench.h"
#include "Contents.h"
#include "KernelBench.h"
#include "MatchScanner.h"
#include "ReferenceScan.h"
#include "RunProgram.h"
#include "testing/SignatureSearchPaths.h"
#include "velloquin/MatchScan.h"

using namespace velloquin;

namespace {

constexpr double kRatioTarget = 1.25;
constexpr double kPeakRssLimitMiB = 16;
constexpr std::uint64_t kStepByStepFileSize = std::uint64_t{4} << 20;

struct Options {
    std::string pkm2tac = PKM2TAC_PATH;
    std::string workDir = "bench-files";
    int runs = 7;
    std::uint64_t fileSize = std::uint64_t{1} << 30;
    bool kernels = true;
    bool onlyCollection = false;  // the collection benchmark alone
};

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                throw std::runtime_error(arg + " needs a value");
            }
            return argv[++i];
        };
        if (arg == "--pkm2tac") {
            options.pkm2tac = value();
        } else if (arg == "--work-dir") {
            options.workDir = value();
        } else if (arg == "--runs") {
            options.runs = std::max(1, std::stoi(value()));
        } else if (arg == "--mib") {
            options.fileSize = std::stoull(value()) << 20;
        } else if (arg == "--skip-kernels") {
            options.kernels = false;
        } else if (arg == "--only-collection") {
            options.onlyCollection = true;
        } else {
            throw std::runtime_error("unknown option " + arg);
        }
    }
    return options;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string oneMinute;
    in >> oneMinute;
    return oneMinute.empty() ? "?" : oneMinute;
}

// A generated file, removed when the benchmark is done with it, also after an error.
class ScratchFile {
public:
    ScratchFile(std::string path, Content content, std::uint64_t size) : m_path(std::move(path)) {
        WriteContentFile(m_path, content, size);
        ReadWholeFile(m_path);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile() { ::unlink(m_path.c_str()); }
    [[nodiscard]] const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

struct FileRow {
    Content content;
    double scanSeconds;
    double readSeconds;
    double peakRssMiB;
    [[nodiscard]] double ratio() const { return scanSeconds / readSeconds; }
    [[nodiscard]] bool meetsTargets() const {
        return ratio() <= kRatioTarget && peakRssMiB < kPeakRssLimitMiB;
    }
};

ProgramResult listTactics(const Options& options, const std::string& path) {
    ProgramResult run = RunProgram(options.pkm2tac, {"--list", path});
    if (run.status != 0 || run.out != path + ": no tactic found\n") {
        throw std::runtime_error("pkm2tac --list " + path + " gave exit status " +
                                 std::to_string(run.status) + " and output: " + run.out);
    }
    return run;
}

// dd's operand for a block of kScanBufferSize bytes, as in "bs=256K".
std::string blockSizeOperand() {
    static_assert(kScanBufferSize % 1024 == 0);
    return "bs=" + std::to_string(kScanBufferSize / 1024) + "K";
}

ProgramResult readLoop(const std::string& path) {
    ProgramResult run = RunProgram("dd", {"if=" + path, "of=/dev/null", blockSizeOperand()});
    if (run.status != 0) {
        throw std::runtime_error("dd failed on " + path);
    }
    return run;
}

// Alternates the two, swapping which goes first every round, so that a change in the
// machine's load falls on both alike.
FileRow measureFile(const Options& options, Content content) {
    const ScratchFile file(options.workDir + "/scan-bench.pkm", content, options.fileSize);
    std::vector<double> scans;
    std::vector<double> reads;
    long peakRssKiB = 0;
    for (int round = 0; round < options.runs; ++round) {
        const auto scan = [&] {
            const ProgramResult run = listTactics(options, file.path());
            scans.push_back(run.seconds);
            peakRssKiB = std::max(peakRssKiB, run.peakRssKiB);
        };
        const auto read = [&] { reads.push_back(readLoop(file.path()).seconds); };
        if (round % 2 == 0) {
            scan();
            read();
        } else {
            read();
            scan();
        }
    }
    return {content, median(scans), median(reads), static_cast<double>(peakRssKiB) / 1024};
}

bool printFileTable(const Options& options) {
    std::printf(
        "\n%llu MiB files in the page cache, %zu KiB buffer, search path %s, "
        "median of %d runs each, load average %s before",
        static_cast<unsigned long long>(options.fileSize >> 20), kScanBufferSize / 1024,
        std::string(SignatureSearchPathName(ActiveSignatureSearchPath())).c_str(), options.runs,
        loadAverage().c_str());
    std::fflush(stdout);
    std::vector<FileRow> rows;
    for (const Content content : kContents) {
        rows.push_back(measureFile(options, content));
    }
    std::printf(", %s after\n\n", loadAverage().c_str());
    std::printf("| content              | pkm2tac --list | dd %-8s | ratio | peak RSS |\n",
                blockSizeOperand().c_str());
    std::printf("|----------------------|---------------:|------------:|------:|---------:|\n");
    bool met = true;
    for (const FileRow& row : rows) {
        std::printf("| %-20s | %12.3f s | %9.3f s | %5.2f | %4.1f MiB |\n",
                    std::string(ContentName(row.content)).c_str(), row.scanSeconds, row.readSeconds,
                    row.ratio(), row.peakRssMiB);
        met = met && row.meetsTargets();
    }
    std::printf("\nTargets: ratio at most %.2f, peak RSS under %.0f MiB: %s\n", kRatioTarget,
                kPeakRssLimitMiB, met ? "met" : "MISSED");
    return met;
}

template <typename Scan>
double secondsOf(Scan scan) {
    const auto start = std::chrono::steady_clock::now();
    scan();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both in this process, so that starting a program does not hide the scan's own time.
void printStepByStepComparison(const Options& options) {
    const ScratchFile file(options.workDir + "/step-by-step.pkm", Content::RandomWithoutZeros,
                           kStepByStepFileSize);
    const auto ourScan = [&] {
        FindTactics(file.path(), [](const FoundTactic&) {
            throw std::runtime_error("a signature where none was planted");
        });
    };
    std::vector<double> ours;
    for (int run = 0; run < 21; ++run) {
        ours.push_back(secondsOf(ourScan));
    }
    ReferenceResult reference;
    const double stepByStep = secondsOf([&] { reference = ReferenceScanOfFile(file.path()); });
    if (!reference.captures.empty() || reference.streamReadError) {
        throw std::runtime_error(
            "the step-by-step scan did not end as a match without signature does");
    }
    std::printf(
        "\nStep-by-step scan (3-byte read, 2-byte step back, position and size per "
        "offset) of a %llu MiB file without signature: %.2f s; ours: %.2f ms; "
        "%.0f times faster\n",
        static_cast<unsigned long long>(kStepByStepFileSize >> 20), stepByStep, median(ours) * 1000,
        stepByStep / median(ours));
}

}  // namespace

int main(int argc, char** argv) {
    try {
        benchmark::Initialize(&argc, argv);
        const Options options = parseOptions(argc, argv);
        if (options.kernels && !options.onlyCollection) {
            RegisterKernelBenchmarks();
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
        }
        std::filesystem::create_directories(options.workDir);
        const bool met = options.onlyCollection || printFileTable(options);
        if (!options.onlyCollection) {
            printStepByStepComparison(options);
        }
        PrintCollectionBenchmark(options.pkm2tac, options.workDir, std::min(options.runs, 5));
        PrintSeasonsBenchmark(options.pkm2tac, options.workDir, std::min(options.runs, 5));
        std::error_code ignored;
        std::filesystem::remove(options.workDir, ignored);  // only if nothing else is in it
        return met ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velloquin_bench: %s\n", error.what());
        return 2;
    }
}
