/*
 * Turns the words of the command line into options to run with, a request for help or the version,
 * or a usage error. Parser goes through the words once, from left to right; each option is looked
 * up in kOptionNames and carried out by apply, whichever way it was spelled. The first error,
 * --help or --version sets m_result, which ends the reading and is returned. Only a line read to
 * its end without such a result is checked by conflictIn, so the order of the options plays no
 * part in that check.
 */
#include "Options.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "velloquin/Utf8.h"

namespace velloquin {

namespace {

// What an option means, apart from its spelling. A new one needs an enumerator here, a row in
// kOptionNames and a case in Parser::apply.
enum class Option {
    List,
    Tactic,
    Output,
    Directory,
    Force,
    Quiet,
    Unique,
    FilesFrom,
    Null,
    Duplicates,
    NoWait,
    Report,
    Help,
    Version
};

struct OptionName {
    Option option;
    char shortName;
    std::string_view longName;
    bool takesArgument;
};

constexpr char kNoShortName = '\0';

// The size has to equal the number of rows: with a row too few, the last element would be
// zero-filled, and its empty long name would be found for "--=x".
constexpr std::array<OptionName, 14> kOptionNames = {{
    {Option::List, 'l', "list", false},
    {Option::Tactic, 't', "tactic", true},
    {Option::Output, 'o', "output", true},
    {Option::Directory, 'd', "directory", true},
    {Option::Force, 'f', "force", false},
    {Option::Quiet, 'q', "quiet", false},
    {Option::Unique, 'u', "unique", false},
    {Option::FilesFrom, 'T', "files-from", true},
    {Option::Null, '0', "null", false},
    {Option::Duplicates, kNoShortName, "duplicates", true},
    {Option::NoWait, kNoShortName, "no-wait", false},
    {Option::Report, kNoShortName, "report", true},
    {Option::Help, 'h', "help", false},
    {Option::Version, 'V', "version", false},
}};

const OptionName* findShort(char name) {
    // Without this check a NUL character in a bundle would match the first row that has no short
    // name, --duplicates.
    if (name == kNoShortName) {
        return nullptr;
    }
    const auto* found = std::find_if(kOptionNames.begin(), kOptionNames.end(),
                                     [&](const OptionName& o) { return o.shortName == name; });
    return found == kOptionNames.end() ? nullptr : found;
}

// Whole names only: "--out" is not taken for --output. The result points into the constant table,
// so it stays valid.
const OptionName* findLong(std::string_view name) {
    const auto* found = std::find_if(kOptionNames.begin(), kOptionNames.end(),
                                     [&](const OptionName& o) { return o.longName == name; });
    return found == kOptionNames.end() ? nullptr : found;
}

// The character of a bundle at `at`, with the continuation bytes of a UTF-8 sequence, so that
// an unknown "-é" is quoted whole.
std::string_view characterAt(std::string_view word, std::size_t at) {
    return word.substr(at, Utf8SequenceLength(word, at));
}

// Appends piece by piece: GCC 12 warns falsely (-Wrestrict) about "'" + std::string + "'".
std::string quoted(std::string_view text) {
    std::string result(1, '\'');
    result += text;
    result += '\'';
    return result;
}

// A combination of options that names no sensible run.
std::optional<std::string> conflictIn(const Options& options) {
    if (options.duplicates) {
        // Reading a folder of tactic files is a run of its own.
        const bool alone = options.matches.empty() && options.filesFrom.empty() && !options.list &&
                           !options.force && !options.unique && !options.tactic &&
                           !options.output && !options.directory && !options.report;
        return alone ? std::nullopt
                     : std::optional<std::string>(
                           "'--duplicates' takes no MATCH and no other option but '--quiet'");
    }
    // From here on the first rule broken gives the message: "-o x" alone is reported as a missing
    // MATCH, not as a missing --tactic.
    if (options.matches.empty() && options.filesFrom.empty()) {
        return "missing MATCH";
    }
    if (options.nullSeparated && options.filesFrom.empty()) {
        return "'--null' needs '--files-from'";
    }
    if (!options.output) {
        return std::nullopt;
    }
    // --unique looks through the folder of default names; --output names a file of its own.
    if (options.unique) {
        return "'--output' cannot be used with '--unique'";
    }
    if (options.list) {
        return "'--output' cannot be used with '--list'";
    }
    if (options.directory) {
        return "'--output' cannot be used with '--directory'";
    }
    if (!options.tactic) {
        return "'--output' needs '--tactic'";
    }
    // One name stands for one file. A list is refused even if it holds a single match, since its
    // contents are not known here.
    if (options.matches.size() != 1 || !options.filesFrom.empty()) {
        return "'--output' needs exactly one MATCH";
    }
    return std::nullopt;
}

// Good for one call of run, as m_next and m_options are not reset. It keeps a reference to args,
// which must outlive it.
class Parser {
public:
    explicit Parser(const std::vector<std::string>& args) : m_args(args) {}

