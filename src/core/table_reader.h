#pragma once
// Reading and splitting the input tables of a conversion, ahead of the caller
// on helper threads where the machine has more than one core: two readers
// take the tables in turn, so that reading and splitting use both cores while
// the caller enters the earlier tables into the matrix. Tables are handed out
// strictly in order, errors included. A long table is read in pieces, each
// cut after a line feed, so that no more than a few pieces per reader are
// held at once: a plain one at its cuts, a packed one (gzip, zstd) unpacked
// piece after piece in turn. A Parquet table (whatever its name)
// gives the same records from its chosen columns; as a table of many samples
// each of its row groups is a piece of its own. The records come from the
// core's two wings: text/text_records for text, parquet/parquet_records for
// Parquet; here are the threads and the hand-out in order.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/chosen_columns.h"
#include "core/identifier_index.h"
#include "core/large_block_allocator.h"
#include "core/parquet/parquet_table.h"
#include "core/string_grid.h"
#include "core/text/input_format.h"
#include "core/text/record_splitting.h"
#include "core/text/text_file.h"

namespace tabulome {

// The records of one table: identifier and value of each record line, the
// value already in the matrix's form (put_in_matrix_form). Each reader numbers the identifiers it
// meets under the identifier rule (the first one it meets gets 0), so that
// the caller needs a hash lookup only for an identifier new to that reader.
struct ParsedTable {
    struct Record {
        std::uint32_t key;  // the reader's number for the identifier
        std::uint32_t identifier_offset, identifier_length;
        std::uint32_t value_offset, value_length;
    };
    // The file's text, split in place: most records point into it.
    TextBuffer file;
    // Offsets from file.size() on point into this: the fields that had to be
    // copied (a line split at another separator) and the cell of an empty field.
    std::string copied;
    std::vector<Record, LargeBlockAllocator<Record>> records;
    // Only when the layout names a sample column: each record's sample
    // field, as (offset, length) like the fields above; empty when the field
    // was absent.
    struct Field {
        std::uint32_t offset, length;
    };
    std::vector<Field> samples;
    // Only of a wide table: the names of its sample columns in column order
    // (on every piece of it), and for each record the index of its column
    // there. An empty cell gives no record.
    std::vector<std::string> wide_samples;
    std::vector<std::uint32_t> sample_of;
    // Per condition of the layout: the records it left out.
    std::vector<std::size_t> left_out;
    std::size_t reader = 0;      // which reader's numbers `key` holds
    std::size_t file_index = 0;  // the table's index among the files
    bool last_part = true;       // the table ends here (a long one may come in pieces)
    std::size_t line_count = 0;
    // A whole table whose lines end in CR only (lines_end_in_cr_only): read as one line.
    bool cr_only_lines = false;
    // The first byte that was not UTF-8 (the table was read as Windows-1252), or npos.
    std::size_t first_non_utf8 = std::string::npos;
    StringGrid lines;         // every line split into cells, only when asked for
    bool lines_kept = false;  // `lines` holds this part's lines
    // The names of the table's header line (that of the whole table for a
    // piece), empty when the table has no header line.
    std::vector<std::string> header;
    // What the records tell for the table's warnings, counted by the reader:
    // records with an empty identifier, values given and, of these, the ones
    // that do not read as numbers, the first of them as an example. A whole
    // table stops looking once more than half of its records read as numbers,
    // as it can no longer warn of values that are no numbers. Values with
    // several decimal marks (thousands separators) are counted through.
    struct FieldCounts {
        std::size_t empty_identifiers = 0, values = 0, not_numbers = 0, grouped = 0;
        std::string first_not_number, first_grouped;
        // The values were counted as they were written (a text table), each
        // one: the counts need no second look at them.
        bool values_counted = false;
    };
    FieldCounts counts;
    // Runs [begin, end) of records whose values are known to read as numbers
    // (written from a Parquet table's DOUBLEs): counting need not read them.
    std::vector<std::pair<std::size_t, std::size_t>> known_numbers;

