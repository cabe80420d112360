#include "core/text/text_records.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

#include "core/file_error.h"
#include "core/record_fields.h"
#include "core/text/text_decoding.h"

namespace tabulome {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A piece holds only UTF-8 text, as the whole table would read it unchanged;
// anything else sends the caller back to whole tables. The byte-order mark
// that starts a first piece is dropped, as reading the table whole drops it.
// `begin`: the piece's place in the table's (unpacked) text.
void check_piece(const std::string& path, TextBuffer& buffer, std::uint64_t begin, bool first) {
    const std::string_view text = buffer.view();
    const auto at = [&](std::size_t offset) { return " at byte " + std::to_string(begin + offset); };
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        throw NeedsWholeTables(path, "a NUL byte" + at(nul));
    if (const std::size_t eof = text.find('\x1A'); eof != std::string_view::npos)
        throw NeedsWholeTables(path, "a Ctrl+Z byte" + at(eof));
    if (const std::size_t bad = first_invalid_utf8(text); bad != std::string_view::npos)
        throw NeedsWholeTables(path, "text that is not UTF-8" + at(bad));
    if (first && text.starts_with(kByteOrderMark)) buffer.assign(text.substr(kByteOrderMark.size()));
}

// Reads bytes [begin, end) of a plain long table into `buffer`.
void read_piece(const TableFile& file, std::uint64_t begin, std::uint64_t end, TextBuffer& buffer) {
    buffer.resize(static_cast<std::size_t>(end - begin));
    // The cuts were found on this very file: a piece cut short means it shrank.
    if (file.read_at(begin, buffer.data(), buffer.size()) < buffer.size())
        throw FileError::changed_while_read(file.path());
    check_piece(file.path(), buffer, begin, begin == 0);
}

// The header line of a table read in pieces, for a piece after the first:
// it lies in the table's first bytes, or the table is read whole.
std::string header_line_of_pieces(const TableFile& file, std::uint64_t first_piece_end, std::size_t header_line) {
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(first_piece_end, 64 << 10)), '\0');
    head.resize(file.read_at(0, head.data(), head.size()));
    if (auto line = line_of(head, header_line)) return *std::move(line);
    throw NeedsWholeTables(file.path(), "a header line beyond its first " + std::to_string(head.size()) + " bytes");
}

}  // namespace

std::optional<std::string> line_of(std::string_view head, std::size_t header_line) {
    if (head.starts_with(kByteOrderMark)) head.remove_prefix(kByteOrderMark.size());
    std::size_t start = 0;
    for (std::size_t l = 1;; ++l) {
        const std::size_t lf = head.find('\n', start);
        if (lf == std::string_view::npos) return std::nullopt;
        if (l == header_line) {
            std::string line(head.substr(start, lf - start));
            std::erase(line, '\r');
            return line;
        }
        start = lf + 1;
    }
}

