#pragma once
// A Parquet table read as text records: its footer read once, then the chosen
// flat columns of one row group at a time, each value as the text the long
// table rules take (strings their bytes, integers decimal, FLOAT and DOUBLE
// the shortest text that reads back as the same value in that type, booleans
// true/false, decimals with their scale's digits, null an empty field).
// Only the chosen columns' pages are read and unpacked. Row groups are
// independent: read_row_group may run on several threads at once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/text_file.h"

namespace tabulome {

class ParquetTable {
public:
    // One record's texts, in the order the columns were chosen. The views hold
    // until the call returns.
    using OnRow = std::function<void(std::span<const std::string_view> texts)>;

    // Whether a file starting with `head` and ending with `tail` is Parquet:
    // "PAR1" at both ends.
    static bool looks_like_parquet(std::string_view head, std::string_view tail);
    static bool looks_like_parquet(const std::string& path);

    // Opens the file and reads its footer. Throws FileError naming the table
    // and what is wrong with it.
    explicit ParquetTable(std::string path);
    ~ParquetTable();
    ParquetTable(const ParquetTable&) = delete;
    ParquetTable& operator=(const ParquetTable&) = delete;

    const std::string& path() const { return path_; }
    // The table's top-level columns in schema order, as #N counts them. A
    // nested, list or map column is listed by its name but cannot be chosen.
    const std::vector<std::string>& column_names() const { return names_; }
    // Throws FileError naming the column when it cannot be read as text: a
    // nested, list or map column, or a type this reader does not turn into text.
    void check_choosable(std::size_t column) const;

    std::uint64_t file_size() const { return size_; }
    std::uint64_t row_count() const { return row_count_; }
    std::size_t row_group_count() const { return groups_.size(); }
    std::uint64_t row_group_rows(std::size_t group) const;

    // Calls on_row with the texts of `columns` (indexes into column_names;
    // one may come twice) for every record of the row group, in order.
    // Throws FileError for a column that cannot be chosen or damaged data;
    // whatever on_row throws passes through.
    class ReadBuffers;
    void read_row_group(std::size_t group, std::span<const std::size_t> columns, const OnRow& on_row,
                        ReadBuffers* buffers = nullptr) const;
    // The same a batch of records at a time, for callers that take each
    // dictionary entry once: per chosen column, the batch's texts and, when
    // they come from the column chunk's dictionary, each one's entry in it
    // (kNoEntry for a null); no entries otherwise. An entry stands for the
    // same text throughout the row group, and for nothing beyond it.
    // A DOUBLE column the caller takes as numbers hands a batch of plain
    // values without a null as `numbers` instead (texts and entries empty),
    // for a caller that writes them where it keeps them.
    struct ColumnBatch {
        std::span<const std::string_view> texts;
        std::span<const std::uint32_t> entries;
        std::span<const double> numbers;
    };
    static constexpr std::uint32_t kNoEntry = static_cast<std::uint32_t>(-1);
    using OnBatch = std::function<void(std::size_t records, std::span<const ColumnBatch> columns)>;
    // The page buffers and batch texts of a read, for a caller that reads
    // row group after row group to keep from one to the next (a first touch
    // of fresh memory costs more than reading into warm buffers). One read at
    // a time may use them; the texts a read hands out live in them.
    class ReadBuffers {
    public:
        ReadBuffers();
        ~ReadBuffers();
        ReadBuffers(ReadBuffers&&) noexcept;
        ReadBuffers& operator=(ReadBuffers&&) noexcept;
        struct Column;

    private:
        friend class ParquetTable;
        std::vector<std::unique_ptr<Column>> columns_;  // by cursor
    };
    // Without `buffers`, the read's buffers are its own. `as_numbers` (empty,
    // or one flag per chosen column): the columns that may come as numbers; a
    // column chosen twice does only when both choices say so.
    void read_row_group_batches(std::size_t group, std::span<const std::size_t> columns, const OnBatch& on_batch,
                                ReadBuffers* buffers = nullptr, std::span<const bool> as_numbers = {}) const;
    // Throws FileError when the file changed since it was opened (see
    // TableFile::check_unchanged): its records may mix two versions.
    void check_unchanged() const;

    // How a column's values become text; public for the page decoder.
    enum class TextKind { bytes, boolean, int32, uint32, int64, uint64, float32, float64, decimal, unsupported };
    struct Column {
        std::string name;
        bool nested = false;
        std::size_t chunk = 0;  // its column chunk among the row group's leaves
        int physical_type = -1;
        int type_length = 0;
        int max_definition = 0;  // 1 for an OPTIONAL column
        TextKind kind = TextKind::unsupported;
        int scale = 0;  // decimals
    };
    struct Group {
        std::uint64_t rows = 0;
        struct Chunk {
            int codec = 0;
            std::int64_t values = 0;
            std::uint64_t start = 0, size = 0;  // its pages' bytes
        };
        std::vector<Chunk> chunks;
    };

private:
    std::string path_;
    int fd_ = -1;
    FileVersion opened_;
    std::uint64_t size_ = 0;
    std::uint64_t row_count_ = 0;
    std::vector<std::string> names_;
    std::vector<Column> columns_;
    std::vector<Group> groups_;
};

}  // namespace tabulome
