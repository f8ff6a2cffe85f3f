#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "MatchBuilder.h"
#include "MatchScanner.h"
#include "MemorySource.h"
#include "ReferenceScan.h"
#include "TempDir.h"
#include "testing/SignatureSearchPaths.h"
#include "velloquin/ErrorText.h"
#include "velloquin/MatchScan.h"

namespace velloquin {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kFiller = 0x55;

// Blocks made with this step are recognisable byte by byte: one captured a byte off shows.
constexpr std::uint8_t kPatternStep = 7;

TacticBlock PatternedBlock(std::uint8_t seed) {
    return BlockOf(seed, kPatternStep);
}

// A match of the given size: filler bytes with a signature and its block planted at each of
// the given offsets (cut off where the file ends), the blocks patterned from seed 1 on.
Bytes PatternedMatch(std::size_t size, const std::vector<std::size_t>& signatureOffsets) {
    MatchLayout layout{size, {}, kFiller};
    std::uint8_t seed = 1;
    for (const std::size_t offset : signatureOffsets) {
        layout.blocks.push_back({offset, PatternedBlock(seed++)});
    }
    return MatchOf(layout);
}

struct ScanOutcome {
    std::vector<ReferenceCapture> captures;
    std::vector<int> slots;
    std::string error;
};

// What a scan reported, through FindTactics on a file or ScanBytes on bytes in memory.
template <typename Scan>
ScanOutcome outcomeOf(const Scan& scan) {
    ScanOutcome outcome;
    try {
        scan([&](const FoundTactic& found) {
            outcome.captures.push_back({found.offset, found.block});
            outcome.slots.push_back(found.slot);
        });
    } catch (const ExtractionError& error) {
        outcome.error = error.what();
    }
    return outcome;
}

ScanOutcome RunFindTactics(const std::string& path) {
    return outcomeOf([&](const auto& onFound) { FindTactics(path, onFound); });
}

ScanOutcome RunScanBytes(const Bytes& bytes, std::size_t bufferSize,
                         std::uint64_t leadingZeros = 0) {
    return outcomeOf([&](const auto& onFound) {
        MemorySource source(bytes, leadingZeros);
        ScanBytes(source, bufferSize, onFound);
    });
}

void ExpectSame(const ScanOutcome& actual, const ReferenceResult& expected) {
    EXPECT_EQ(actual.error, expected.streamReadError ? "Stream read error" : "");
    ASSERT_EQ(actual.captures.size(), expected.captures.size());
    for (std::size_t i = 0; i < expected.captures.size(); ++i) {
        EXPECT_EQ(actual.captures[i].offset, expected.captures[i].offset) << "capture " << i;
        EXPECT_TRUE(actual.captures[i].block == expected.captures[i].block) << "capture " << i;
        EXPECT_EQ(actual.slots[i], static_cast<int>(i) + 1);
    }
}

void ExpectSameAsReference(const TempDir& dir, const Bytes& bytes) {
    const std::string path = dir / "match.pkm";
    WriteBytes(path, bytes);
    ExpectSame(RunFindTactics(path), ReferenceScan(bytes));
}

struct MatchCase {
    const char* why;
    Bytes bytes;
};

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The scan's cases, run once through each search path this processor offers, forced in turn.
class FindTacticsOnEachPath : public ::testing::TestWithParam<SignatureSearchPath> {
protected:
    void SetUp() override { ForceSignatureSearchPath(GetParam()); }
    void TearDown() override { ForceSignatureSearchPath(m_default); }

private:
    SignatureSearchPath m_default = ActiveSignatureSearchPath();
};

INSTANTIATE_TEST_SUITE_P(Paths, FindTacticsOnEachPath,
                         ::testing::ValuesIn(AvailableSignatureSearchPaths()),
                         [](const auto& tested) {
                             return std::string(SignatureSearchPathName(tested.param));
                         });

// The cases that matter, for a scan that holds B bytes at a time.
std::vector<MatchCase> edgeCases(std::size_t B) {
    const Bytes signature(TacticSignature.begin(), TacticSignature.end());
    std::vector<MatchCase> cases = {
        {"empty file", {}},
        {"one byte", {0x00}},
        {"two bytes", {0x00, 0xC1}},
        {"exactly a signature: its only window is examined, no block follows", signature},
        {"three other bytes", {0x00, 0xC1, 0x07}},
        {"signature then one byte: window 0 examined, block short", Concat(signature, {0x01})},
        {"signature at 0 with exactly its block", PatternedMatch(883, {0})},
        {"block one byte short", PatternedMatch(882, {0})},
        {"signature in the last three bytes is never examined",
         Concat(Bytes(1000, kFiller), signature)},
        {"signature in the last four bytes is examined, block short",
         Concat(Concat(Bytes(1000, kFiller), signature), {0x01})},
        {"second signature inside the first block (882 after)", PatternedMatch(3000, {10, 892})},
        {"second signature just after the first block (883 after)",
         PatternedMatch(3000, {10, 893})},
        {"a third signature is never looked for, even cut short",
         PatternedMatch(2000, {0, 883, 1766})},
        {"second block cut short: error after the first capture", PatternedMatch(1500, {0, 1000})},
        {"second signature right behind the block, file then ends",
         Concat(PatternedMatch(883, {0}), signature)},
    };
    if (B < 2 * kTacticBlockSize) {
        return cases;  // a block straddles fills in nearly every case above already
    }
    cases.insert(
        cases.end(),
        {
            {"block straddling the first buffer fill", PatternedMatch(B + 2000, {B - 400})},
            {"block straddling, next signature right behind it",
             PatternedMatch(B + 3000, {B - 400, B + 483})},
            {"block ends exactly at the buffer end", PatternedMatch(B + 100, {B - 883})},
            {"block cut short by the end, across a fill", PatternedMatch(B + 100, {B - 300})},
            {"signatures straddling a later fill",
             PatternedMatch(3 * B + 2000, {2 * B - 4, 2 * B + 1000})},
        });
    return cases;
}

TEST_P(FindTacticsOnEachPath, AgreesWithTheReferenceOnTheEdgeCases) {
    const std::vector<MatchCase> cases = edgeCases(kScanBufferSize);
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ExpectSameAsReference(dir, c.bytes);
    }
}

