#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "testing/SignatureSearchPaths.h"
#include "velloquin/MatchScan.h"

namespace velloquin {

namespace {

std::size_t NaiveSearch(const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at + 3 <= size; ++at) {
        if (std::equal(TacticSignature.begin(), TacticSignature.end(), data + at)) {
            return at;
        }
    }
    return size;
}

#ifdef _WIN32
std::size_t PageSize() {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.dwPageSize;
}

void* MapInaccessible(std::size_t size) {
    return ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
}

bool MakeReadWrite(void* start, std::size_t size) {
    DWORD previous = 0;
    return ::VirtualProtect(start, size, PAGE_READWRITE, &previous) != 0;
}

void Unmap(void* start, std::size_t) {
    ::VirtualFree(start, 0, MEM_RELEASE);
}
#else
std::size_t PageSize() {
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

void* MapInaccessible(std::size_t size) {
    void* start = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return start == MAP_FAILED ? nullptr : start;
}

bool MakeReadWrite(void* start, std::size_t size) {
    return ::mprotect(start, size, PROT_READ | PROT_WRITE) == 0;
}

void Unmap(void* start, std::size_t size) {
    ::munmap(start, size);
}
#endif

// One readable page between two inaccessible ones: a range placed flush against either end
// makes a search that reads a byte outside it crash instead of pass.
class GuardedPage {
public:
    GuardedPage() : m_size(PageSize()) {
        m_mapping = static_cast<std::uint8_t*>(MapInaccessible(3 * m_size));
        if (m_mapping == nullptr || !MakeReadWrite(page(), m_size)) {
            throw std::runtime_error("cannot set up guard pages");
        }
    }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;
    ~GuardedPage() { Unmap(m_mapping, 3 * m_size); }

    std::uint8_t* atStart() { return page(); }
    std::uint8_t* endingAtEnd(std::size_t size) { return page() + m_size - size; }

private:
    std::uint8_t* page() { return m_mapping + m_size; }

    std::size_t m_size;
    std::uint8_t* m_mapping = nullptr;
};

class SignatureSearchPathTest : public ::testing::TestWithParam<SignatureSearchPath> {
protected:
    // Searches the bytes through the path under test twice, once flush against each guard page;
    // the ranges start at every alignment as the size varies.
    void expectSameAsNaive(const std::vector<std::uint8_t>& bytes) {
        const std::size_t expected = NaiveSearch(bytes.data(), bytes.size());
        for (std::uint8_t* data : {m_page.atStart(), m_page.endingAtEnd(bytes.size())}) {
            std::copy(bytes.begin(), bytes.end(), data);
            ASSERT_EQ(FindSignatureWith(GetParam(), data, bytes.size()), expected)
                << bytes.size() << " bytes at page offset " << (data - m_page.atStart());
        }
    }

    GuardedPage m_page;
};

// Long enough for every path to run its unaligned first vector, whole steps, single vectors and
// the scalar tail; the longest step is 256 bytes.
constexpr std::size_t kLongest = 400;

TEST_P(SignatureSearchPathTest, FindsASignatureAtEveryPositionOfEveryLength) {
    std::mt19937 random(7);
    // Filler without 0x00 cannot form a signature by chance.
    std::uniform_int_distribution<int> filler(1, 255);
    for (std::size_t size = 0; size <= kLongest; ++size) {
        std::vector<std::uint8_t> bytes(size);
        for (auto& byte : bytes) {
            byte = static_cast<std::uint8_t>(filler(random));
        }
        expectSameAsNaive(bytes);
        for (std::size_t at = 0; at + 3 <= size; ++at) {
            std::vector<std::uint8_t> planted = bytes;
            std::copy(TacticSignature.begin(), TacticSignature.end(),
                      planted.begin() + static_cast<std::ptrdiff_t>(at));
            expectSameAsNaive(planted);
            // A signature further on never hides this one.
            if (at + 6 <= size) {
                std::copy(TacticSignature.begin(), TacticSignature.end(), planted.end() - 3);
                expectSameAsNaive(planted);
            }
        }
    }
}

TEST_P(SignatureSearchPathTest, AgreesWithANaiveSearchOnBytesFullOfNearMisses) {
    std::mt19937 random(11);
    const std::uint8_t alphabet[] = {0x00, 0xC1, 0x06, 0x00, 0xC1, 0x07, 0xC0, 0x01};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
    for (std::size_t size = 0; size <= kLongest; ++size) {
        for (int round = 0; round < 20; ++round) {
            std::vector<std::uint8_t> bytes(size);
            for (auto& byte : bytes) {
                byte = alphabet[pick(random)];
            }
            expectSameAsNaive(bytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, SignatureSearchPathTest,
                         ::testing::ValuesIn(AvailableSignatureSearchPaths()),
                         [](const auto& tested) {
                             return std::string(SignatureSearchPathName(tested.param));
                         });

bool Offers(SignatureSearchPath path) {
    const auto paths = AvailableSignatureSearchPaths();
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

#if defined(__linux__) && defined(__x86_64__)
// The processor's features as the kernel reports them: an account independent of the one the
// search takes its choice from.
std::set<std::string> KernelCpuFlags() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("flags", 0) == 0) {
            std::istringstream words(line.substr(line.find(':') + 1));
            return {std::istream_iterator<std::string>(words),
                    std::istream_iterator<std::string>()};
        }
    }
    return {};
}
#endif

// A path missing from the list would silently drop out of every test above, and the program
// would run a narrower one than the processor offers.
TEST(SignatureSearch, OffersEveryPathThisProcessorRuns) {
    const auto paths = AvailableSignatureSearchPaths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), SignatureSearchPath::Scalar);
    EXPECT_EQ(ActiveSignatureSearchPath(), paths.back());
#if defined(__aarch64__)
    EXPECT_TRUE(Offers(SignatureSearchPath::Neon));
#endif
#if defined(__x86_64__)
    EXPECT_TRUE(Offers(SignatureSearchPath::Sse2));
#endif
#if defined(__linux__) && defined(__x86_64__)
    const std::set<std::string> flags = KernelCpuFlags();
    ASSERT_TRUE(flags.count("sse2")) << "no flags read from /proc/cpuinfo";
    EXPECT_EQ(Offers(SignatureSearchPath::Avx2), flags.count("avx2") == 1);
    EXPECT_EQ(Offers(SignatureSearchPath::Avx512),
              flags.count("avx512f") == 1 && flags.count("avx512bw") == 1);
#endif
}

TEST(SignatureSearch, RefusesAPathThisBuildDoesNotOffer) {
    const std::uint8_t bytes[] = {0x00, 0xC1, 0x06};
    const SignatureSearchPath missing =
        Offers(SignatureSearchPath::Neon) ? SignatureSearchPath::Sse2 : SignatureSearchPath::Neon;
    EXPECT_THROW(FindSignatureWith(missing, bytes, sizeof bytes), std::invalid_argument);
    EXPECT_THROW(ForceSignatureSearchPath(missing), std::invalid_argument);
}

}  // namespace

}  // namespace velloquin
