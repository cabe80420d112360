#include "output/csv_export.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tabulome {

namespace {

// Rows are formatted in blocks of about this many cells, each into a slot
// whose buffer is kept from block to block (fresh memory costs more than the
// formatting). With a second core, both threads take the next block as they
// come free, and this thread writes the finished blocks in order.
constexpr std::size_t kBlockCells = 1 << 16;
constexpr std::size_t kSlots = 4;
constexpr std::size_t kCellsForSecondThread = 1 << 20;
// A turned block takes at least this many columns: each row of the matrix is
// then read a few cache lines at a time, however many samples a line holds.
constexpr std::size_t kTurnedLines = 64;

bool needs_quotes(std::string_view cell, std::string_view delimiter) {
    if (cell.find_first_of("\"\r\n") != std::string_view::npos) return true;
    return !delimiter.empty() && cell.find(delimiter) != std::string_view::npos;
}

// A block's text: grows to the largest block and stays so.
class Buffer {
public:
    char* begin() { return data_.get(); }
    char* end() { return data_.get() + capacity_; }
    std::string_view text() const { return {data_.get(), size_}; }
    void set_size(std::size_t size) { size_ = size; }
    // Room for `more` bytes after the first `used`; returns where they go.
    char* make_room(std::size_t used, std::size_t more) {
        if (capacity_ - used >= more) return data_.get() + used;
        const std::size_t capacity = std::max(capacity_ * 2, used + more);
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        if (used > 0) std::memcpy(data.get(), data_.get(), used);
        data_ = std::move(data);
        capacity_ = capacity;
        return data_.get() + used;
    }

private:
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

// Formats rows in one pass over their cells. A cell holding none of the bytes
// that can call for quotes (CR, LF, '"', the delimiter's first byte) is copied
// as it is; only one holding one of them is looked at again.
class RowFormatter {
public:
    explicit RowFormatter(std::string_view delimiter) : delimiter_(delimiter) {
        for (const char ch : {'"', '\r', '\n'}) suspect_[static_cast<unsigned char>(ch)] = true;
        if (!delimiter.empty()) suspect_[static_cast<unsigned char>(delimiter[0])] = true;
    }

    // Lines [first, last) into `out`, replacing what it held:
    // each_cell(line, visit) calls visit(cell) for the line's cells in order.
    template <class EachCell>
    void format(std::size_t first, std::size_t last, Buffer& out, EachCell&& each_cell) const {
        if (delimiter_.size() == 1) format_lines<true>(first, last, out, each_cell);
        else format_lines<false>(first, last, out, each_cell);
    }

private:
    template <bool kOneByteDelimiter, class EachCell>
    void format_lines(std::size_t first, std::size_t last, Buffer& out, EachCell& each_cell) const {
        const std::string_view delimiter = delimiter_;
        const std::size_t delimiter_size = delimiter.size();
        char* p = out.begin();
        char* end = out.end();
        // A quoted cell at most doubles and gains two quotes; the line end takes two bytes.
        auto room_for = [&](std::size_t bytes) {
            if (static_cast<std::size_t>(end - p) >= bytes) return;
            const std::size_t used = static_cast<std::size_t>(p - out.begin());
            p = out.make_room(used, bytes);
            end = out.end();
        };
        for (std::size_t r = first; r < last; ++r) {
            each_cell(r, [&](std::string_view cell) {
                room_for(2 * cell.size() + 4 + delimiter_size);
                const std::size_t n = cell.size();
                if (n == 1 && !suspect_[static_cast<unsigned char>(cell[0])]) {
                    // Most cells of a sparse matrix: the "0" of a missing record.
                    *p++ = cell[0];
                } else {
                    bool suspect = false;
                    for (std::size_t i = 0; i < n; ++i) {
                        const char ch = cell[i];
                        p[i] = ch;
                        suspect |= suspect_[static_cast<unsigned char>(ch)];
                    }
                    if (suspect && needs_quotes(cell, delimiter)) {
                        *p++ = '"';
                        for (char ch : cell) {
                            if (ch == '"') *p++ = '"';
                            *p++ = ch;
                        }
                        *p++ = '"';
                    } else {
                        p += n;
                    }
                }
                if constexpr (kOneByteDelimiter) {
                    *p++ = delimiter[0];
                } else {
                    std::memcpy(p, delimiter.data(), delimiter_size);
                    p += delimiter_size;
                }
            });
            room_for(2);
            *p++ = '\r';
            *p++ = '\n';
        }
        out.set_size(static_cast<std::size_t>(p - out.begin()));
    }

