#include "core/text/record_splitting.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/file_error.h"
#include "core/identifier_rule.h"
#include "core/parquet/parquet_table.h"
#include "core/text/text_file.h"

namespace tabulome {

namespace {

constexpr std::string_view kEmptyFieldCell = " ";

// Codes 1 to 32, or 1 to 31 when spaces count as text.
inline bool is_blank(char ch, unsigned last_blank) {
    const auto code = static_cast<unsigned char>(ch);
    return code >= 1 && code <= last_blank;
}

// Eight bytes at a time through the long runs of ordinary characters; the
// exact byte masks below set the high bit of every byte that matches.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

inline std::uint64_t bytes_equal(std::uint64_t w, unsigned char c) {
    const std::uint64_t x = w ^ (kOnes * c);
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// Bytes below n (n at most 128).
inline std::uint64_t bytes_below(std::uint64_t w, unsigned n) {
    return ~(((w & kLow7) + kOnes * (0x80 - n)) | w) & kHigh;
}

inline std::uint64_t load_word(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// The index of the first byte of a word (in memory order) whose high bit a
// mask above sets; the mask is not 0.
inline std::size_t first_marked_byte(std::uint64_t mask) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
    } else {
        return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
    }
}

// Every byte that can end an unquoted field lies below this one: blanks,
// the space, the double quote and the comma.
constexpr unsigned kFieldEndBound = '-';

// Turns the spaces of a word into underscores.
inline std::uint64_t underscore_spaces(std::uint64_t w) { return w + (bytes_equal(w, ' ') >> 7) * ('_' - ' '); }

}  // namespace

namespace {

// Drops the padding of line[start, n) as the line rule has it, moving the rest
// left, and returns the new end. Padding: a run of spaces at the start or end
// of the line or next to a comma, unless an odd number of double quotes stand
// before it. `start` is the beginning of a field, with an even number of
// quotes before it.
std::size_t drop_padding(char* s, std::size_t start, std::size_t n) {
    std::size_t out = start;
    bool odd = false;
    char before = start > 0 ? s[start - 1] : ',';
    for (std::size_t p = start; p < n;) {
        if (s[p] == ' ') {
            std::size_t q = p;
            while (q < n && s[q] == ' ') ++q;
            const bool padding = !odd && (p == 0 || before == ',' || q == n || s[q] == ',');
            if (!padding) {
                std::memmove(s + out, s + p, q - p);
                out += q - p;
            }
            p = q;
            before = ' ';
            continue;
        }
        if (s[p] == '"') odd = !odd;
        before = s[p];
        s[out++] = s[p++];
    }
    return out;
}

// How an unquoted field ends (LineCursor::scan_unquoted_field).
struct UnquotedEnd {
    std::size_t padding;  // where the padding after the field starts; the line's end when it has none
    bool spaces;          // the field holds spaces that are text
    bool stray_quote;     // a double quote inside it while fields are trimmed
};

// One line as split_record_in_place splits it: its bytes, its end (which moves
// back when the rest of the line has its padding dropped), where reading
// stands and the rule in force. Each step is named for what it reads; all are
// inlined, as they run on every field of every table.
struct LineCursor {
    char* const s;
    std::size_t n;
    const bool spaces_to_underscores;
    const unsigned last_blank;
    // With spaces as text, the spaces that pad a field are dropped. Fields are
    // trimmed as they are split while every double quote so far opened or
    // closed a quoted field; from a quote inside an unquoted field on, the
    // rest of the line has its padding dropped first (rare).
    bool trim;
    std::size_t i = 0;

    [[gnu::always_inline]] void skip_blanks() {
        while (i < n && is_blank(s[i], last_blank)) ++i;
    }
    [[gnu::always_inline]] void skip_spaces() {
        while (i < n && s[i] == ' ') ++i;
    }
    // The gap between fields: blanks, and a run of spaces that ends the line
    // or stands before a comma.
    [[gnu::always_inline]] void skip_gap() {
        skip_blanks();
        if (!trim || i >= n || s[i] != ' ') return;
        std::size_t q = i;
        while (q < n && s[q] == ' ') ++q;
        if (q == n || s[q] == ',') i = q;
    }