    ParsedCommandLine run() {
        bool optionsEnded = false;
        while (m_next < m_args.size() && !m_result) {
            // m_next moves on before the word is parsed, so that applyWithNextWord finds an
            // option's argument there and this loop does not see that argument again.
            const std::string& word = m_args[m_next++];
            // Tested before optionsEnded, so that an empty word is refused after "--" too. An
            // empty argument to an option is left to apply.
            if (word.empty()) {
                // A script's unset variable: taken as a name, it would be the current folder.
                fail("an empty MATCH names no file");
            } else if (optionsEnded || word == "-" || !word.starts_with('-')) {
                // Besides plain names, this takes a lone "-" and, once the options have ended,
                // words such as "-x.pkm" or a second "--".
                m_options.matches.push_back(word);
            } else if (word == "--") {
                optionsEnded = true;
            } else if (word.starts_with("--")) {
                parseLong(word);
            } else {
                parseShortBundle(word);
            }
        }
        // A result found on the way comes before any conflict: "--list -o x --help" shows the
        // help.
        if (m_result) {
            return *m_result;
        }
        if (const std::optional<std::string> problem = conflictIn(m_options)) {
            return UsageError{*problem};
        }
        return m_options;
    }

private:
    // "--name", "--name=value" or "--name value".
    void parseLong(std::string_view word) {
        const std::size_t equals = word.find('=');
        // In "--tactic=2" equals is 8, so the name is the 6 characters from 2 on. Without "="
        // equals is npos, the count exceeds the word, and substr takes all that follows the
        // dashes.
        const std::string_view name = word.substr(2, equals - 2);
        const std::string spelled = "--" + std::string(name);
        const OptionName* option = findLong(name);
        if (option == nullptr) {
            fail("unknown option " + quoted(spelled));
        } else if (!option->takesArgument && equals != std::string_view::npos) {
            fail("option " + quoted(spelled) + " takes no argument");
        } else if (!option->takesArgument) {
            apply(option->option, spelled, "");
        } else if (equals != std::string_view::npos) {
            // Only the first "=" splits the word: "--output=a=b" gives "a=b". "--output=" gives an
            // empty argument, which apply refuses.
            apply(option->option, spelled, word.substr(equals + 1));
        } else {
            applyWithNextWord(option->option, spelled);
        }
    }

    // "-lq", "-t2", "-fqt 2": flags up to the first option that takes an argument, which takes
    // the rest of the word or, when nothing is left, the next word.
    void parseShortBundle(std::string_view word) {
        // m_result ends the bundle as well: in "-hx" the h asks for help and the x is never looked
        // up.
        for (std::size_t at = 1; at < word.size() && !m_result; ++at) {
            const OptionName* option = findShort(word[at]);
            if (option == nullptr) {
                fail("unknown option " + quoted(std::string(1, '-').append(characterAt(word, at))));
                return;
            }
            // Messages quote the one option at fault, not the bundle: "-qfd" as the last word
            // complains about '-d'.
            const std::string spelled = {'-', option->shortName};
            if (!option->takesArgument) {
                apply(option->option, spelled, "");
            } else if (at + 1 < word.size()) {
                // In "-fqt2" the t is at 3 of 5 characters, so the argument is "2". An "=" is not
                // skipped: "-t=2" passes "=2", which apply refuses.
                apply(option->option, spelled, word.substr(at + 1));
                return;
            } else {
                applyWithNextWord(option->option, spelled);
                return;
            }
        }
    }