    std::string_view delimiter_;
    std::array<bool, 256> suspect_{};
};

// The blocks of one export and the slots they are formatted into. Block b
// goes into slot b % kSlots, once the block before it there is written. A
// line is a row of the matrix, or turned, a column: then each block's
// columns are gathered row after row into its slot's tile first, so that the
// matrix is read along its rows and never copied whole.
class Blocks {
public:
    Blocks(const OutputMatrix& matrix, std::string_view delimiter, bool turned)
        : matrix_(matrix),
          formatter_(delimiter),
          turned_(turned),
          line_cells_(turned ? matrix.row_count() : matrix.column_count()),
          lines_(turned ? matrix.column_count() : matrix.row_count()),
          rows_per_block_(
              std::max<std::size_t>(turned ? kTurnedLines : 1, kBlockCells / std::max<std::size_t>(1, line_cells_))),
          blocks_((lines_ + rows_per_block_ - 1) / rows_per_block_) {}
    ~Blocks() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (helper_.joinable()) helper_.join();
    }

    std::size_t count() const { return blocks_; }
    std::size_t lines() const { return lines_; }
    std::size_t first_row(std::size_t b) const { return b * rows_per_block_; }

    // Has a second thread format blocks too; without one, this thread does all.
    void start_helper() {
        try {
            helper_ = std::thread([this] { help(); });
        } catch (const std::system_error&) {
            // No thread to be had: every block is formatted here.
        }
    }

    // Block b, formatted here unless the helper has it done or under way;
    // valid until release(b).
    std::string_view take(std::size_t b) {
        std::unique_lock lock(mutex_);
        Slot& slot = slot_of(b);
        while (slot.state != State::ready) {
            if (error_) std::rethrow_exception(error_);
            if (claimable()) {
                format_claimed(lock);
                continue;
            }
            changed_.wait(lock);
        }
        return slot.text.text();
    }
    void release(std::size_t b) {
        {
            std::lock_guard lock(mutex_);
            slot_of(b).state = State::free;
            written_ = b + 1;
        }
        changed_.notify_all();
    }

private:
    enum class State { free, formatting, ready };
    struct Slot {
        State state = State::free;
        Buffer text;
        std::vector<std::string_view> tile;  // a turned block's cells, line after line
    };
    Slot& slot_of(std::size_t b) { return slots_[b % kSlots]; }
    // The next block may be started: there is one, and its slot is written out.
    bool claimable() const { return next_ < blocks_ && next_ < written_ + kSlots; }

    // Formats block next_ with the lock released; an error stops every thread.
    void format_claimed(std::unique_lock<std::mutex>& lock) {
        const std::size_t b = next_++;
        Slot& slot = slot_of(b);
        slot.state = State::formatting;
        lock.unlock();
        std::exception_ptr error;
        try {
            const std::size_t first = first_row(b);
            const std::size_t last = std::min(first + rows_per_block_, lines_);
            if (!turned_) {
                formatter_.format(first, last, slot.text,
                                  [&](std::size_t r, const auto& visit) { matrix_.for_each_cell_in_row(r, visit); });
            } else {
                std::vector<std::string_view>& tile = slot.tile;
                matrix_.columns_as_rows(first, last, tile);
                formatter_.format(first, last, slot.text, [&](std::size_t line, const auto& visit) {
                    const std::string_view* cells = tile.data() + (line - first) * line_cells_;
                    for (std::size_t k = 0; k < line_cells_; ++k) visit(cells[k]);
                });
            }
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        if (error) error_ = error;
        else slot.state = State::ready;
        changed_.notify_all();
    }

    void help() {
        std::unique_lock lock(mutex_);
        while (!stopping_ && !error_ && next_ < blocks_) {
            if (claimable()) format_claimed(lock);
            else changed_.wait(lock);
        }
    }

    const OutputMatrix& matrix_;
    const RowFormatter formatter_;
    const bool turned_;
    const std::size_t line_cells_;  // cells per line
    const std::size_t lines_;
    const std::size_t rows_per_block_;
    const std::size_t blocks_;
    std::array<Slot, kSlots> slots_;
    std::size_t next_ = 0;     // the next block to be formatted
    std::size_t written_ = 0;  // blocks written out
    std::exception_ptr error_;
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread helper_;
};

}  // namespace

void write_csv(const OutputMatrix& matrix, std::string_view delimiter, FdWriter& out, const RowProgress& progress,
               bool turned) {
    Blocks blocks(matrix, delimiter, turned);
    const std::size_t rows = blocks.lines();
    if (blocks.count() > 1 && matrix.row_count() * matrix.column_count() >= kCellsForSecondThread &&
        std::thread::hardware_concurrency() >= 2)
        blocks.start_helper();
    for (std::size_t b = 0; b < blocks.count(); ++b) {
        if (progress) progress(blocks.first_row(b), rows);
        out.append(blocks.take(b));
        blocks.release(b);
    }
    out.flush();
}

void export_csv(const OutputMatrix& matrix, const std::string& path, std::string_view delimiter,
                const RowProgress& progress) {
    AtomicFile file(path);
    write_csv(matrix, delimiter, file.writer(), progress);
    file.commit();
}

}  // namespace tabulome
