#include "Batch.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "CorePath.h"
#include "ErrorText.h"
#include "MatchScan.h"
#include "TacticFile.h"

namespace {

#ifdef _WIN32
constexpr std::string_view kFolderSeparators = "\\/:";
constexpr char kFolderSeparator = '\\';
#else
constexpr std::string_view kFolderSeparators = "/";
constexpr char kFolderSeparator = '/';
#endif

// The match's file name without its folder and its last extension: "some/path/Derby.pkm" gives
// "Derby". A leading dot starts a hidden file's name, not an extension.
std::string matchStem(std::string_view match) {
    const std::size_t slash = match.find_last_of(kFolderSeparators);
    std::string_view name = slash == std::string_view::npos ? match : match.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0) {
        name = name.substr(0, dot);
    }
    return std::string(name);
}

// DIR/Derby-k.tac, chosen with its extension: a DIR or stem that holds ".tac" would otherwise
// keep the name rule from adding it and cut "-k" short in the tactic name.
std::string defaultName(const Options& options, const std::string& match, int slot) {
    std::string name;
    if (options.directory) {
        name = *options.directory;
        if (name.empty() || kFolderSeparators.find(name.back()) == std::string_view::npos) {
            name += kFolderSeparator;
        }
    }
    return name + matchStem(match) + "-" + std::to_string(slot) + ".tac";
}

// The one place where the core's failures are caught; returns the message to show, naming file
// when the failure is about writing it.
std::optional<std::string> failureOf(const std::function<void()>& step,
                                     const std::string& file = {}) {
    try {
        step();
    } catch (const DestinationExistsError& error) {
        return std::string(error.what()) + " (use --force to replace it)";
    } catch (const ExtractionError& error) {
        return file.empty() ? error.what() : file + ": " + error.what();
    }
    return std::nullopt;
}

class Batch {
public:
    Batch(const Options& options, std::ostream& out, std::ostream& err)
        : m_options(options), m_out(out), m_err(err) {}

    int run() {
        for (const std::string& match : m_options.matches) {
            runMatch(match);
        }
        return m_failed ? 1 : 0;
    }

private:
    // Tactics captured before a failing scan are still listed or written, as the desktop
    // program lets them be saved; the scan's error follows them.
    void runMatch(const std::string& match) {
        std::vector<FoundTactic> found;
        const std::optional<std::string> scanFailure = failureOf([&] {
            FindTactics(match, [&](const FoundTactic& tactic) { found.push_back(tactic); });
        });
        bool anyWanted = false;
        for (const FoundTactic& tactic : found) {
            if (!m_options.tactic || *m_options.tactic == tactic.slot) {
                anyWanted = true;
                if (m_options.list) {
                    list(match, tactic);
                } else {
                    write(match, tactic);
                }
            }
        }
        if (scanFailure) {
            fail(match, *scanFailure);
        } else if (m_options.tactic && !anyWanted) {
            fail(match, "tactic " + std::to_string(*m_options.tactic) + " not found");
        } else if (found.empty() && m_options.list) {
            m_out << match << ": no tactic found\n";
        } else if (found.empty()) {
            fail(match, "no tactic found");
        }
    }

    void list(const std::string& match, const FoundTactic& tactic) {
        m_out << match << ": tactic " << tactic.slot << " at offset " << tactic.offset << '\n';
    }

    void write(const std::string& match, const FoundTactic& tactic) {
        const std::string chosen = WithNativeSeparators(
            m_options.output ? *m_options.output : defaultName(m_options, match, tactic.slot));
        const ExistingFile existing = m_options.force ? ExistingFile::Replace : ExistingFile::Keep;
        std::optional<TacticDestination> saved;
        const std::optional<std::string> failure = failureOf(
            [&] {
                saved = SaveTactic(
                    tactic.block, [&] { return chosen; }, existing);
            },
            DestinationFromChosenName(chosen).path);
        if (failure) {
            fail(match, *failure);
        } else if (!m_options.quiet) {
            m_out << match << ": tactic " << tactic.slot << " -> " << saved->path
                  << " (tactic name \"" << saved->tacticName << "\")\n";
        }
    }

    void fail(const std::string& match, const std::string& message) {
        m_err << "pkm2tac: " << match << ": " << WithFullStop(message) << '\n';
        m_failed = true;
    }

    const Options& m_options;
    std::ostream& m_out;
    std::ostream& m_err;
    bool m_failed = false;
};

}  // namespace

int RunBatch(const Options& options, std::ostream& out, std::ostream& err) {
    return Batch(options, out, err).run();
}