    // Reads an unquoted field to a blank, a comma, the end, or a run of spaces
    // that pads it. Eight bytes at a time to the next byte below '-', which
    // holds every byte that can end the field (and a few rare ones that
    // cannot, looked at one by one).
    [[gnu::always_inline]] UnquotedEnd scan_unquoted_field() {
        UnquotedEnd found{n, false, false};
        while (i < n) {
            for (; i + 8 <= n; i += 8) {
                if (const std::uint64_t marked = bytes_below(load_word(s + i), kFieldEndBound)) {
                    i += first_marked_byte(marked);
                    break;
                }
            }
            while (i < n && static_cast<unsigned char>(s[i]) >= kFieldEndBound) ++i;
            if (i == n) break;
            const char ch = s[i];
            if (ch == ',' || is_blank(ch, last_blank)) break;
            if (ch == ' ') {
                // Spaces are text here: padding only when the run ends
                // the line or stands before a comma.
                std::size_t q = i;
                while (q < n && s[q] == ' ') ++q;
                if (trim && (q == n || s[q] == ',')) {
                    found.padding = i;
                    i = q;
                    break;
                }
                found.spaces = true;
                i = q;
                continue;
            }
            if (ch == '"' && trim) {
                found.stray_quote = true;
                break;
            }
            ++i;
        }
        return found;
    }

    // The unquoted field that starts at `start`, its spaces as "_" where they
    // are text; `end` is where it ends. False when a stray quote sent the
    // line back to be split again from `start`.
    [[gnu::always_inline]] bool take_unquoted_field(std::size_t start, bool passed, std::size_t& end) {
        const UnquotedEnd found = scan_unquoted_field();
        if (found.stray_quote) {
            // The quotes no longer follow the fields: the rest of the
            // line has its padding dropped as the rule says, then is split
            // from this field on with nothing more to trim.
            n = drop_padding(s, start, n);
            trim = false;
            i = start;
            return false;
        }
        end = std::min(i, found.padding);
        if (passed) {
            end = start;  // only passed: its bytes are left as they are
        } else if (found.spaces) {
            for (std::size_t k = start; k < end; ++k)
                if (s[k] == ' ') s[k] = '_';
        }
        return true;
    }

    // Reads past a quoted field that is only passed: the same steps as
    // unquote_field, without writing, to the closing quote (a doubled quote is
    // text).
    [[gnu::always_inline]] void pass_quoted_field() {
        ++i;
        while (i < n) {
            const void* quote = std::memchr(s + i, '"', n - i);
            if (!quote) {
                i = n;
                break;
            }
            i = static_cast<std::size_t>(static_cast<const char*>(quote) - s);
            if (i + 1 < n && s[i + 1] == '"') {
                i += 2;
                continue;
            }
            ++i;
            break;
        }
    }

