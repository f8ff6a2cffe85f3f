// A collector's collection as the field test met it, collected twice with --unique through every
// way a run is told its matches: season folders with the same match names every season, names
// in several scripts, a match whose stem Windows keeps for a device, the same folder named
// twice in two spellings, and a destination that holds a tactic file the game wrote (another
// person name inside), a file that is no tactic file and a tactic file the run cannot read.
// Each distinct tactic must end up in the folder exactly once, no file may be replaced, and the
// run's report must say what is on the disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FileIdentity.h"
#include "Fingerprint.h"
#include "KnownTactics.h"
#include "MatchBuilder.h"
#include "Pkm2tacRuns.h"
#include "SaveFixtures.h"
#include "TempDir.h"
#include "velloquin/TacticFile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>

#include "Unprivileged.h"
#endif

namespace velloquin {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The matches, by the fills of their tactics. Derby every season with the same two tactics,
// whose second one's name is held by the unreadable file: it is written once, under the name of
// the third match that holds it.
const std::map<std::string, std::vector<std::uint8_t>> kMatches = {
    {"saves/2005-06/Cup/Derby.pkm", {0xA1, 0xB2}},
    {"saves/2005-06/League/\xD0\x94\xD0\xB5\xD1\x80\xD0\xB1\xD0\xB8.pkm", {0xC3}},  // Дерби
    {"saves/2006-07/Cup/Derby.pkm", {0xA1, 0xB2}},
    {"saves/2006-07/League/Derby \xC3\xA9t\xC3\xA9.pkm", {0xE5, 0xB2}},  // Derby été
    {"saves/2006-07/League/\xE3\x83\x80\xE3\x83\xBC\xE3\x83\x93\xE3\x83\xBC.pkm",
     {0xF6}},  // ダービー
#ifndef _WIN32
    // Windows takes the name for the printer port, so no match there is named so.
    {"saves/2006-07/Friendlies/lpt1.final.pkm", {0x17, 0x28}},
#endif
};
constexpr std::uint8_t kUnreadableTactic = 0x39;
const std::string kUnreadable = "tactics/Derby-2.tac";

std::size_t TacticsFound() {
    std::size_t found = 0;
    for (const auto& [name, fills] : kMatches) {
        found += fills.size();
    }
    return found;
}

// Every tactic of the collection once, the unreadable file's and the game's included.
std::map<std::uint8_t, int> EachOnce() {
    std::map<std::uint8_t, int> once = {{kUnreadableTactic, 1}};
    for (const auto& [name, fills] : kMatches) {
        for (const std::uint8_t fill : fills) {
            once[fill] = 1;
        }
    }
    return once;
}

void MakeCollection(const TempDir& dir) {
    for (const auto& [name, fills] : kMatches) {
        std::vector<TacticBlock> blocks;
        for (const std::uint8_t fill : fills) {
            blocks.push_back(BlockOf(fill));
        }
        fs::create_directories(PathFromUtf8(dir / name).parent_path());
        WriteBytes(dir / name, MatchOf(BlocksInARow(blocks)));
    }
    fs::create_directories(dir.path() / "tactics");
    // The game saves the Russian derby's tactic under a name of its own, with its manager's name.
    WriteBytes(dir / "tactics/Cup Final.tac",
               TacticFileWrittenElsewhere(u"Cup Final", u"Ana Lima", BlockOf(0xC3)));
    WriteBytes(dir / "tactics/notes.tac", Bytes(40, 'n'));
    WriteBytes(dir / kUnreadable, ImageFor("Derby-2", BlockOf(kUnreadableTactic)));
}

// Each file of the folder tree with its identity and content: a file replaced, even by the same
// bytes, has another identity.
struct FileState {
    std::optional<FileIdentity> identity;
    std::optional<Bytes> content;
    friend bool operator==(const FileState&, const FileState&) = default;
};

std::map<std::string, FileState> StateOf(const TempDir& dir) {
    std::map<std::string, FileState> state;
    for (const std::string& name : FilesUnder(dir.path())) {
        if (name.starts_with("report")) {
            continue;
        }
        const std::string path = dir / name;
        state[name] = {IdentityOf(path), ContentOf(path)};
    }
    return state;
}

// How often each tactic is in a tactic file of folder, by its block's fill.
std::map<std::uint8_t, int> TacticsIn(const std::string& folder) {
    std::map<std::uint8_t, int> count;
    ReadTacticFolder(
        Path(folder),
        {[&](const std::string&, const TacticBlock& block) { ++count[block[2]]; }, {}, {}});
    return count;
}

// The fields of each line of a CSV file as RFC 4180 writes them, lines ended by CR LF.
std::vector<std::vector<std::string>> CsvLines(const std::string& text) {
    std::vector<std::vector<std::string>> lines(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (quoted && c == '"' && at + 1 < text.size() && text[at + 1] == '"') {
            lines.back().back() += '"';
            ++at;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == ',') {
            lines.back().emplace_back();
        } else if (!quoted && c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            lines.emplace_back(1);
            ++at;
        } else {
            lines.back().back() += c;
        }
    }
    lines.pop_back();  // after the last line end
    return lines;
}

#ifdef _WIN32
// Held open without sharing, as a scanner or the game holds a file: the run cannot read it.
class Unreadable {
public:
    explicit Unreadable(const std::string& file)
        : m_handle(CreateFileW(PathFromUtf8(file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    Unreadable(const Unreadable&) = delete;
    Unreadable& operator=(const Unreadable&) = delete;
    ~Unreadable() { CloseHandle(m_handle); }

private:
    HANDLE m_handle;
};

const std::string kUnreadableCause = "another program has the file open";

// Run in process: the handle above keeps this process's own opens out as well.
ProgramResult RunCollector(const std::vector<std::string>& args, const TempDir& dir) {
    return RunPkm2tacInProcess(args, dir.path());
}

// The console's code page, as cmd's dir /b > list.txt writes names in it; nothing for a name the
// page cannot hold.
std::optional<std::string> InCodePage(const std::string& name) {
    const UINT page = GetConsoleOutputCP() != 0 ? GetConsoleOutputCP() : GetOEMCP();
    const std::wstring wide = PathFromUtf8(name).wstring();
    BOOL lost = FALSE;
    const int size = WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(),
                                         static_cast<int>(wide.size()), nullptr, 0, nullptr, &lost);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        bytes.data(), size, nullptr, &lost);
    return lost ? std::nullopt : std::optional(bytes);
}
#else
// Mode 000, for a caller that permission bits stop; readable again for the checks.
class Unreadable {
public:
    explicit Unreadable(std::string file) : m_file(std::move(file)) { ::chmod(m_file.c_str(), 0); }
    Unreadable(const Unreadable&) = delete;
    Unreadable& operator=(const Unreadable&) = delete;
    ~Unreadable() { ::chmod(m_file.c_str(), 0644); }

private:
    std::string m_file;
};

const std::string kUnreadableCause = "permission denied";

ProgramResult RunCollector(const std::vector<std::string>& args, const TempDir& dir) {
    GiveToUnprivileged(Utf8FromPath(dir.path()));
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        GiveToUnprivileged(entry.path().string());
    }
    return RunProgram(RunnableByUnprivileged(PKM2TAC_PATH), args, dir.path(), {},
                      UnprivilegedLauncher());
}
#endif

// A list of every match, one a line ended by CR LF, and one season folder again, which holds
// matches listed before it.
std::string ListOfMatches() {
    std::string list;
    for (const auto& [name, fills] : kMatches) {
        list += name + "\r\n";
    }
    return list + "saves/2006-07\r\n";
}

std::string Utf16LittleEndianWithMark(const std::string& utf8) {
    const std::u16string units = PathFromUtf8(utf8).u16string();
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

struct Way {
    const char* what;
    std::vector<std::string> matches;  // the words that name the matches
    std::string list;                  // written as list.txt, when not empty
};

std::vector<Way> WaysToNameTheCollection() {
    std::vector<Way> ways = {
        {"folders, the same one twice in two spellings and a season inside it again",
         {"saves", "./saves/", "saves/2006-07/"},
         {}},
        {"a list in UTF-8 with a byte order mark",
         {"-T", "list.txt"},
         "\xEF\xBB\xBF" + ListOfMatches()},
        {"a list in UTF-16 (cmd /u, PowerShell 5.1)",
         {"-T", "list.txt"},
         Utf16LittleEndianWithMark(ListOfMatches())},
    };
#ifdef _WIN32
    // dir /b /s writes backslashes; a name the page cannot hold is reached through its folder.
    std::string list;
    for (const auto& [name, fills] : kMatches) {
        std::string windowsName = name;
        std::replace(windowsName.begin(), windowsName.end(), '/', '\\');
        const std::optional<std::string> inPage = InCodePage(windowsName);
        list += (inPage ? *inPage : Utf8FromPath(PathFromUtf8(windowsName).parent_path())) + "\r\n";
    }
    ways.push_back(
        {"a list in the console's code page (cmd's dir /b > list.txt)", {"-T", "list.txt"}, list});
#endif
    return ways;
}

// The report's lines against the disk: every tactic found has its line, and every file a line
// names holds the tactic of the line's fingerprint.
void ExpectTheReportToTellWhatIsOnTheDisk(const TempDir& dir, const std::string& report) {
    ASSERT_TRUE(report.starts_with("\xEF\xBB\xBF")) << report;
    const std::vector<std::vector<std::string>> lines = CsvLines(report.substr(3));
    ASSERT_EQ(lines.size(), 1 + TacticsFound()) << report;
    EXPECT_EQ(lines[0], (std::vector<std::string>{"match", "tactic", "offset", "fingerprint",
                                                  "outcome", "file", "cause"}));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string>& line = lines[i];
        SCOPED_TRACE("line " + std::to_string(i + 1));
        ASSERT_EQ(line.size(), 7U);
        EXPECT_TRUE(fs::exists(PathFromUtf8(dir / line[0]))) << line[0];
        const std::string& outcome = line[4];
        if (outcome == "failed") {
            EXPECT_EQ(Path(line[5]).fileName(), "Derby-2.tac");
            EXPECT_EQ(line[6], "cannot be read to tell what it holds; " + kUnreadableCause + ".");
            continue;
        }
        EXPECT_TRUE(outcome == "written" || outcome == "already in the folder" ||
                    outcome == "repeated in this run")
            << outcome;
        EXPECT_EQ(line[6], "");
        const std::optional<Bytes> file = ContentOf(dir / line[5]);
        ASSERT_TRUE(file) << line[5];
        const std::optional<TacticBlock> block = BlockOfTacticFile(*file);
        ASSERT_TRUE(block) << line[5];
        EXPECT_EQ(FingerprintText(FingerprintOf(*block)), line[3]) << line[5];
    }
}

// The dry run's report is the writing run's line for line, a tactic that would be written written
// to the very file named.
void ExpectTheDryRunToHaveToldTheRun(const std::string& dry, const std::string& run) {
    std::vector<std::vector<std::string>> planned = CsvLines(dry);
    const std::vector<std::vector<std::string>> done = CsvLines(run);
    for (std::vector<std::string>& line : planned) {
        if (line.size() == 7 && line[4] == "would be written") {
            line[4] = "written";
        }
    }
    EXPECT_EQ(planned, done);
}

TEST(Pkm2tacField, EachDistinctTacticOnceAndNothingReplacedHoweverTheMatchesAreNamed) {
    for (const Way& way : WaysToNameTheCollection()) {
        SCOPED_TRACE(way.what);
        const TempDir dir;
        MakeCollection(dir);
        if (!way.list.empty()) {
            WriteBytes(dir / "list.txt", Bytes(way.list.begin(), way.list.end()));
        }
        const std::map<std::string, FileState> before = StateOf(dir);
        // A dry run first: it writes nothing, and fails where the writing run will.
        std::vector<std::string> dryArgs = {"-l", "-u", "-d", "tactics", "--report", "report0.csv"};
        dryArgs.insert(dryArgs.end(), way.matches.begin(), way.matches.end());
        {
            const Unreadable unreadable(dir / kUnreadable);
            const ProgramResult dry = RunCollector(dryArgs, dir);
            EXPECT_EQ(dry.status, 1) << dry.err;
            EXPECT_NE(
                dry.err.find(" new, 1 already in the folder, 1 repeated in this run, 2 failed."),
                std::string::npos)
                << dry.err;
        }
        EXPECT_EQ(StateOf(dir), before);
        std::map<std::string, FileState> afterFirst;
        for (const int run : {1, 2}) {
            SCOPED_TRACE("run " + std::to_string(run));
            const std::string report = "report" + std::to_string(run) + ".csv";
            std::vector<std::string> args = {"-u", "-d", "tactics", "--report", report};
            args.insert(args.end(), way.matches.begin(), way.matches.end());
            std::optional<ProgramResult> result;
            {
                const Unreadable unreadable(dir / kUnreadable);
                result = RunCollector(args, dir);
            }
            // The unreadable file ends every run as a failure, which its cause names.
            EXPECT_EQ(result->status, 1) << result->err;
            EXPECT_NE(result->err.find("Derby-2.tac: cannot be read; " + kUnreadableCause + "."),
                      std::string::npos)
                << result->err;
            EXPECT_EQ(result->err.find("Derby-2 (2).tac"), std::string::npos) << result->err;
            EXPECT_EQ(TacticsIn(dir / "tactics"), EachOnce());
            const std::map<std::string, FileState> now = StateOf(dir);
            for (const auto& [name, state] : run == 1 ? before : afterFirst) {
                EXPECT_EQ(now.at(name), state) << name << " was replaced";
            }
            if (run == 1) {
                afterFirst = now;
                std::vector<std::string> chosen = {"tactics/Derby-1.tac",
                                                   "tactics/Derby \xC3\xA9t\xC3\xA9-2.tac"};
#ifndef _WIN32
                chosen.insert(chosen.end(),
                              {"tactics/lpt1_.final-1.tac", "tactics/lpt1_.final-2.tac"});
#endif
                for (const std::string& name : chosen) {
                    EXPECT_TRUE(fs::exists(PathFromUtf8(dir / name))) << name;
                }
            } else {
                EXPECT_EQ(now.size(), afterFirst.size());
                EXPECT_NE(result->err.find(": 0 written, " + std::to_string(TacticsFound()) +
                                           " already in the folder, 0 repeated in this run, 0 "
                                           "failed."),
                          std::string::npos)
                    << result->err;
            }
            ExpectTheReportToTellWhatIsOnTheDisk(dir, ReadText(dir / report));
            if (run == 1) {
                ExpectTheDryRunToHaveToldTheRun(ReadText(dir / "report0.csv"),
                                                ReadText(dir / report));
            }
        }
    }
}

}  // namespace

}  // namespace velloquin
