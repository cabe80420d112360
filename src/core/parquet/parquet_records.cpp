#include "core/parquet/parquet_records.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_error.h"
#include "core/record_fields.h"
#include "core/shortest_double.h"

namespace tabulome {

namespace {

// What parse_parquet sets aside before reading: records (writers keep row
// groups near a million at most) and bytes of copies per record.
constexpr std::uint64_t kMostReservedRecords = 1u << 20;
constexpr std::size_t kCopiedBytesPerRecord = 12;

// The slot of a chosen column that is not read: its position lies beyond the
// table's columns, and its field is absent.
constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

// Where a record's text goes: appended to the copies as the record rule
// leaves a field (an empty one is the cell " "), a value (`value` given) in
// the matrix's form.
void locate_copied(std::string_view text, const ValueWriter* value, std::string& copied, std::uint32_t& offset,
                   std::uint32_t& length) {
    const std::size_t start = copied.size();
    if (text.find(' ') == std::string_view::npos) copied.append(text);
    else append_as_field(text, copied);
    if (value && copied.size() > start) copied.resize(start + (*value)(copied.data() + start, copied.size() - start));
    if (copied.size() == start) {
        offset = 0;  // the " " at the copies' start
        length = 1;
        return;
    }
    offset = to_u32(start);
    length = to_u32(copied.size() - start);
}

// A slot's buffers are used again: sized once, so that no record is moved
// as they grow, and grown by an eighth more than asked so that the next
// slightly larger row group still fits.
template <typename Buffer>
void make_room(Buffer& buffer, std::size_t size) {
    if (buffer.capacity() < size) buffer.reserve(size + size / 8);
}

using ColumnBatches = std::span<const ParquetTable::ColumnBatch>;

// One parse_parquet: the table made ready, then batch after batch of each
// row group added to its records.
class ParquetRecords {
public:
    ParquetRecords(const ParquetTable& parquet, const TableLayout& layout, bool keep_lines, IdentifierIndex& keys,
                   ParsedTable& table)
        : parquet_(parquet),
          layout_(layout),
          keep_lines_(keep_lines),
          keys_(keys),
          table_(table),
          value_writer_{layout.decimal_separator, table.counts},
          with_samples_(layout.sample_position != kNoSampleColumn) {}

    void read(std::size_t first, std::size_t end, std::size_t& copied_from);

private:
    // A long table repeats a few runs and proteins: a dictionary entry's
    // field is copied and numbered once per row group, its records share it.
    struct Made {
        std::uint32_t offset = 0, length = 0, key = 0;
        bool made = false;
    };

    std::size_t start_table(std::size_t first, std::size_t end);
    void choose_columns(const TableColumns& columns);
    void start_lines();
    void add_batch(std::size_t n, ColumnBatches batch);
    void make_dictionary_fields(std::size_t n, ColumnBatches batch);
    void add_dictionary_records(std::size_t n, std::span<const std::uint32_t> sample_entries,
                                std::span<const std::uint32_t> identifier_entries, std::span<const double> numbers);
    void add_records(std::size_t n, ColumnBatches batch, std::span<const double> numbers);
    void add_extended_records(std::size_t n, ColumnBatches batch);
    void keep_line(ColumnBatches batch, std::size_t i);
    void number_unnumbered();

