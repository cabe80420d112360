#include "core/record_splitting.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/text_file.h"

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

// Turns the spaces of a word into underscores.
inline std::uint64_t underscore_spaces(std::uint64_t w) { return w + (bytes_equal(w, ' ') >> 7) * ('_' - ' '); }

}  // namespace

void split_record_in_place(std::span<char> line, std::vector<std::string_view>& fields, std::size_t max_fields,
                           bool spaces_to_underscores, std::uint64_t passed_over) {
    fields.clear();
    if (max_fields == 0) return;
    char* const s = line.data();
    const std::size_t n = line.size();
    const unsigned last_blank = spaces_to_underscores ? 31 : 32;
    const char space_becomes = spaces_to_underscores ? '_' : ' ';
    std::size_t i = 0;
    auto skip_blanks = [&] {
        while (i < n && is_blank(s[i], last_blank)) ++i;
    };

    skip_blanks();
    while (i < n) {
        std::size_t start = i;
        std::size_t end;
        const std::size_t position = fields.size();
        if (position < 64 && (passed_over >> position & 1)) {
            // The same steps as below, without writing: to the closing quote
            // (a doubled quote is text), or to the end of the field.
            if (s[i] == '"') {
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
            } else {
                for (; i + 8 <= n; i += 8) {
                    const std::uint64_t w = load_word(s + i);
                    if (const std::uint64_t ends = bytes_below(w, last_blank + 1) | bytes_equal(w, ',')) {
                        i += first_marked_byte(ends);
                        break;
                    }
                }
                while (i < n && !is_blank(s[i], last_blank) && s[i] != ',') ++i;
            }
            end = start;
        } else if (s[i] == '"') {
            // The unquoted text is written from the opening quote on; it is
            // never longer than what was read, so it never overtakes the reader.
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
            end = out;
        } else {
            for (; i + 8 <= n; i += 8) {
                std::uint64_t w = load_word(s + i);
                if (spaces_to_underscores) {
                    // Every space of a record line becomes "_", wherever it
                    // lies, so the whole word is turned at once.
                    w = underscore_spaces(w);
                    std::memcpy(s + i, &w, 8);
                }
                if (const std::uint64_t ends = bytes_below(w, last_blank + 1) | bytes_equal(w, ',')) {
                    i += first_marked_byte(ends);
                    break;
                }
            }
            for (; i < n && !is_blank(s[i], last_blank) && s[i] != ','; ++i)
                if (s[i] == ' ') s[i] = '_';  // only reached when spaces are text
            end = i;
        }
        fields.emplace_back(s + start, end - start);
        if (fields.size() == max_fields) return;
        skip_blanks();
        if (i < n && s[i] == ',') {
            if (i == n - 1) {
                fields.emplace_back();
                return;
            }
            ++i;
            skip_blanks();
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
    return split_record(line);
}

std::vector<std::string> read_header_names(const std::string& path, const SeparatorOptions& options) {
    return list_header_names(read_first_line(path), options);
}

FirstHeader read_first_header(const std::vector<std::string>& paths, const SeparatorOptions& options) {
    FirstHeader header;
    for (; header.file < paths.size(); ++header.file) {
        const std::string line = read_first_line(paths[header.file]);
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
    const std::size_t limit = std::min(max_cells, column_count_);
    std::span<char> prepared = line;
    if (options_.use_column_separator) {
        scratch_.assign(line.data(), line.size());
        replace_all(scratch_, ",", kCommaPlaceholder);
        replace_all(scratch_, options_.diff_separator, ",");
        prepared = scratch_;
    }
    // Spaces stay inside a record's fields, as "_".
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