    std::string_view identifier(const Record& r) const { return text(r.identifier_offset, r.identifier_length); }
    std::string_view value(const Record& r) const { return text(r.value_offset, r.value_length); }
    std::string_view sample(std::size_t record) const { return text(samples[record].offset, samples[record].length); }

private:
    friend class TableReader;
    std::size_t copied_from = 0;  // offsets at or beyond it point into `copied`
    std::string_view text(std::uint32_t offset, std::uint32_t length) const {
        return offset < copied_from ? std::string_view(file.data() + offset, length)
                                    : std::string_view(copied.data() + (offset - copied_from), length);
    }

public:
    // A Parquet table's page buffers, kept with the slot from one row group
    // read into it to the next.
    ParquetTable::ReadBuffers parquet_buffers;
};

inline constexpr std::size_t kNoSampleColumn = static_cast<std::size_t>(-1);

struct TableLayout {
    std::size_t column_count;  // the width of a split line; further fields are dropped
    std::size_t identifier_position;
    std::size_t value_position;
    SeparatorOptions separators;
    std::size_t sample_position = kNoSampleColumn;  // tables that hold many samples
    // Tables larger than twice this, and packed tables, are read in pieces
    // of about this many bytes, each cut after a line feed, so that one long
    // table is split on every reader and is never held whole; 0 reads every
    // table whole.
    std::uint64_t piece_bytes = 0;
    // Columns chosen by name are found in each table's own header, at its
    // first column of that name; the positions above then hold for none.
    // A table whose header lacks one fails (FileError) at its first record.
    std::optional<std::string> identifier_name{}, value_name{}, sample_name{};
    // The header is this line (from 1); the lines before it are skipped.
    std::size_t header_line = 1;
    // The last table's lines, kept for the caller, are kept whole up to this
    // size of its file; a larger table is read in pieces like the others, and
    // only its first piece's lines are kept, so that the lines never cost
    // more memory than a piece. Of a Parquet table of many samples, only its
    // first row group's lines are kept, whatever its size.
    std::uint64_t kept_lines_bytes = std::uint64_t{256} << 20;
    // A decimal mark the values may have besides the point and the comma.
    std::string decimal_separator = ",";
    // Further identifier columns, their fields joined to the first's by "/".
    std::vector<ChosenColumn> more_identifiers{};
    // Wide tables: the patterns of the sample columns (find_sample_columns);
    // the value column is then not read. Empty: not wide.
    std::vector<std::string> sample_patterns{};
    bool whole_path_sample_names = false;
    // Records are kept only where every condition holds; those left out are
    // counted by the first condition they fail.
    std::vector<ColumnCondition> conditions{};
};

// A piece of a table held something only reading the whole table handles (a
// NUL or Ctrl+Z byte, text that is not UTF-8, UTF-16 or no text table at
// all): the caller starts again with whole tables. Names the table, what was
// met and where, for a table too large to be read whole.
class NeedsWholeTables : public std::runtime_error {
public:
    NeedsWholeTables(std::string path, std::string what)
        : std::runtime_error("a piece of a table needs the whole table"),
          path_(std::move(path)),
          what_(std::move(what)) {}
    const std::string& path() const { return path_; }
    // "a NUL byte at byte N" and the like.
    const std::string& found() const { return what_; }

private:
    std::string path_, what_;
};

class TableReader {
public:
    // `keep_last_lines`: the last table also gets all its lines split.
    // `helpers`: the number of reading threads; kByMachine takes one per core
    // up to two, and none on a single core or for a single table. With none
    // the tables are read in next() itself.
    static constexpr std::size_t kByMachine = static_cast<std::size_t>(-1);
    TableReader(const std::vector<std::string>& files, TableLayout layout, bool keep_last_lines,
                std::size_t helpers = kByMachine);
    ~TableReader();
    TableReader(const TableReader&) = delete;
    TableReader& operator=(const TableReader&) = delete;

