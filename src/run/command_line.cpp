#include "run/command_line.h"

#include <algorithm>

#include "run/option_table.h"

namespace tabulome::run {

namespace {

// The settings the options ask for, after checking them against each other;
// an option not given keeps the default the window's field shows.
FilterSettings filter_settings(const FilterOptions& f) {
    if (f.threshold_percent && !f.threshold) throw UsageError("--threshold-percent needs --threshold");
    if ((f.rep_count || f.rep_percent || f.rep_feature) && !f.rep_threshold)
        throw UsageError("--rep-count, --rep-percent and --rep-feature need --rep-threshold");
    if (f.rep_count && f.rep_percent) throw UsageError("--rep-count and --rep-percent exclude each other");
    FilterSettings settings;
    if (f.threshold) {
        ThresholdSettings& threshold = settings.threshold.emplace();
        threshold.threshold = f.threshold->value;
        if (f.threshold_percent) threshold.percentage = f.threshold_percent->value;
    }
    if (f.rep_threshold) {
        ReplicateSettings& replicate = settings.replicate.emplace();
        replicate.requirement.threshold = f.rep_threshold->value;
        replicate.requirement.absolute = f.rep_count.has_value();
        if (f.rep_count) replicate.requirement.count = f.rep_count->value;
        if (f.rep_percent) replicate.requirement.percentage = f.rep_percent->value;
        if (f.rep_feature) replicate.feature = FeatureSelection{f.rep_feature->first, f.rep_feature->second};
    }
    settings.merge = f.merge;
    settings.dropped_prefixes = f.dropped_prefixes;
    settings.sample_trimming = f.trim_samples;
    settings.header_trimming = f.trim_headers;
    return settings;
}

}  // namespace

std::string unescape_option_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 't' || text[i + 1] == '\\')) {
            out.push_back(text[i + 1] == 't' ? '\t' : '\\');
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

namespace {

// The pieces of the usage text that name no option.
constexpr std::string_view kUsageHead = R"(Usage: tabulome-cli [OPTIONS] PATH...
Builds one matrix from per-sample result tables: a row per sample, a column per
identifier, the sample's value in each cell ("0" where a sample lacks one).

  PATH                       an input file, or a folder searched recursively for --pattern
)";
constexpr std::string_view kUsageTail = R"(
Exit status: 0 success (warnings allowed), 1 the work failed, 2 usage error.
)";

const OptionEntry* find_option(std::string_view name) {
    for (const OptionEntry& entry : option_table())
        if (name == entry.long_name || (!entry.short_name.empty() && name == entry.short_name)) return &entry;
    return nullptr;
}

// "-o, --output FILE" as the usage text names an option.
std::string option_synopsis(const OptionEntry& entry) {
    std::string text;
    if (!entry.short_name.empty()) text = std::string(entry.short_name) + ", ";
    text += entry.long_name;
    if (!entry.value_form.empty()) text += " " + std::string(entry.value_form);
    return text;
}

// The options in the order the command writes them: the table's, each one
// followed by those written after it.
std::vector<const OptionEntry*> command_order() {
    std::vector<const OptionEntry*> order;
    auto place = [&](auto& self, const OptionEntry& entry) -> void {
        order.push_back(&entry);
        for (const OptionEntry& next : option_table())
            if (next.written_after == entry.long_name) self(self, next);
    };
    for (const OptionEntry& entry : option_table())
        if (entry.written_after.empty()) place(place, entry);
    return order;
}

}  // namespace

std::string usage_text() {
    // The help column starts after the widest synopsis and two spaces.
    constexpr std::size_t kHelpColumn = 29;
    std::string text(kUsageHead);
    for (const OptionEntry& entry : option_table()) {
        text += entry.paragraph;
        std::string line = "  " + option_synopsis(entry);
        line.resize(std::max(kHelpColumn, line.size() + 2), ' ');
        std::string_view help = entry.help;
        for (std::size_t end = help.find('\n'); end != std::string_view::npos; end = help.find('\n')) {
            text += line + std::string(help.substr(0, end)) + "\n";
            line.assign(kHelpColumn, ' ');
            help.remove_prefix(end + 1);
        }
        text += line + std::string(help) + "\n";
    }
    text += kUsageTail;
    return text;
}

CliOptions parse_cli_options(std::span<const std::string> args) {
    CliOptions options;
    FilterOptions filters;
    OptionReading reading{options, filters};
    bool only_paths = false;
    std::vector<const OptionEntry*> given;  // so that a layout leaves the options named as they are
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (only_paths || arg == "-" || !arg.starts_with("-")) {
            options.run.input.paths.push_back(arg);
            continue;
        }
        if (arg == "--") {
            only_paths = true;
            continue;
        }
        std::optional<std::string> inline_value;
        if (arg.starts_with("--")) {
            if (const auto eq = arg.find('='); eq != std::string::npos) {
                inline_value = arg.substr(eq + 1);
                arg.resize(eq);
            }
        }
        const OptionEntry* entry = find_option(arg);
        if (!entry) throw UsageError("unknown option " + arg);
        reading.again = std::ranges::find(given, entry) != given.end();
        given.push_back(entry);
        std::string value;
        if (entry->value_form.empty()) {
            if (inline_value) throw UsageError("option " + arg + " takes no value");
        } else if (inline_value) {
            value = std::move(*inline_value);
        } else {
            if (i + 1 >= args.size()) throw UsageError("option " + arg + " needs a value");
            value = args[++i];
        }
        entry->read(reading, arg, value);
    }
    options.run.filters = filter_settings(filters);
    if (options.layout) {
        // The layout fills what no option gave, wherever it stood on the line.
        InputSettings from_layout = options.run.input;
        apply_table_layout(*options.layout, from_layout);
        for (const OptionEntry& entry : option_table())
            if (entry.from_layout && std::ranges::find(given, &entry) == given.end())
                entry.from_layout(options.run.input, from_layout);
    }
    if (options.run.input.paths.empty() && !options.help && !options.version && !options.list_layouts)
        throw UsageError("no input file or folder given");
    return options;
}

std::vector<std::string> command_arguments(const RunSettings& settings) {
    std::vector<std::string> args;
    for (const OptionEntry* entry : command_order()) {
        if (!entry->write) continue;
        OptionWriting writing{args, entry->long_name};
        entry->write(settings, writing);
    }
    const std::vector<std::string>& paths = settings.input.paths;
    // A path that looks like an option is read as a path after "--".
    if (std::any_of(paths.begin(), paths.end(), [](const std::string& p) { return p.starts_with('-'); }))
        args.emplace_back("--");
    args.insert(args.end(), paths.begin(), paths.end());
    return args;
}

std::string shell_command(const std::vector<std::string>& arguments) {
    static constexpr std::string_view kPlain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./:=,+%@";
    std::string command = "tabulome-cli";
    for (const std::string& arg : arguments) {
        command += ' ';
        if (!arg.empty() && arg.find_first_not_of(kPlain) == std::string::npos) {
            command += arg;
            continue;
        }
        // Inside single quotes a shell takes every byte as it stands, but the
        // quote itself, which closes, is escaped and opens again.
        command += '\'';
        for (const char c : arg) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += '\'';
    }
    return command;
}

}  // namespace tabulome::run
