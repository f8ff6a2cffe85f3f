// Collectors that run at once into one folder, end to end through the built pkm2tac: each waits
// for the one writing there, so that every distinct tactic is written exactly once and nothing a
// run wrote is replaced by another.
//
// The rounds are few by default, to keep the suite quick; the full count runs by hand:
//   VELLOQUIN_COLLECTOR_ROUNDS=300 build/tests/pkm2tac_tests --gtest_filter='Pkm2tacCollectors.*'
// and under Wine with 40 (docs/building-and-testing.md).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "MatchBuilder.h"
#include "RunProgram.h"
#include "TempDir.h"
#include "velloquin/TacticFile.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace velloquin {

namespace {

#ifdef _WIN32
// pkm2tac.exe of the same build, found from this test program's own place: Wine has no use for
// the build machine's absolute path.
std::string Pkm2tacExecutable() {
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return Utf8FromPath(
        (std::filesystem::path(self).parent_path() / PKM2TAC_FROM_TESTS).lexically_normal());
}
#else
std::string Pkm2tacExecutable() {
    return PKM2TAC_PATH;
}
#endif

int Rounds() {
    const char* rounds = std::getenv("VELLOQUIN_COLLECTOR_ROUNDS");
    return rounds != nullptr ? std::atoi(rounds) : 3;
}

TEST(Pkm2tacCollectors, RunsAtOnceIntoOneFolderWriteEachDistinctTacticOnce) {
    // Five distinct tactics, most of them in two matches; a-1.tac, a name the runs choose, holds
    // no tactic file and is replaced where tactic 1 of a.pkm is the first copy met.
    const std::map<std::string, std::vector<std::uint8_t>> matches = {
        {"a.pkm", {1, 2}}, {"b.pkm", {2, 3}}, {"c.pkm", {3, 1}}, {"d.pkm", {4, 5}}};
    const std::vector<std::uint8_t> junk(300, 0x7E);
    const std::string waiting =
        "pkm2tac: destination out: another run is writing into this folder; waiting for it to "
        "end.\n";
    for (const int collectors : {2, 4}) {
        for (int round = 0; round < Rounds(); ++round) {
            SCOPED_TRACE(std::to_string(collectors) + " collectors, round " +
                         std::to_string(round));
            const TempDir dir;
            std::vector<std::string> args = {"--unique", "-f", "-q", "-d", "out"};
            const std::ptrdiff_t kOptions = 5;
            for (const auto& [name, fills] : matches) {
                WriteBytes(dir / name,
                           MatchOf(BlocksInARow({BlockOf(fills[0]), BlockOf(fills[1])})));
                args.push_back(name);
            }
            std::filesystem::create_directory(dir.path() / "out");
            WriteBytes(dir / "out/a-1.tac", junk);
            std::vector<std::future<ProgramResult>> runs;
            // Each run reads the matches in another order, so that they meet one tactic under
            // different names.
            for (int run = 0; run < collectors; ++run) {
                std::rotate(args.begin() + kOptions, args.begin() + kOptions + run, args.end());
                runs.push_back(std::async(std::launch::async, [&dir, args] {
                    return RunProgram(Pkm2tacExecutable(), args, dir.path());
                }));
            }
            for (std::future<ProgramResult>& run : runs) {
                const ProgramResult result = run.get();
                EXPECT_EQ(result.status, 0) << result.err;
                EXPECT_TRUE(result.err.empty() || result.err == waiting) << result.err;
            }
            std::map<std::uint8_t, int> written;
            for (const std::string& name : FilesUnder(dir.path() / "out")) {
                const auto bytes = ContentOf(dir / ("out/" + name));
                if (name == "a-1.tac" && bytes == junk) {
                    continue;  // the run that came first met tactic 1 elsewhere
                }
                const auto block = bytes ? BlockOfTacticFile(*bytes) : std::nullopt;
                ASSERT_TRUE(block) << name << " holds no tactic file";
                ++written[(*block)[2]];  // behind C1 06, the fill
            }
            EXPECT_EQ(written,
                      (std::map<std::uint8_t, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));
            if (HasFailure()) {
                return;
            }
        }
    }
}

}  // namespace

}  // namespace velloquin
