#pragma once
// Finding the input tables in a folder tree.

#include <string>
#include <string_view>
#include <vector>

namespace tabulome {

// Whether a file name matches a pattern: "*" stands for any run of
// characters, "?" for one character, letters a to z match regardless of case,
// and the pattern must match the whole name.
bool matches_file_pattern(std::string_view name, std::string_view pattern);

// Orders names naturally: runs of digits by their value, other text with the
// a-to-z folding; names equal under that are ordered by their bytes.
bool natural_less(std::string_view a, std::string_view b);

// The full paths of the regular files (or links to them) under `folder`, at
// any depth, whose names match any of the patterns, each file once. Within a
// folder, entries are taken in natural order; the files of a folder come
// before its subfolders, and each subfolder's whole tree before the next.
// Symbolic links to folders are followed; a folder reached again (a link back
// to an ancestor or to a folder searched already) is searched once. Matching
// names that are no regular file (a FIFO, socket or device, which would block
// or never end when read) are left out. When `warnings` is given, it receives
// a line for each of those and for each folder that could not be read, or not
// wholly. An empty folder text, or no pattern, finds nothing.
std::vector<std::string> search_input_files(const std::string& folder, const std::vector<std::string>& patterns,
                                            std::vector<std::string>* warnings = nullptr);

// A list as one text, " | " between its parts, as the window's fields and the
// report show file-name patterns, sample-column patterns and conditions: a
// "|" is in no file name a Windows machine can hold, so it cannot be part of
// a pattern that matters.
std::string bar_list_text(const std::vector<std::string>& parts);

// The parts of such a text: split at each "|", the spaces around each part
// dropped (those within it stay), empty parts left out.
std::vector<std::string> bar_list_from_text(std::string_view text);

// Whether a file name ends as the tables of common programs do: .csv, .tsv,
// .tab, .txt, .parquet, .sf (salmon) or .results (RSEM), each also followed
// by .gz or .zst, letters a to z in either case.
bool looks_like_table_name(std::string_view name);

// What a search that found nothing says: "No files found.", then which
// folders hold no file named by which patterns, and up to five of the files
// in them that look like tables (looks_like_table_name), so that the user
// sees which pattern to give; `pattern_choice` names the control or option
// that sets the patterns ("--pattern"). Below one folder the tables are named
// by their path within it, below several by the folder's path too.
std::string no_files_found_message(const std::vector<std::string>& folders, const std::vector<std::string>& patterns,
                                   std::string_view pattern_choice);

// "FOLDER: not searched: REASON" (the system's text for the error)
std::string unsearched_folder_message(std::string_view folder, std::string_view reason);

// "FILE: not a regular file, skipped"
std::string not_regular_file_message(std::string_view path);

// The sample name of an input file: its name without the folder, decoded as
// table contents are (UTF-8 where valid, else Windows-1252).
std::string sample_name_of(std::string_view path);

}  // namespace tabulome
