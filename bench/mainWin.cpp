// The collection benchmark on Windows (`make bench-windows` runs it under Wine): the same
// generated collections as on Linux, pkm2tac.exe timed against a plain FindFirstFileW and
// ReadFile loop over the same files. Google Benchmark's kernels and the dd comparison stay on
// Linux, which alone builds them.
//
// Usage: velloquin_bench.exe [--pkm2tac PATH] [--work-dir DIR] [--runs N]
// Exits 0 when every run ended as it must, 2 on an error.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "CollectionBench.h"
#include "TempDir.h"

namespace {

struct Options {
    std::string pkm2tac;
    std::string workDir = "bench-files";
    int runs = 5;
};

// pkm2tac.exe of the same build, found from this program's own place: Wine has no use for the
// build machine's absolute path.
std::string BuiltPkm2tac() {
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return velloquin::Utf8FromPath(
        (std::filesystem::path(self).parent_path() / PKM2TAC_FROM_BENCH).lexically_normal());
}

Options parseOptions(int argc, char** argv) {
    Options options;
    options.pkm2tac = BuiltPkm2tac();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            throw std::runtime_error("unknown option or a value missing: " + arg);
        }
        const std::string value = argv[++i];
        if (arg == "--pkm2tac") {
            options.pkm2tac = value;
        } else if (arg == "--work-dir") {
            options.workDir = value;
        } else if (arg == "--runs") {
            options.runs = std::max(1, std::stoi(value));
        } else {
            throw std::runtime_error("unknown option " + arg);
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parseOptions(argc, argv);
        std::filesystem::create_directories(options.workDir);
        velloquin::PrintCollectionBenchmark(options.pkm2tac, options.workDir, options.runs);
        velloquin::PrintSeasonsBenchmark(options.pkm2tac, options.workDir, options.runs);
        std::error_code ignored;
        std::filesystem::remove(options.workDir, ignored);  // only if nothing else is in it
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velloquin_bench: %s\n", error.what());
        return 2;
    }
}