    // Writes the quoted field that starts at the reading position without its
    // quotes, from the opening quote on, and returns where its text ends. The
    // text is never longer than what was read, so it never overtakes the
    // reader.
    [[gnu::always_inline]] std::size_t unquote_field() {
        const char space_becomes = spaces_to_underscores ? '_' : ' ';
        std::size_t out = i;
        ++i;
        for (; i + 8 <= n; i += 8, out += 8) {
            std::uint64_t w = load_word(s + i);
            if (spaces_to_underscores) w = underscore_spaces(w);
            if (const std::uint64_t quotes = bytes_equal(w, '"')) {
                // The bytes before the quote, and on to it byte by byte.
                const std::size_t k = first_marked_byte(quotes);
                std::memmove(s + out, &w, k);
                i += k;
                out += k;
                break;
            }
            std::memcpy(s + out, &w, 8);
        }
        while (i < n) {
            if (s[i] == '"') {
                if (i + 1 < n && s[i + 1] == '"') {
                    s[out++] = '"';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            const char ch = s[i++];
            s[out++] = ch == ' ' ? space_becomes : ch;
        }
        return out;
    }

    // Moves past the gap and the comma after a field, to the next field.
    // True when the line ends right after that comma: its last field is empty.
    [[gnu::always_inline]] bool step_to_next_field() {
        // Most fields end at a comma with the next one right after it: no
        // gap to look at.
        if (i + 1 < n && s[i] == ',' && static_cast<unsigned char>(s[i + 1]) >= kFieldEndBound) {
            ++i;
            return false;
        }
        skip_gap();
        if (i >= n || s[i] != ',') return false;
        ++i;
        if (trim) skip_spaces();
        if (i == n) return true;
        skip_gap();
        return false;
    }
};

}  // namespace

void split_record_in_place(std::span<char> line, std::vector<std::string_view>& fields, std::size_t max_fields,
                           bool spaces_to_underscores, std::uint64_t passed_over) {
    fields.clear();
    if (max_fields == 0) return;
    LineCursor c{line.data(), line.size(), spaces_to_underscores, spaces_to_underscores ? 31u : 32u,
                 spaces_to_underscores};
    if (c.trim) c.skip_spaces();
    c.skip_gap();
    while (c.i < c.n) {
        const std::size_t start = c.i;
        const std::size_t position = fields.size();
        const bool passed = position < 64 && (passed_over >> position & 1);
        std::size_t end;
        if (c.s[start] != '"') {
            if (!c.take_unquoted_field(start, passed, end)) continue;
        } else if (passed) {
            c.pass_quoted_field();
            end = start;
        } else {
            end = c.unquote_field();
        }
        fields.emplace_back(c.s + start, end - start);
        if (fields.size() == max_fields) return;
        if (c.step_to_next_field()) {
            fields.emplace_back();
            return;
        }
    }
}

std::vector<std::string> split_record(std::string_view line) {
    std::string copy(line);
    std::vector<std::string_view> views;
    split_record_in_place(copy, views);
    return {views.begin(), views.end()};
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    std::size_t pos = text.find(from);
    if (pos == std::string::npos) return;
    if (from.size() == to.size()) {
        for (; pos != std::string::npos; pos = text.find(from, pos + to.size())) text.replace(pos, from.size(), to);
        return;
    }
    std::string out;
    out.reserve(text.size());
    std::size_t done = 0;
    for (; pos != std::string::npos; pos = text.find(from, done)) {
        out.append(text, done, pos - done);
        out.append(to);
        done = pos + from.size();
    }
    out.append(text, done, std::string::npos);
    text = std::move(out);
}

std::vector<std::string> list_header_names(std::string_view header_line, const SeparatorOptions& options) {
    std::string line(header_line);
    if (options.replace_header_commas) replace_all(line, ",", options.header_comma_replacer);
    if (options.use_column_separator) replace_all(line, options.diff_separator, ",");
    // Prepared as a record line, so that the names keep the fields' places.
    std::vector<std::string_view> views;
    split_record_in_place(line, views, std::numeric_limits<std::size_t>::max(), true);
    return {views.begin(), views.end()};
}

std::string column_name_of(std::string_view given) {
    std::string name;
    append_as_field(given, name);
    return name;
}

void append_as_field(std::string_view text, std::string& out) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return;
    const std::size_t start = out.size();
    out.append(text.substr(first, text.find_last_not_of(' ') - first + 1));
    std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), ' ', '_');
}

std::optional<std::size_t> find_column(const std::vector<std::string>& names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return i;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (same_identifier(names[i], name)) return i;
    return std::nullopt;
}