void parse_table(const std::string& path, const TableLayout& layout, bool keep_lines, RecordSplitter& splitter,
                 IdentifierIndex& keys, ParsedTable& table, std::size_t& copied_from, PieceOfTable part,
                 std::uint64_t first_piece_end, bool* parquet) {
    table.records.clear();
    table.samples.clear();
    table.known_numbers.clear();
    table.counts = {};
    const ValueWriter value_writer{layout.decimal_separator, table.counts, true};
    table.counts.values_counted = true;
    const bool with_samples = layout.sample_position != kNoSampleColumn;
    table.line_count = 0;
    const bool piece = part.file || part.unpacked;
    if (part.file) {
        read_piece(*part.file, part.begin, part.end, table.file);
        table.first_non_utf8 = std::string::npos;
    } else if (part.unpacked) {
        check_piece(path, table.file, part.begin, part.first);
        table.first_non_utf8 = std::string::npos;
    } else {
        table.first_non_utf8 = read_text_file(path, table.file, parquet);
        if (parquet && *parquet) return;
    }
    // A packed table that came in one piece is read as whole.
    table.cr_only_lines = (!piece || (part.first && part.last)) && lines_end_in_cr_only(table.file.view());
    const bool has_header = !piece || part.first;
    const std::size_t header_index = std::max<std::size_t>(layout.header_line, 1) - 1;
    // A slot's table is used again: lines not kept must not stay from before.
    table.lines = keep_lines ? StringGrid(layout.column_count, 1) : StringGrid();
    table.lines_kept = keep_lines;
    TableColumns columns{};
    std::size_t needed = 0;
    std::uint64_t passed_over = 0;
    // Where this table's columns are, from its header's names.
    const auto take_header = [&](std::string_view line) {
        table.header = list_header_names(line, layout.separators);
        columns = columns_of(layout, table.header);
        needed = columns.needed(with_samples);
        // The fields before the last one needed that no record keeps are
        // only passed over.
        passed_over = 0;
        for (std::size_t p = 0; p < std::min<std::size_t>(needed, 64); ++p)
            if (p != columns.identifier && p != columns.value && !(with_samples && p == columns.sample))
                passed_over |= std::uint64_t{1} << p;
        const auto keep = [&](std::size_t p) {
            if (p < 64) passed_over &= ~(std::uint64_t{1} << p);
        };
        for (const std::size_t p : columns.more_identifiers) keep(p);
        for (const std::size_t p : columns.conditions) keep(p);
        for (const SampleColumn& sample : columns.samples) keep(sample.position);
        table.wide_samples.clear();
        for (SampleColumn& sample : columns.samples) table.wide_samples.push_back(std::move(sample.name));
    };
    table.sample_of.clear();
    table.left_out.assign(layout.conditions.size(), 0);
    const bool wide = !layout.sample_patterns.empty();
    // The fields of the further identifiers and conditions of a record, and
    // the identifier joined from them.
    std::vector<std::string_view> more_fields, condition_fields;
    std::string joined;
    std::vector<std::size_t> line_firsts;  // of a wide table: each line's first record
    table.header.clear();
    if (has_header) take_header({});  // a table without a header line has no records
    else take_header(part.header ? *part.header : header_line_of_pieces(*part.file, first_piece_end, header_index + 1));

    // Split in place, the fields of a record lie in the file's text and are
    // pointed at; a line the splitter splits in a copy (one holding a comma,
    // of a table with another separator) has its fields copied out, and so
    // has every line of a text beyond the 32-bit offsets.
    char* const base = table.file.data();
    const std::size_t base_size = table.file.size();
    const bool copy_fields = base_size >= kOffsetLimit;
    copied_from = copy_fields ? 0 : base_size;
    table.copied.assign(" ");  // the cell of an empty field, at offset copied_from
    const auto inside = [&](std::string_view field) {
        const auto p = reinterpret_cast<std::uintptr_t>(field.data());
        const auto b = reinterpret_cast<std::uintptr_t>(base);
        return p >= b && p - b + field.size() <= base_size;
    };
    // Where a field's text is found, with an offset into the file's text or,
    // from copied_from on, into the copies.
    const auto locate = [&](std::string_view field, std::uint32_t& offset, std::uint32_t& length) {
        length = to_u32(field.size());
        if (field.empty()) {
            offset = 0;
        } else if (!copy_fields && inside(field)) {
            offset = static_cast<std::uint32_t>(field.data() - base);
        } else if (field == " ") {
            offset = static_cast<std::uint32_t>(copied_from);
        } else {
            offset = to_u32(copied_from + table.copied.size());
            table.copied.append(field);
            to_u32(copied_from + table.copied.size());
        }
    };
    // A value, where locate put it, in the matrix's form; a copy that
    // shrinks is the last one made.
    const auto locate_value = [&](std::string_view field, std::uint32_t& offset, std::uint32_t& length) {
        locate(field, offset, length);
        if (length == 0) return;
        const bool copied = offset >= copied_from;
        char* const text = copied ? table.copied.data() + (offset - copied_from) : base + offset;
        const std::size_t written = value_writer(text, length);
        if (written == length) return;
        if (copied) table.copied.resize(table.copied.size() - (length - written));
        length = static_cast<std::uint32_t>(written);
    };

    for_each_line(table.file.span(), [&](std::span<char> line) {
        const std::size_t l = table.line_count++;
        const bool header = has_header && l <= header_index;  // the header and the lines above it
        if (has_header && l == header_index) take_header(std::string_view(line.data(), line.size()));
        const auto cells = keep_lines ? splitter.split(line, std::max(layout.column_count, needed))
                                      : splitter.split(line, header ? 0 : needed, header ? 0 : passed_over);
        if (keep_lines) {
            if (l >= table.lines.row_count()) table.lines.set_row_count(l + 1);
            table.lines.fill_row(l, cells);
        }
        if (header) return;
        if (!columns.missing.empty()) throw FileError(path, missing_column_message(columns.missing, table.header));

        ParsedTable::Record record{};
        if (columns.any_more()) {
            if (!layout.conditions.empty()) {
                condition_fields.clear();
                for (const std::size_t p : columns.conditions) condition_fields.push_back(cell_at(cells, p));
                if (!meets_conditions(layout.conditions, condition_fields, layout.decimal_separator, table.left_out))
                    return;
            }
            if (!columns.more_identifiers.empty()) {
                more_fields.clear();
                for (const std::size_t p : columns.more_identifiers) more_fields.push_back(cell_at(cells, p));
                join_identifier(cell_at(cells, columns.identifier), more_fields, joined);
                locate(joined, record.identifier_offset, record.identifier_length);
            } else {
                locate(cell_at(cells, columns.identifier), record.identifier_offset, record.identifier_length);
            }
            if (wide) {
                // A value in each sample column; an empty cell is none.
                const std::string_view identifier = table.identifier(record);
                if (identifier.empty() || identifier == " ") ++table.counts.empty_identifiers;
                bool first = true;
                for (std::uint32_t j = 0; j < columns.samples.size(); ++j) {
                    const std::string_view cell = cell_at(cells, columns.samples[j].position);
                    if (cell.empty() || cell == " ") continue;
                    if (first) line_firsts.push_back(table.records.size());
                    first = false;
                    locate_value(cell, record.value_offset, record.value_length);
                    table.records.push_back(record);
                    table.sample_of.push_back(j);
                }
                return;
            }
        } else {
            locate(cell_at(cells, columns.identifier), record.identifier_offset, record.identifier_length);
        }
        if (with_samples) {
            ParsedTable::Field sample{};
            locate(cell_at(cells, columns.sample), sample.offset, sample.length);
            table.samples.push_back(sample);
        }
        locate_value(cell_at(cells, columns.value), record.value_offset, record.value_length);
        table.records.push_back(record);
    });
    // The identifiers are numbered once the table is split, so that their
    // lookups can fetch memory ahead.
    if (wide) {
        number_wide_records(table, keys, line_firsts);
        return;
    }
    keys.find_or_add_each(
        table.records.size(), [&](std::size_t i) { return table.identifier(table.records[i]); },
        [&](std::size_t i, std::size_t number) { table.records[i].key = static_cast<std::uint32_t>(number); });
}

}  // namespace tabulome
