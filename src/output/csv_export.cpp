#include "output/csv_export.h"

#include <algorithm>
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

// Rows are formatted in blocks; with a second core, every other block is
// formatted there while this thread formats and writes the rest in order.
// Blocks of a few rows keep the three blocks in memory at once small beside
// the matrix, whose building sets the peak.
constexpr std::size_t kBlockRows = 4;
constexpr std::size_t kCellsForSecondThread = 1 << 20;

bool needs_quotes(std::string_view cell, std::string_view delimiter) {
    if (delimiter.size() == 1) {
        const char d = delimiter[0];
        for (char ch : cell)
            if (ch == d || ch == '"' || ch == '\r' || ch == '\n') return true;
        return false;
    }
    if (cell.find_first_of("\"\r\n") != std::string_view::npos) return true;
    return !delimiter.empty() && cell.find(delimiter) != std::string_view::npos;
}

// Appends rows [first, last) to `out`. Each row's room is reserved once (a
// quoted cell at most doubles and gains two quotes), then the bytes are
// copied straight in.
void format_rows(const OutputMatrix& matrix, std::size_t first, std::size_t last, std::string_view delimiter,
                 std::string& out) {
    for (std::size_t r = first; r < last; ++r) {
        std::size_t room = 2;
        matrix.for_each_cell_in_row(r, [&](std::string_view cell) { room += 2 * cell.size() + 2 + delimiter.size(); });
        const std::size_t start = out.size();
        out.resize(start + room);
        char* p = out.data() + start;
        matrix.for_each_cell_in_row(r, [&](std::string_view cell) {
            if (needs_quotes(cell, delimiter)) {
                *p++ = '"';
                for (char ch : cell) {
                    if (ch == '"') *p++ = '"';
                    *p++ = ch;
                }
                *p++ = '"';
            } else {
                std::memcpy(p, cell.data(), cell.size());
                p += cell.size();
            }
            std::memcpy(p, delimiter.data(), delimiter.size());
            p += delimiter.size();
        });
        *p++ = '\r';
        *p++ = '\n';
        out.resize(static_cast<std::size_t>(p - out.data()));
    }
}

// The odd blocks, formatted on a second thread into two slots taken in turn.
class OddBlocks {
public:
    OddBlocks(const OutputMatrix& matrix, std::string_view delimiter, std::size_t blocks)
        : matrix_(matrix), delimiter_(delimiter), blocks_(blocks), worker_([this] { run(); }) {}
    ~OddBlocks() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }

    // Block b (odd), once formatted; valid until release(b).
    const std::string& take(std::size_t b) {
        std::unique_lock lock(mutex_);
        Slot& slot = slots_[(b / 2) % 2];
        changed_.wait(lock, [&] { return slot.block == b || slot.error; });
        if (slot.error) std::rethrow_exception(slot.error);
        return slot.text;
    }
    void release(std::size_t b) {
        {
            std::lock_guard lock(mutex_);
            slots_[(b / 2) % 2].block = kFree;
        }
        changed_.notify_all();
    }

private:
    static constexpr std::size_t kFree = static_cast<std::size_t>(-1);
    struct Slot {
        std::size_t block = kFree;
        std::string text;
        std::exception_ptr error;
    };

    void run() {
        for (std::size_t b = 1; b < blocks_; b += 2) {
            Slot& slot = slots_[(b / 2) % 2];
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || slot.block == kFree; });
                if (stopping_) return;
            }
            std::string text = std::move(slot.text);
            text.clear();
            std::exception_ptr error;
            try {
                const std::size_t first = b * kBlockRows;
                format_rows(matrix_, first, std::min(first + kBlockRows, matrix_.row_count()), delimiter_, text);
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                slot.text = std::move(text);
                slot.error = error;
                slot.block = b;
            }
            changed_.notify_all();
            if (error) return;
        }
    }

    const OutputMatrix& matrix_;
    const std::string_view delimiter_;
    const std::size_t blocks_;
    Slot slots_[2];
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::thread worker_;  // last: starts once the rest is ready
};

}  // namespace

void write_csv(const OutputMatrix& matrix, std::string_view delimiter, FdWriter& out, const RowProgress& progress) {
    const std::size_t rows = matrix.row_count();
    const std::size_t blocks = (rows + kBlockRows - 1) / kBlockRows;
    std::unique_ptr<OddBlocks> odd;
    if (blocks > 1 && rows * matrix.column_count() >= kCellsForSecondThread &&
        std::thread::hardware_concurrency() >= 2) {
        try {
            odd = std::make_unique<OddBlocks>(matrix, delimiter, blocks);
        } catch (const std::system_error&) {
            // No thread to be had: every block is formatted here.
        }
    }
    std::string text;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t first = b * kBlockRows;
        if (progress) progress(first, rows);
        if (odd && b % 2 == 1) {
            out.append(odd->take(b));
            odd->release(b);
            continue;
        }
        text.clear();
        format_rows(matrix, first, std::min(first + kBlockRows, rows), delimiter, text);
        out.append(text);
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
