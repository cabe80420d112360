// Fuzz property: any bytes read as a table file either give valid UTF-8 text
// or, when they hold a NUL byte before the first Ctrl+Z, a FileError; the
// text, its lines, its header names and its records agree with the models.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "core/file_error.h"
#include "core/table_reader.h"
#include "core/text/record_splitting.h"
#include "core/text/text_decoding.h"
#include "core/text/text_file.h"
#include "fuzz_checks.h"
#include "fuzz_support.h"
#include "input_models.h"

namespace tabulome::fuzz {

namespace {

// Invalid UTF-8 is read as Windows-1252: one character a byte, ASCII and
// 0xA0 to 0xFF as the same code points, 0x80 to 0x9F as something not ASCII.
std::string check_single_byte_decoding(std::string_view bytes, std::string_view text) {
    const std::vector<char32_t> points = model_code_points(text);
    if (points.size() != bytes.size())
        return "decoding as Windows-1252 gave " + std::to_string(points.size()) + " characters for " +
               std::to_string(bytes.size()) + " bytes";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const bool same = byte < 0x80 || byte >= 0xA0;
        if (same ? points[i] != byte : points[i] < 0x80)
            return "decoding as Windows-1252 turned byte " + std::to_string(byte) + " at " + std::to_string(i) +
                   " into code point " + std::to_string(static_cast<unsigned long>(points[i]));
    }
    return {};
}

std::string check_text(std::string_view bytes, const std::string& text, std::size_t reported) {
    const std::size_t invalid = model_first_invalid_utf8(bytes);
    if (reported != invalid)
        return "read_text_file reported the first byte not UTF-8 at " + std::to_string(reported) + ", it is at " +
               std::to_string(invalid);
    if (first_invalid_utf8(bytes) != invalid)
        return "first_invalid_utf8 gave " + std::to_string(first_invalid_utf8(bytes)) + ", well-formed UTF-8 ends at " +
               std::to_string(invalid);
    std::string decoded(bytes);
    if (decode_input_text(decoded) != invalid) return "decode_input_text reported another first invalid byte";
    if (decoded != text) return "decode_input_text and read_text_file disagree";
    if (model_first_invalid_utf8(text) != std::string_view::npos)
        return "the text read is not valid UTF-8 at byte " + std::to_string(model_first_invalid_utf8(text));
    if (invalid != std::string_view::npos) return check_single_byte_decoding(bytes, text);
    const std::string_view expected = bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
    if (text != expected) return "valid UTF-8 was changed in reading: " + printable(text);
    return {};
}

// The layout the reader is driven with: three cells a line, identifier in the
// first, value in the third.
constexpr std::size_t kColumns = 3, kIdentifier = 0, kValue = 2;

std::string check_records(const std::string& path, std::string_view bytes, const std::vector<std::string>& lines) {
    const std::vector<std::string> files{path};
    TableReader reader(files, {kColumns, kIdentifier, kValue, {}}, true);
    const ParsedTable& table = *reader.next();
    if (table.first_non_utf8 != model_first_invalid_utf8(bytes))
        return "the table reader reported the first byte not UTF-8 at " + std::to_string(table.first_non_utf8);
    if (table.line_count != lines.size())
        return "the table reader counted " + std::to_string(table.line_count) + " lines, the line rule " +
               std::to_string(lines.size());
    if (table.records.size() + 1 != lines.size())
        return "the table reader gave " + std::to_string(table.records.size()) + " records for " +
               std::to_string(lines.size()) + " lines";
    if (table.lines.row_count() != lines.size())
        return "the kept lines have " + std::to_string(table.lines.row_count()) + " rows";
    for (std::size_t l = 0; l < lines.size(); ++l) {
        std::vector<std::string> cells = model_record_cells(lines[l], {}, kColumns, kColumns);
        cells.resize(kColumns);
        for (std::size_t c = 0; c < kColumns; ++c)
            if (table.lines.cell(c, l) != cells[c])
                return "kept line " + std::to_string(l) + " " + printable(lines[l]) + " has cell " + std::to_string(c) +
                       " " + printable(table.lines.cell(c, l)) + ", the record rule gives " + printable(cells[c]);
        if (l == 0) continue;
        const ParsedTable::Record& record = table.records[l - 1];
        const std::string value = model_matrix_value(cells[kValue], ",");
        if (table.identifier(record) != cells[kIdentifier] || table.value(record) != value)
            return "record " + std::to_string(l) + " " + printable(lines[l]) + " gave " +
                   printable(table.identifier(record)) + " = " + printable(table.value(record)) + ", expected " +
                   printable(cells[kIdentifier]) + " = " + printable(value);
    }
    return {};
}

}  // namespace

std::string check_table_reading(std::string_view input) {
    try {
        const std::string path = write_scratch_file("table.csv", input);
        if (outside_the_text_rule(input)) {
            std::string text;
            try {
                read_text_file(path, text);
            } catch (const FileError&) {}
            return {};
        }
        const std::string_view bytes = input.substr(0, input.find('\x1A'));
        const bool binary = bytes.find('\0') != std::string_view::npos;

        std::string text;
        std::size_t reported_invalid = 0;
        try {
            reported_invalid = read_text_file(path, text);
        } catch (const FileError& e) {
            if (binary) return {};
            return std::string("read_text_file failed on a file without NUL bytes: ") + e.what();
        }
        if (binary) return "read_text_file took a file with a NUL byte as text";
        if (std::string failure = check_text(bytes, text, reported_invalid); !failure.empty()) return failure;

        const std::vector<std::string> lines = model_lines(text);
        if (split_lines(text) != lines)
            return "split_lines gave " + printable(split_lines(text)) + ", the line rule " + printable(lines);

        // Lines that end in a carriage return alone (no line feed anywhere, a
        // carriage return with other text after it) give no header: the
        // reading says so rather than listing the whole text as one line.
        bool cr_only = text.find('\n') == std::string::npos;
        if (cr_only) {
            const std::size_t cr = text.find('\r');
            cr_only = cr != std::string::npos && text.find_first_not_of('\r', cr) != std::string::npos;
        }
        SeparatorOptions tabs;
        tabs.use_column_separator = true;
        tabs.diff_separator = "\t";
        for (const SeparatorOptions& options : {SeparatorOptions{}, tabs}) {
            if (cr_only) {
                try {
                    read_header_names(path, options);
                    return "read_header_names listed a table whose lines end in CR only";
                } catch (const FileError&) {
                    continue;
                }
            }
            const std::vector<std::string> names = read_header_names(path, options);
            const std::vector<std::string> expected = model_header_names(lines.front(), options);
            if (names != expected)
                return "read_header_names gave " + printable(names) + ", the field rule " + printable(expected);
        }
        return check_records(path, bytes, lines);
    } catch (const std::exception& e) {
        return std::string("unexpected exception: ") + e.what();
    }
}

}  // namespace tabulome::fuzz
