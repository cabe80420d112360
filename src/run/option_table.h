#pragma once
// The table of tabulome-cli's options. Each option is declared here once: its
// names, its value form and help lines, how it is read into the settings of a
// run and how it is written back from them. command_line.cpp makes the usage
// text, the parser and the command writer from the table.
//
// A new option is one entry in option_table.cpp, placed where the usage text
// lists it (the command writes the options in that order too, unless an entry
// says `written_after`); an option that is a setting of the run has a writer,
// which writes nothing while the setting keeps the default RunSettings gives it.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run/command_line.h"

namespace tabulome::run {

// A number option: its value, and its text for messages that quote it.
struct NumberOption {
    long double value = 0;
    std::string text;
};

// The filters and trimming as given on the command line, before they are
// checked against each other.
struct FilterOptions {
    std::optional<NumberOption> threshold;
    std::optional<NumberOption> threshold_percent;
    std::optional<NumberOption> rep_threshold;
    std::optional<NumberOption> rep_count;
    std::optional<NumberOption> rep_percent;
    std::optional<std::pair<std::size_t, std::size_t>> rep_feature;  // start, length
    bool merge = false;
    std::vector<std::string> dropped_prefixes;  // in the order given, each once
    std::optional<TrimCounts> trim_samples;
    std::optional<TrimCounts> trim_headers;
};

// What the options read fill in: the run's settings, the filters before they
// are checked against each other, and the batch tool's own switches.
struct OptionReading {
    CliOptions& options;
    FilterOptions& filters;
    bool pattern_given = false;  // the first --pattern replaces the default, later ones add
    InputSettings& input() { return options.run.input; }
    ExportSettings& output() { return options.run.output; }
};

// Where an option writes its arguments back: under its long name.
struct OptionWriting {
    std::vector<std::string>& args;
    std::string_view flag;
    void add(std::string value) {
        args.emplace_back(flag);
        args.push_back(std::move(value));
    }
    void add_switch() { args.emplace_back(flag); }
};

// `flag` is the name as given ("-o" or "--output"), for the messages.
using OptionReader = void (*)(OptionReading& reading, const std::string& flag, const std::string& value);
using OptionWriter = void (*)(const RunSettings& settings, OptionWriting& writing);
using LayoutTaker = void (*)(InputSettings& input, const InputSettings& from_layout);

struct OptionEntry {
    std::string_view paragraph = {};    // the usage text's lines before the option's own, if any
    std::string_view short_name = {};   // "-o", or empty
    std::string_view long_name = {};    // "--output"
    std::string_view value_form = {};   // "FILE"; empty for a switch, which takes no value
    std::string_view help = {};         // its lines in the usage text, '\n' between them
    OptionReader read = nullptr;        // for a switch, `value` is empty
    OptionWriter write = nullptr;       // none: the option is no setting of the run
    LayoutTaker from_layout = nullptr;  // a layout sets it too, unless the option is given
    // The command writes the option right after that one rather than in the
    // table's order, so commands copied from the window keep their form.
    std::string_view written_after = {};
};

// Every option, in the order the usage text lists them.
std::span<const OptionEntry> option_table();

}  // namespace tabulome::run