    void applyWithNextWord(Option option, const std::string& spelled) {
        if (m_next == m_args.size()) {
            fail("option " + quoted(spelled) + " requires an argument");
            return;
        }
        // The next word is taken whatever it looks like: "-o --list" names an output "--list".
        apply(option, spelled, m_args[m_next++]);
    }

    // Stores one option; spelled serves the messages only. When an option with a single value is
    // repeated, the last value stands, while each --files-from adds a list. After fail, run
    // returns the error, so what m_options holds by then no longer matters.
    void apply(Option option, const std::string& spelled, std::string_view argument) {
        switch (option) {
            case Option::List:
                m_options.list = true;
                break;
            case Option::Force:
                m_options.force = true;
                break;
            case Option::Quiet:
                m_options.quiet = true;
                break;
            case Option::Unique:
                m_options.unique = true;
                break;
            case Option::Null:
                m_options.nullSeparated = true;
                break;
            case Option::FilesFrom:
                if (argument.empty()) {
                    fail("option " + quoted(spelled) + " requires a non-empty FILE");
                    break;
                }
                m_options.filesFrom.emplace_back(argument);
                break;
            case Option::Duplicates:
                if (argument.empty()) {
                    fail("option " + quoted(spelled) + " requires a non-empty FOLDER");
                    break;
                }
                m_options.duplicates = Path(std::string(argument));
                break;
            case Option::NoWait:
                m_options.noWait = true;
                break;
            case Option::Report:
                if (argument.empty()) {
                    fail("option " + quoted(spelled) + " requires a non-empty FILE");
                    break;
                }
                m_options.report = Path(std::string(argument));
                break;
            case Option::Help:
                m_result = ShowHelp{};
                break;
            case Option::Version:
                m_result = ShowVersion{};
                break;
            case Option::Tactic:
                // Compared as text, so "01" and "+1" are refused and no conversion can overflow.
                if (argument != "1" && argument != "2") {
                    fail("invalid tactic number " + quoted(argument) + " (use 1 or 2)");
                    break;
                }
                m_options.tactic = argument == "1" ? 1 : 2;
                break;
            case Option::Output:
                if (argument.empty()) {
                    fail("option " + quoted(spelled) + " requires a non-empty NAME");
                    break;
                }
                m_options.output = Path(std::string(argument));
                // "out/", "." and "sub/.." name folders: the name rule would write a hidden
                // ".tac", "..tac" or "...tac" there, with a tactic name of nothing or dots.
                if (const std::string name = m_options.output->fileName();
                    name.empty() || name == "." || name == "..") {
                    fail("option " + quoted(spelled) +
                         " needs a file NAME, not a folder (use '--directory')");
                }
                break;
            case Option::Directory:
                // An empty DIR (a script's unset variable) is refused, not taken for the current
                // folder.
                if (argument.empty()) {
                    fail("option " + quoted(spelled) + " requires a non-empty DIR");
                    break;
                }
                m_options.directory = Path(std::string(argument));
                break;
        }
    }

    void fail(std::string message) { m_result = UsageError{std::move(message)}; }

    const std::vector<std::string>& m_args;
    // The first word not yet taken; both run and applyWithNextWord move it on.
    std::size_t m_next = 0;
    Options m_options;
    std::optional<ParsedCommandLine> m_result;  // set by --help, --version or an error
};

}  // namespace

ParsedCommandLine ParseOptions(const std::vector<std::string>& args) {
    return Parser(args).run();
}

}  // namespace velloquin