    std::string_view text(ColumnBatches batch, std::size_t k, std::size_t i) const {
        return slot_[k] == kAbsent ? std::string_view() : batch[slot_[k]].texts[i];
    }
    std::span<const std::uint32_t> entries(ColumnBatches batch, std::size_t k) const {
        return slot_[k] == kAbsent ? std::span<const std::uint32_t>() : batch[slot_[k]].entries;
    }
    void field(std::string_view text, std::size_t k, bool value, std::uint32_t& offset, std::uint32_t& length) {
        if (slot_[k] == kAbsent) offset = length = 0;
        else locate_copied(text, value ? &value_writer_ : nullptr, table_.copied, offset, length);
    }
    Made* made_for(std::size_t k, std::span<const std::uint32_t> entries, std::size_t i) {
        if (slot_[k] == kAbsent || entries.empty() || entries[i] == ParquetTable::kNoEntry) return nullptr;
        std::vector<Made>& by_entry = made_[k];
        if (entries[i] >= by_entry.size()) by_entry.resize(std::size_t{entries[i]} + 1);
        return &by_entry[entries[i]];
    }
    // A value given as a number is written in its place with a decimal
    // comma: no blank, never empty.
    void put_number(double number, ParsedTable::Record& record) {
        const std::size_t start = table_.copied.size();
        char text[kShortestDoubleRoom];
        bool plain_digits;
        const char* const end = put_shortest_double(text, number, ',', plain_digits);
        table_.copied.append(text, static_cast<std::size_t>(end - text));
        record.value_offset = to_u32(start);
        record.value_length = to_u32(table_.copied.size() - start);
    }

