#pragma once
// The command line of tabulome-cli: read into the settings of a run by the
// batch tool, and written from them by the window, which shows the command
// that gives the file it exported.

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run/run_settings.h"
#include "run/table_layouts.h"

namespace tabulome::run {

// A wrong command line; main() prints it with the usage hint and exits with 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CliOptions {
    RunSettings run;
    // The layout named by --layout, if any: its columns' messages name it.
    const ProgramLayout* layout = nullptr;
    bool list_layouts = false;  // --layout list
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// The usage text (--help): a line or more for each option of the table in
// option_table.h, between the paragraphs that name none.
std::string usage_text();

// Throws UsageError.
CliOptions parse_cli_options(std::span<const std::string> args);

// The arguments that parse_cli_options() reads back as `settings`: an option
// for each setting away from its default, then the paths. A layout the
// settings came from is not written: its settings are, which reads the same.
std::vector<std::string> command_arguments(const RunSettings& settings);

// "tabulome-cli" and the arguments as a POSIX shell reads them: each quoted
// where it holds anything but plain characters.
std::string shell_command(const std::vector<std::string>& arguments);

// "\t" stands for a tab and "\\" for a backslash; any other text is taken as
// it stands.
std::string unescape_option_text(std::string_view text);

}  // namespace tabulome::run