namespace {

// Line `header_line` of a table, empty when it has fewer lines.
std::string read_header_line(const std::string& path, std::size_t header_line) {
    if (header_line <= 1) return read_first_line(path);
    std::string text = read_text_file(path);
    if (lines_end_in_cr_only(text)) throw FileError(path, cr_only_lines_reason());
    std::string found;
    std::size_t l = 0;
    for_each_line(text, [&](std::span<char> line) {
        if (++l == header_line) found.assign(line.data(), line.size());
    });
    return found;
}

// A Parquet table's column names as the column list shows them; none for
// a text table.
std::optional<std::vector<std::string>> parquet_header_names(const std::string& path) {
    if (!ParquetTable::looks_like_parquet(path)) return std::nullopt;
    std::vector<std::string> names;
    const ParquetTable table(path);
    for (const std::string& name : table.column_names()) names.push_back(column_name_of(name));
    return names;
}

}  // namespace

std::vector<std::string> read_header_names(const std::string& path, const SeparatorOptions& options,
                                           std::size_t header_line) {
    if (auto names = parquet_header_names(path)) return std::move(*names);
    return list_header_names(read_header_line(path, header_line), options);
}

FirstHeader read_first_header(const std::vector<std::string>& paths, const SeparatorOptions& options,
                              std::size_t header_line) {
    FirstHeader header;
    for (; header.file < paths.size(); ++header.file) {
        if (auto names = parquet_header_names(paths[header.file])) {
            if (names->empty()) continue;
            header.names = std::move(*names);
            break;
        }
        const std::string line = read_header_line(paths[header.file], header_line);
        if (!line.empty()) {
            header.names = list_header_names(line, options);
            break;
        }
    }
    return header;
}

std::string empty_first_table_message(std::string_view empty, std::string_view used) {
    return "The first table " + std::string(empty) + " is empty; the columns are those of " + std::string(used) + ".";
}

std::string all_tables_empty_message(std::string_view first) {
    return "The first table " + std::string(first) + " is empty, and so is every other table.";
}

RecordSplitter::RecordSplitter(SeparatorOptions options, std::size_t column_count)
    : options_(std::move(options)), column_count_(column_count) {}

std::span<const std::string_view> RecordSplitter::split(std::span<char> line, std::size_t max_cells,
                                                        std::uint64_t passed_over) {
    // A table's own header may place a chosen column beyond the listed ones.
    const std::size_t limit = max_cells == std::numeric_limits<std::size_t>::max() ? column_count_ : max_cells;
    std::span<char> prepared = line;
    const std::string_view separator = options_.diff_separator;
    if (options_.use_column_separator && separator.size() == 1 && separator[0] != ',' &&
        std::find(line.begin(), line.end(), ',') == line.end()) {
        // Most lines of a tab-separated table hold no comma: their separators
        // turn into commas in place, and their fields stay in the line.
        const char from = separator[0];
        for (char& c : line)
            if (c == from) c = ',';
    } else if (options_.use_column_separator) {
        scratch_.assign(line.data(), line.size());
        replace_all(scratch_, ",", kCommaPlaceholder);
        replace_all(scratch_, options_.diff_separator, ",");
        prepared = scratch_;
    }
    // Padding is dropped, other spaces stay inside a record's fields as "_".
    split_record_in_place(prepared, fields_, limit, true, passed_over);

    for (auto& field : fields_) {
        if (field.empty()) {
            field = kEmptyFieldCell;
            continue;
        }
        if (options_.use_column_separator && field.find(kCommaPlaceholder) != std::string_view::npos) {
            // Back to commas, in place: the field only shrinks.
            char* const data = const_cast<char*>(field.data());
            std::size_t out = 0;
            for (std::size_t i = 0; i < field.size();) {
                if (field.substr(i).starts_with(kCommaPlaceholder)) {
                    data[out++] = ',';
                    i += kCommaPlaceholder.size();
                } else {
                    data[out++] = data[i++];
                }
            }
            field = std::string_view(data, out);
        }
    }
    return fields_;
}

}  // namespace tabulome