    const ParquetTable& parquet_;
    const TableLayout& layout_;
    const bool keep_lines_;
    IdentifierIndex& keys_;
    ParsedTable& table_;
    const ValueWriter value_writer_;
    const bool with_samples_;
    // The columns read, in the order sample, identifier, value: each one's
    // position in the table (`wanted_`) and among the columns read (`slot_`).
    std::vector<std::size_t> read_;
    std::array<std::size_t, 3> slot_{}, wanted_{};
    std::array<std::vector<Made>, 2> made_;  // by entry: the sample's, the identifier's
    std::vector<std::size_t> unnumbered_;    // records whose identifier came from no dictionary
    std::vector<std::uint32_t> fresh_;       // a batch's identifier entries met first
    std::vector<std::string_view> cells_;
    // A table read with further identifier columns, conditions or sample
    // columns: their columns' places among those read, all read as texts.
    TableColumns columns_;
    bool extended_ = false;
    std::vector<std::size_t> more_slots_, condition_slots_, sample_slots_;
    std::vector<std::string_view> more_fields_, condition_fields_;
    std::string joined_, prepared_;
    std::vector<std::size_t> prepared_ends_;
    std::vector<std::size_t> line_firsts_;  // of a wide table: each row's first record
};

void ParquetRecords::read(std::size_t first, std::size_t end, std::size_t& copied_from) {
    const std::size_t expected = start_table(first, end);
    copied_from = 0;
    table_.copied.assign(" ");  // the cell of an empty field, at offset 0
    // A value's text rarely takes more than a dozen bytes; identifiers and
    // samples mostly come from dictionaries, once per row group.
    make_room(table_.copied, expected * kCopiedBytesPerRecord);
    start_lines();
    // A DOUBLE value column comes as numbers, written here straight into the
    // copies, unless the read buffer wants its texts or it is read twice.
    const std::unique_ptr<bool[]> as_numbers(new bool[read_.size()]());  // by column read
    if (!extended_ && slot_[2] != kAbsent && !keep_lines_ && std::count(read_.begin(), read_.end(), wanted_[2]) == 1)
        as_numbers[slot_[2]] = true;
    for (std::size_t g = first; g < end; ++g) {
        for (std::vector<Made>& by_entry : made_) by_entry.clear();
        parquet_.read_row_group_batches(
            g, read_, [&](std::size_t n, ColumnBatches batch) { add_batch(n, batch); }, &table_.parquet_buffers,
            std::span<const bool>(as_numbers.get(), read_.size()));
    }
    if (!table_.wide_samples.empty()) number_wide_records(table_, keys_, line_firsts_);
    else number_unnumbered();
}

// Clears the slot's table for row groups [first, end), takes the header and
// the chosen columns, and sets aside room; returns the records expected.
std::size_t ParquetRecords::start_table(std::size_t first, std::size_t end) {
    table_.records.clear();
    table_.samples.clear();
    table_.known_numbers.clear();
    table_.counts = {};
    table_.file.resize(0);
    table_.first_non_utf8 = std::string::npos;
    table_.cr_only_lines = false;
    table_.header.clear();
    for (const std::string& name : parquet_.column_names()) table_.header.push_back(column_name_of(name));
    TableColumns columns = columns_of(layout_, table_.header);
    table_.wide_samples.clear();
    table_.sample_of.clear();
    table_.left_out.assign(layout_.conditions.size(), 0);
    line_firsts_.clear();
    for (SampleColumn& sample : columns.samples) table_.wide_samples.push_back(sample.name);
    std::uint64_t rows = 0;
    for (std::size_t g = first; g < end; ++g) rows += parquet_.row_group_rows(g);
    // As in a text table, the header counts as a line, whatever line it is.
    table_.line_count = static_cast<std::size_t>(rows) + (first == 0 ? layout_.header_line : 0);
    if (!columns.missing.empty() && rows > 0)
        throw FileError(parquet_.path(), missing_column_message(columns.missing, table_.header));
    // Sized once from the row count. The count comes from the footer: a
    // damaged one claiming billions is not taken at its word.
    const auto expected = static_cast<std::size_t>(std::min<std::uint64_t>(rows, kMostReservedRecords));
    make_room(table_.records, expected);
    if (with_samples_) make_room(table_.samples, expected);
    choose_columns(columns);
    columns_ = std::move(columns);
    return expected;
}

void ParquetRecords::choose_columns(const TableColumns& columns) {
    wanted_ = {with_samples_ ? columns.sample : kNoSampleColumn, columns.identifier, columns.value};
    for (std::size_t k = 0; k < 3; ++k) {
        slot_[k] = kAbsent;
        if (wanted_[k] >= table_.header.size()) continue;
        slot_[k] = read_.size();
        read_.push_back(wanted_[k]);
    }
    extended_ = columns.any_more();
    const auto read_too = [&](std::size_t position, std::vector<std::size_t>& slots) {
        slots.push_back(position < table_.header.size() ? read_.size() : kAbsent);
        if (position < table_.header.size()) read_.push_back(position);
    };
    more_slots_.clear();
    condition_slots_.clear();
    sample_slots_.clear();
    for (const std::size_t p : columns.more_identifiers) read_too(p, more_slots_);
    for (const std::size_t p : columns.conditions) read_too(p, condition_slots_);
    for (const SampleColumn& sample : columns.samples) read_too(sample.position, sample_slots_);
}

void ParquetRecords::start_lines() {
    table_.lines = StringGrid();  // a slot's table is used again
    table_.lines_kept = keep_lines_;
    if (keep_lines_) {
        table_.lines = StringGrid(layout_.column_count, 1);
        std::vector<std::string_view> names(table_.header.begin(), table_.header.end());
        table_.lines.fill_row(0, names);
    }
}

void ParquetRecords::add_batch(std::size_t n, ColumnBatches batch) {
    const std::span<const std::uint32_t> sample_entries = entries(batch, 0), identifier_entries = entries(batch, 1);
    const std::span<const double> numbers = slot_[2] == kAbsent ? std::span<const double>() : batch[slot_[2]].numbers;
    if (extended_) {
        add_extended_records(n, batch);
        return;
    }
    make_dictionary_fields(n, batch);
    if (with_samples_ && !sample_entries.empty() && !identifier_entries.empty() && !numbers.empty())
        add_dictionary_records(n, sample_entries, identifier_entries, numbers);
    else add_records(n, batch, numbers);
}

// The batch's new dictionary samples and identifiers are copied first, the
// identifiers then numbered together: the lookups overlap their waits on
// memory.
void ParquetRecords::make_dictionary_fields(std::size_t n, ColumnBatches batch) {
    const std::span<const std::uint32_t> sample_entries = entries(batch, 0), identifier_entries = entries(batch, 1);
    fresh_.clear();
    for (std::size_t i = 0; i < n; ++i) {
        if (with_samples_) {
            Made* m = made_for(0, sample_entries, i);
            if (m && !m->made) field(text(batch, 0, i), 0, false, m->offset, m->length), m->made = true;
        }
        Made* m = made_for(1, identifier_entries, i);
        if (!m || m->made) continue;
        field(text(batch, 1, i), 1, false, m->offset, m->length);
        m->made = true;
        fresh_.push_back(identifier_entries[i]);
    }
    keys_.find_or_add_each(
        fresh_.size(),
        [&](std::size_t j) {
            // Every field of a Parquet table is a copy (copied_from is 0).
            const Made& m = made_[1][fresh_[j]];
            return std::string_view(table_.copied).substr(m.offset, m.length);
        },
        [&](std::size_t j, std::size_t number) { made_[1][fresh_[j]].key = static_cast<std::uint32_t>(number); });
}

// The common case, runs and proteins from dictionaries and values as
// numbers: every lookup is an index, and the values are written straight
// into room made for all.
void ParquetRecords::add_dictionary_records(std::size_t n, std::span<const std::uint32_t> sample_entries,
                                            std::span<const std::uint32_t> identifier_entries,
                                            std::span<const double> numbers) {
    const std::size_t base = table_.copied.size();
    to_u32(base + n * kShortestDoubleRoom);  // every offset below fits
    table_.copied.resize(base + n * kShortestDoubleRoom);
    char* const copies = table_.copied.data();
    char* at = copies + base;
    // All written in the plain form: they read as numbers, as
    // reads_as_number's first look takes that form.
    bool plain = true;
    const std::size_t first_record = table_.records.size(), first_sample = table_.samples.size();
    table_.records.resize(first_record + n);
    table_.samples.resize(first_sample + n);
    ParsedTable::Record* const records = table_.records.data() + first_record;
    ParsedTable::Field* const samples = table_.samples.data() + first_sample;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t s = sample_entries[i], d = identifier_entries[i];
        // A null is the empty field's cell.
        samples[i] = s == ParquetTable::kNoEntry ? ParsedTable::Field{0, 1}
                                                 : ParsedTable::Field{made_[0][s].offset, made_[0][s].length};
        ParsedTable::Record& record = records[i];
        if (d == ParquetTable::kNoEntry) {
            record.key = 0;
            record.identifier_offset = 0;
            record.identifier_length = 1;
            unnumbered_.push_back(first_record + i);
        } else {
            const Made& m = made_[1][d];
            record.key = m.key;
            record.identifier_offset = m.offset;
            record.identifier_length = m.length;
        }
        bool plain_digits;
        char* const value_end = put_shortest_double(at, numbers[i], ',', plain_digits);
        plain &= plain_digits;
        record.value_offset = static_cast<std::uint32_t>(at - copies);
        record.value_length = static_cast<std::uint32_t>(value_end - at);
        at = value_end;
    }
    table_.copied.resize(static_cast<std::size_t>(at - copies));
    if (plain) {
        auto& known = table_.known_numbers;
        if (!known.empty() && known.back().second == first_record) known.back().second += n;
        else known.emplace_back(first_record, first_record + n);
    }
}

// Any other batch, a record at a time: fields from no dictionary are copied
// here, and values given as texts put into the matrix's form.
void ParquetRecords::add_records(std::size_t n, ColumnBatches batch, std::span<const double> numbers) {
    const std::span<const std::uint32_t> sample_entries = entries(batch, 0), identifier_entries = entries(batch, 1);
    for (std::size_t i = 0; i < n; ++i) {
        if (with_samples_) {
            ParsedTable::Field sample{};
            if (Made* m = made_for(0, sample_entries, i)) sample = {m->offset, m->length};
            else field(text(batch, 0, i), 0, false, sample.offset, sample.length);
            table_.samples.push_back(sample);
        }
        ParsedTable::Record record{};
        if (Made* m = made_for(1, identifier_entries, i)) {
            record.identifier_offset = m->offset;
            record.identifier_length = m->length;
            record.key = m->key;
        } else {
            field(text(batch, 1, i), 1, false, record.identifier_offset, record.identifier_length);
            unnumbered_.push_back(table_.records.size());
        }
        if (!numbers.empty()) put_number(numbers[i], record);
        else field(text(batch, 2, i), 2, true, record.value_offset, record.value_length);
        table_.records.push_back(record);
        if (keep_lines_) keep_line(batch, i);
    }
}

// Records with further identifier columns, conditions or sample columns, a
// row at a time from texts, as a text table's line gives them.
void ParquetRecords::add_extended_records(std::size_t n, ColumnBatches batch) {
    const auto at = [&](std::size_t slot, std::size_t i) {
        return slot == kAbsent ? std::string_view() : batch[slot].texts[i];
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (!layout_.conditions.empty()) {
            // Each field prepared as a text table's field is, the prepared
            // copies laid end to end so that the views stay valid.
            prepared_.clear();
            prepared_ends_.clear();
            for (const std::size_t slot : condition_slots_) {
                append_as_field(at(slot, i), prepared_);
                prepared_ends_.push_back(prepared_.size());
            }
            condition_fields_.clear();
            for (std::size_t k = 0, start = 0; k < prepared_ends_.size(); start = prepared_ends_[k++])
                condition_fields_.push_back(std::string_view(prepared_).substr(start, prepared_ends_[k] - start));
            if (!meets_conditions(layout_.conditions, condition_fields_, layout_.decimal_separator, table_.left_out))
                continue;
        }
        ParsedTable::Record record{};
        const std::string_view first = at(slot_[1], i);
        if (!more_slots_.empty()) {
            more_fields_.clear();
            for (const std::size_t slot : more_slots_) more_fields_.push_back(at(slot, i));
            join_identifier(first, more_fields_, joined_);
            locate_copied(joined_, nullptr, table_.copied, record.identifier_offset, record.identifier_length);
        } else {
            locate_copied(first, nullptr, table_.copied, record.identifier_offset, record.identifier_length);
        }
        if (sample_slots_.empty()) {
            if (with_samples_) {
                ParsedTable::Field sample{};
                field(text(batch, 0, i), 0, false, sample.offset, sample.length);
                table_.samples.push_back(sample);
            }
            field(text(batch, 2, i), 2, true, record.value_offset, record.value_length);
            unnumbered_.push_back(table_.records.size());
            table_.records.push_back(record);
        } else {
            const std::string_view identifier = table_.identifier(record);
            if (identifier.empty() || identifier == " ") ++table_.counts.empty_identifiers;
            bool first = true;
            for (std::uint32_t j = 0; j < sample_slots_.size(); ++j) {
                const std::string_view cell = at(sample_slots_[j], i);
                if (cell.empty() || cell == " ") continue;
                if (first) line_firsts_.push_back(table_.records.size());
                first = false;
                locate_copied(cell, &value_writer_, table_.copied, record.value_offset, record.value_length);
                table_.records.push_back(record);
                table_.sample_of.push_back(j);
            }
        }
        if (keep_lines_) keep_line(batch, i);
    }
}

// The read buffer shows the chosen columns in their places.
void ParquetRecords::keep_line(ColumnBatches batch, std::size_t i) {
    const std::size_t row = table_.lines.row_count();
    cells_.assign(std::max(layout_.column_count, read_.empty() ? 0 : *std::max_element(read_.begin(), read_.end()) + 1),
                  std::string_view{});
    for (std::size_t k = 0; k < 3; ++k)
        if (slot_[k] != kAbsent) cells_[wanted_[k]] = text(batch, k, i);
    table_.lines.set_row_count(row + 1);
    table_.lines.fill_row(row, cells_);
}

// The identifiers that came from no dictionary, numbered together once all
// are read.
void ParquetRecords::number_unnumbered() {
    keys_.find_or_add_each(
        unnumbered_.size(), [&](std::size_t j) { return table_.identifier(table_.records[unnumbered_[j]]); },
        [&](std::size_t j, std::size_t number) {
            table_.records[unnumbered_[j]].key = static_cast<std::uint32_t>(number);
        });
}

}  // namespace

void parse_parquet(const ParquetTable& parquet, std::size_t first, std::size_t end, const TableLayout& layout,
                   bool keep_lines, IdentifierIndex& keys, ParsedTable& table, std::size_t& copied_from) {
    ParquetRecords(parquet, layout, keep_lines, keys, table).read(first, end, copied_from);
}

}  // namespace tabulome