TEST_P(FindTacticsOnEachPath, AgreesWithTheReferenceWhereverASignatureMeetsABufferFill) {
    // The first fill ends at kScanBufferSize; later ones three bytes short of each multiple,
    // because the unexamined tail is carried over. Try every nearby position for both.
    TempDir dir;
    for (const std::size_t boundary : {kScanBufferSize, 2 * kScanBufferSize - 3}) {
        for (std::size_t offset = boundary - 6; offset <= boundary + 2; ++offset) {
            SCOPED_TRACE("signature at " + std::to_string(offset));
            ExpectSameAsReference(dir, PatternedMatch(boundary + 2000, {offset}));
            ExpectSameAsReference(dir, PatternedMatch(offset + 4, {offset}));
        }
    }
}

TEST_P(FindTacticsOnEachPath, AgreesWithTheReferenceOnRandomMatches) {
    std::mt19937 random(20261215);
    // Bytes mostly drawn from the signature's own, so partial matches abound.
    const std::uint8_t alphabet[] = {0x00, 0xC1, 0x06, 0x00, 0xC1, 0x42};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
    std::uniform_int_distribution<std::size_t> size(0, 3 * kScanBufferSize);
    TempDir dir;
    for (std::size_t round = 0; round < 60; ++round) {
        Bytes bytes(round < 20 ? round : size(random));
        for (auto& byte : bytes) {
            byte = alphabet[pick(random)];
        }
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(bytes.size()) +
                     " bytes");
        ExpectSameAsReference(dir, bytes);
    }
}