    // The next table (or piece of one) in file order, nothing after the
    // last; throws that table's FileError, also FileError::changed_while_read
    // with the last piece of a table that changed while its pieces were read
    // (each table is read through one descriptor). The table is the caller's
    // until the next call. While it waits for a reader, `while_waiting` is
    // called every few milliseconds (a window paints meanwhile).
    ParsedTable* next(const std::function<void()>& while_waiting = {});
    // The number of readers, each with its own identifier numbers.
    std::size_t reader_count() const { return readers_.size(); }
    // The records of the Parquet tables among the files, by their footers.
    std::uint64_t parquet_records() const;

private:
    struct Slot {
        ParsedTable table;
        std::exception_ptr error;
        bool ready = false;
        bool end = false;              // no table: all were read
        std::size_t finishes = kNone;  // the file whose last piece this is
    };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // A packed table read in pieces: unpacked in turn, the text after the
    // last piece's cut kept for the next.
    struct PackedPieces {
        std::shared_ptr<const TableFile> file;
        std::unique_ptr<PackedTableStream> stream;
        std::string carry;
        bool started = false, ended = false;
        std::string header;                 // the header line, for the pieces after the first
        std::uint64_t unpacked = 0;         // bytes of text handed out in pieces
        std::uint64_t offset_of_piece = 0;  // where the last piece handed out starts
    };
    // What one reader keeps from table to table.
    struct Reader {
        explicit Reader(const TableLayout& layout) : splitter(layout.separators, layout.column_count) {}
        RecordSplitter splitter;
        IdentifierIndex keys;
        std::thread thread;
    };
    static constexpr std::size_t kSlotsPerReader = 2;

    void read_ahead(std::size_t reader);
    void stop_helpers();
    void parse_into(std::size_t index, std::size_t reader, Slot& slot);
    // Waits for the turn of `index`, then takes the part it reads (and a
    // packed table's next piece into `slot`); kNone when all were taken.
    std::size_t claim(std::size_t index, Slot& slot, bool& first_piece, bool& last_piece, std::uint64_t& offset);
    // Unpacks the next piece of a packed table into `text`.
    void unpack_piece(std::size_t file, TextBuffer& text, bool& first, bool& last);
    Slot& slot_of(std::size_t index) { return slots_[index % slots_.size()]; }

    struct Part {
        std::size_t file;
        std::uint64_t begin = 0, end = 0;  // bytes; of a Parquet table its row groups
        bool whole = true;
        bool last = true;
        bool parquet = false;
        bool packed = false;  // pieces unpacked in turn, as many as its text makes
    };
    // Whether file f's lines are kept for the caller: the last table's.
    bool keeps_lines(std::size_t f) const { return keep_last_lines_ && f + 1 == files_.size(); }
    void plan_parts();
    // Where the first piece of the table of part `index` ends.
    std::uint64_t first_piece_end(std::size_t index) const;
    // The one descriptor a long table's pieces are read through; the first
    // piece due opens it. Throws FileError, also when the name no longer
    // leads to the version the cuts were found in.
    std::shared_ptr<const TableFile> open_for_pieces(std::size_t file);
    // Once the last piece is read: closes the table, throwing FileError when
    // it changed while it was read.
    void finish_pieces(std::size_t file);

    const std::vector<std::string>& files_;
    std::vector<Part> parts_;
    std::vector<FileVersion> planned_;  // per file read in pieces: the version cut
    std::vector<std::shared_ptr<const TableFile>> open_;
    // Per Parquet table: its footer, read once while the parts are planned
    // (none when that failed: its part then reads it again and fails in turn).
    std::vector<std::shared_ptr<const ParquetTable>> parquet_;
    std::vector<std::unique_ptr<PackedPieces>> packed_;  // per file
    std::mutex open_mutex_;
    const TableLayout layout_;
    const bool keep_last_lines_;
    std::vector<Reader> readers_;
    std::vector<Slot> slots_;
    std::size_t next_ = 0;
    bool holding_ = false;  // the caller still holds the table of next_ - 1
    bool ended_ = false;    // next() gave nothing: all were read
    bool threaded_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;

    // Parts are taken strictly in order of their indexes, one at a time: a
    // packed table's pieces exist only as they are unpacked.
    std::mutex claim_mutex_;
    std::condition_variable claim_turn_;
    std::size_t claimed_ = 0;   // the next index to take a part
    std::size_t cursor_ = 0;    // the next part
    bool claims_open_ = false;  // every reader started (or none will)
    bool claims_stopped_ = false;
};

}  // namespace tabulome
