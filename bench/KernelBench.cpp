/*
 * Registers one Google Benchmark case for each pairing of a content and an available search path;
 * the timing itself happens later, when the library runs the cases.
 */
#include "KernelBench.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Contents.h"
#include "MatchScanner.h"
#include "testing/SignatureSearchPaths.h"
#include "velloquin/MatchScan.h"

namespace velloquin {

void RegisterKernelBenchmarks() {
    for (const Content content : kContents) {
        // Shared because the lambdas outlive this loop: each keeps the buffer alive, and all paths
        // of one content search the same bytes.
        auto bytes = std::make_shared<std::vector<std::uint8_t>>(kScanBufferSize);
        ContentStream(content).fill(*bytes);
        for (const SignatureSearchPath path : AvailableSignatureSearchPaths()) {
            const std::string name = "FindSignature/" + std::string(SignatureSearchPathName(path)) +
                                     "/" + std::string(ContentName(content));
            benchmark::RegisterBenchmark(name.c_str(), [path, bytes](benchmark::State& state) {
                for (auto _ : state) {
                    // Without this the compiler could drop a search whose result nobody uses.
                    benchmark::DoNotOptimize(FindSignatureWith(path, bytes->data(), bytes->size()));
                }
                state.SetBytesProcessed(state.iterations() *
                                        static_cast<std::int64_t>(bytes->size()));
            });
        }
    }
}

}  // namespace velloquin