// Small buffers make the scan refill every few bytes, so every way a window, a signature or a
// block can meet a refill is reached with small matches.
TEST_P(FindTacticsOnEachPath, AgreesWithTheReferenceWithBuffersOfAnySize) {
    std::mt19937 random(20261216);
    const std::uint8_t alphabet[] = {0x00, 0xC1, 0x06, 0x00, 0xC1, 0x42};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
    for (const std::size_t B :
         {kMinScanBufferSize, std::size_t{5}, std::size_t{6}, std::size_t{7}, std::size_t{64},
          kTacticBlockSize, kTacticBlockSize + 1, kTacticBlockSize + 2, std::size_t{2000}}) {
        SCOPED_TRACE("buffer of " + std::to_string(B) + " bytes");
        for (const MatchCase& c : edgeCases(B)) {
            SCOPED_TRACE(c.why);
            ExpectSame(RunScanBytes(c.bytes, B), ReferenceScan(c.bytes));
        }
        for (std::size_t offset = 0; offset <= 3 * B + 4; ++offset) {
            const Bytes bytes = PatternedMatch(offset + 2 * kTacticBlockSize, {offset});
            ExpectSame(RunScanBytes(bytes, B), ReferenceScan(bytes));
        }
        std::uniform_int_distribution<std::size_t> size(0, 3 * B + 2 * kTacticBlockSize);
        for (int round = 0; round < 40; ++round) {
            Bytes bytes(size(random));
            for (auto& byte : bytes) {
                byte = alphabet[pick(random)];
            }
            ExpectSame(RunScanBytes(bytes, B), ReferenceScan(bytes));
        }
    }
}

// The scan's offsets are its own 64-bit count: a match whose blocks lie beyond 4 GiB, as zero
// bytes made on the fly (pkm2tac's tests read a real sparse file of that size).
TEST(ScanBytes, ReportsOffsetsBeyondFourGibibytes) {
    const std::uint64_t zeros = (std::uint64_t{1} << 32) + 100;
    const Bytes tail = PatternedMatch(2000, {0, 900});
    const ScanOutcome outcome = RunScanBytes(tail, kScanBufferSize, zeros);
    EXPECT_EQ(outcome.error, "");
    ASSERT_EQ(outcome.captures.size(), 2U);
    EXPECT_EQ(outcome.captures[0].offset, zeros + 1);
    EXPECT_EQ(outcome.captures[1].offset, zeros + 901);
}

// Everything offered as a match that is no regular file: none may block waiting for a writer
// or be read without end.
TEST(FindTactics, RefusesWhatIsNotARegularFileAtOnce) {
    TempDir dir;
    const std::string folder = dir / "folder.pkm";
    std::filesystem::create_directory(dir.path() / "folder.pkm");
    std::vector<std::string> paths = {folder, dir / "missing file.pkm", std::string()};
#ifdef _WIN32
    // A device, and a pipe that would block a read: nobody writes to it.
    const std::string pipe = R"(\\.\pipe\velloquin-test-match)";
    HANDLE server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4096,
                                     4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    paths.insert(paths.end(), {"NUL", pipe});
#else
    const std::string fifo = dir / "pipe.pkm";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::filesystem::create_symlink(dir / "nowhere.pkm", dir.path() / "dangling.pkm");
    std::filesystem::create_symlink(dir / "loop-b.pkm", dir.path() / "loop-a.pkm");
    std::filesystem::create_symlink(dir / "loop-a.pkm", dir.path() / "loop-b.pkm");
    // Devices that read as empty, as endless zeros and as endless noise.
    paths.insert(paths.end(), {fifo, "/dev/null", "/dev/zero", "/dev/urandom", dir / "dangling.pkm",
                               dir / "loop-a.pkm"});
#endif
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(RunFindTactics(path).error, "Cannot open file " + path);
    }
#ifdef _WIN32
    CloseHandle(server);
#endif
}

#ifndef _WIN32
// Names that are not valid UTF-8 name no file on Windows; a match there cannot be resized while
// the scan holds it.
TEST(MatchFaults, OddFileNamesScanLikeAnyOther) {
    TempDir dir;
    for (const std::string& name :
         {std::string("with space.pkm"), std::string("quote's \"double\".pkm"),
          std::string("new\nline.pkm"), std::string("not utf-8 \xFF\xFE.pkm"),
          std::string("-starts with a dash.pkm")}) {
        SCOPED_TRACE(name);
        WriteBytes(dir / name, PatternedMatch(4000, {100, 2000}));
        const ScanOutcome outcome = RunFindTactics(dir / name);
        EXPECT_EQ(outcome.error, "");
        EXPECT_EQ(outcome.captures.size(), 2U);
    }
}

TEST(MatchFaults, AFileChangingUnderTheScanEndsNormallyOrInAReadError) {
    TempDir dir;
    const std::string path = dir / "changing.pkm";
    WriteBytes(path, Bytes(3 * kScanBufferSize, 0x00));
    std::atomic<bool> stop = false;
    std::thread changer([&] {
        // Truncate and regrow, so the scan meets both a shrinking and a growing file.
        while (!stop) {
            std::filesystem::resize_file(path, 1000);
            std::filesystem::resize_file(path, 3 * kScanBufferSize);
        }
    });
    for (int round = 0; round < 200; ++round) {
        const std::string error = RunFindTactics(path).error;
        EXPECT_TRUE(error.empty() || error == "Stream read error") << error;
    }
    stop = true;
    changer.join();
}
#endif

class ScanMatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        TacticSlot(1) = m_old1;
        TacticSlot(2) = m_old2;
    }

    std::vector<int> scan(const Bytes& bytes) {
        const std::string path = m_dir / "match.pkm";
        WriteBytes(path, bytes);
        std::vector<int> reports;
        ScanMatch(path, [&](int k) { reports.push_back(k); });
        return reports;
    }

    TempDir m_dir;
    const TacticBlock m_old1 = PatternedBlock(101);
    const TacticBlock m_old2 = PatternedBlock(102);
};

TEST_F(ScanMatchTest, FillsEachSlotBeforeReportingIt) {
    const std::string path = m_dir / "match.pkm";
    WriteBytes(path, PatternedMatch(5000, {100, 2000}));
    std::vector<int> reports;
    ScanMatch(path, [&](int k) {
        EXPECT_TRUE(TacticSlot(k) == PatternedBlock(static_cast<std::uint8_t>(k))) << "slot " << k;
        reports.push_back(k);
    });
    EXPECT_EQ(reports, (std::vector<int>{1, 2}));
}

TEST_F(ScanMatchTest, AMatchWithOneTacticLeavesSlotTwoAsItWas) {
    EXPECT_EQ(scan(PatternedMatch(2000, {500})), std::vector<int>{1});
    EXPECT_TRUE(TacticSlot(1) == PatternedBlock(1));
    EXPECT_TRUE(TacticSlot(2) == m_old2);
}

TEST_F(ScanMatchTest, AMatchWithoutTacticsReportsNothingAndChangesNoSlot) {
    EXPECT_EQ(scan(Bytes(5000, kFiller)), std::vector<int>{});
    EXPECT_TRUE(TacticSlot(1) == m_old1);
    EXPECT_TRUE(TacticSlot(2) == m_old2);
}

TEST_F(ScanMatchTest, ABlockCutShortLeavesItsSlotUntouched) {
    const std::string path = m_dir / "match.pkm";
    WriteBytes(path, PatternedMatch(1500, {0, 1000}));
    std::vector<int> reports;
    EXPECT_THROW(ScanMatch(path, [&](int k) { reports.push_back(k); }), ExtractionError);
    EXPECT_EQ(reports, std::vector<int>{1});
    EXPECT_TRUE(TacticSlot(1) == PatternedBlock(1));
    EXPECT_TRUE(TacticSlot(2) == m_old2);
}

}  // namespace

}  // namespace velloquin
