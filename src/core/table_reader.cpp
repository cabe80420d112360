#include "core/table_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "core/cell_number.h"
#include "core/file_error.h"
#include "core/memory_limit.h"
#include "core/parquet/parquet_records.h"
#include "core/text/input_format.h"
#include "core/text/text_records.h"

namespace tabulome {

namespace {

// The counts for the table's warnings (ParsedTable::counts), here on the
// reader rather than on the caller's thread. `whole`: the part is the whole
// table; a piece is read through, so that it counts what it would whole.
void count_fields(ParsedTable& table, bool whole) {
    ParsedTable::FieldCounts counts;
    // The values with several marks were counted as they were written.
    counts.grouped = table.counts.grouped;
    counts.first_grouped = std::move(table.counts.first_grouped);
    const bool wide = !table.wide_samples.empty();
    if (wide) counts.empty_identifiers = table.counts.empty_identifiers;
    if (table.counts.values_counted) {
        // Counted through, which tells what stopping at half would: more
        // than half of them no numbers only when no stop came.
        counts.values = table.counts.values;
        counts.not_numbers = table.counts.not_numbers;
        counts.first_not_number = std::move(table.counts.first_not_number);
        if (!wide)
            for (const ParsedTable::Record& record : table.records) {
                const std::string_view identifier = table.identifier(record);
                if (identifier.empty() || identifier == " ") ++counts.empty_identifiers;
            }
        table.counts = std::move(counts);
        return;
    }
    const std::size_t half = whole ? table.records.size() / 2 : table.records.size();
    std::size_t numbers = 0;
    auto known = table.known_numbers.begin();
    for (std::size_t r = 0; r < table.records.size(); ++r) {
        const ParsedTable::Record& record = table.records[r];
        // A wide table's records share their line's identifier: its reader counted the lines.
        const std::string_view identifier = table.identifier(record);
        if (!wide && (identifier.empty() || identifier == " ")) ++counts.empty_identifiers;
        while (known != table.known_numbers.end() && known->second <= r) ++known;
        if (known != table.known_numbers.end() && known->first <= r) {
            // Never empty, and read as numbers without looking.
            ++counts.values;
            if (numbers <= half) ++numbers;
            continue;
        }
        const std::string_view value = table.value(record);
        if (value.empty() || value == " ") continue;
        ++counts.values;
        if (numbers > half) continue;
        // The values were put into the matrix's form.
        if (reads_as_number(value, kMatrixDecimalSeparator)) {
            ++numbers;
        } else {
            if (counts.not_numbers++ == 0) counts.first_not_number.assign(value);
        }
    }
    table.counts = std::move(counts);
}

}  // namespace

TableReader::TableReader(const std::vector<std::string>& files, TableLayout layout, bool keep_last_lines,
                         std::size_t helpers)
    : files_(files), layout_(std::move(layout)), keep_last_lines_(keep_last_lines) {
    plan_parts();
    if (helpers == kByMachine) {
        const std::size_t cores = std::thread::hardware_concurrency();
        helpers = cores > 1 && parts_.size() > 1 ? std::min<std::size_t>(cores, 2) : 0;
        if (cores > 1 && std::any_of(parts_.begin(), parts_.end(), [](const Part& p) { return p.packed; })) helpers = 2;
    }
    // A packed table's pieces are parts of their own, however many.
    const bool packed = std::any_of(parts_.begin(), parts_.end(), [](const Part& p) { return p.packed; });
    helpers = std::min(helpers, packed ? std::max<std::size_t>(parts_.size(), 2) : parts_.size());
    const auto read_inline = [&] {
        readers_.clear();
        readers_.emplace_back(layout_);
        slots_ = std::vector<Slot>(1);
        threaded_ = false;
        claims_open_ = true;
    };
    if (helpers == 0) {
        read_inline();
        return;
    }
    readers_.reserve(helpers);
    for (std::size_t h = 0; h < helpers; ++h) readers_.emplace_back(layout_);
    slots_ = std::vector<Slot>(helpers * kSlotsPerReader);
    threaded_ = true;
    try {
        for (std::size_t h = 0; h < helpers; ++h) readers_[h].thread = std::thread([this, h] { read_ahead(h); });
        // Only once every reader runs: a reader that could not start leaves
        // the reading to next(), from the first part on.
        {
            std::lock_guard lock(claim_mutex_);
            claims_open_ = true;
        }
        claim_turn_.notify_all();
    } catch (const std::system_error&) {
        // No thread to be had: stop the ones started and read in next().
        stop_helpers();
        stopping_ = false;
        claims_stopped_ = false;
        read_inline();
    }
}

void TableReader::plan_parts() {
    parts_.clear();
    planned_.assign(files_.size(), FileVersion{});
    open_.assign(files_.size(), nullptr);
    const std::uint64_t piece = layout_.piece_bytes;
    parquet_.assign(files_.size(), nullptr);
    packed_.clear();
    packed_.resize(files_.size());
    for (std::size_t f = 0; f < files_.size(); ++f) {
        // Tables of one sample each are read whole, and a Parquet one is
        // told by its reader: thousands of them are not opened here first.
        if (layout_.sample_position != kNoSampleColumn && ParquetTable::looks_like_parquet(files_[f])) {
            std::size_t groups = 1;
            try {
                parquet_[f] = std::make_shared<const ParquetTable>(files_[f]);
                groups = parquet_[f]->row_group_count();
            } catch (const FileError&) {
                // read in its turn, which tells the error then
            }
            // A table of many samples is read a row group at a time, on
            // every reader. The lines kept for the caller are its first row
            // group's, as a large text table's are its first piece's: as
            // lines, a Parquet table's records take many times its file.
            if (!parquet_[f] || groups <= 1) {
                parts_.push_back({f, 0, groups, true, true, true});
                continue;
            }
            for (std::size_t g = 0; g < groups; ++g) parts_.push_back({f, g, g + 1, true, g + 1 == groups, true});
            continue;
        }
        if (piece == 0) {
            parts_.push_back({f});
            continue;
        }
        std::optional<TableFile> file;
        try {
            file.emplace(files_[f]);
        } catch (const FileError&) {
            parts_.push_back({f});  // read whole, which tells its error in its turn
            continue;
        }
        const std::uint64_t size = file->size();
        char magic[4] = {};
        std::string_view head;
        try {
            head = std::string_view(magic, file->read_at(0, magic, sizeof magic));
        } catch (const FileError&) {
            parts_.push_back({f});  // read whole, which tells the error in its turn
            continue;
        }
        // The last table's lines are kept whole for the caller, unless the
        // table is too large for that (a packed one unpacks to several times
        // its size).
        const bool packed = packing_of(head) != Packing::none;
        if (keeps_lines(f) && (packed ? size * 8 : size) <= layout_.kept_lines_bytes) {
            parts_.push_back({f});
            continue;
        }
        // A packed table is one stream: its pieces are unpacked in turn, as
        // many as its text makes, through one descriptor.
        if (packed) {
            planned_[f] = file->version();
            parts_.push_back({f, 0, 0, false, true, false, true});
            continue;
        }
        // UTF-16 has no line feed byte to cut at: read whole.
        if (size <= 2 * piece || starts_with_utf16_mark(head)) {
            parts_.push_back({f});
            continue;
        }
        // Each cut lies just after the first line feed at or after a multiple
        // of the piece size; a table without one there stays whole from there.
        std::vector<std::uint64_t> cuts = {0};
        std::string window(64 << 10, '\0');
        try {
            for (std::uint64_t at = piece; at + piece / 2 < size;) {
                const std::size_t n = file->read_at(at, window.data(), window.size());
                if (n == 0) break;
                const auto lf = std::string_view(window.data(), n).find('\n');
                if (lf == std::string_view::npos) {
                    at += n;
                    continue;
                }
                const std::uint64_t cut = at + lf + 1;
                if (cut >= size) break;
                cuts.push_back(cut);
                at = cut + piece;
            }
        } catch (const FileError&) {
            cuts = {0};  // read whole, which tells the error in its turn
        }
        // The pieces are read through one descriptor, opened when the first
        // of them is due (a study may hold more long tables than a process
        // may keep open); it must be the file the cuts were found in.
        planned_[f] = file->version();
        for (std::size_t k = 0; k < cuts.size(); ++k) {
            const bool last = k + 1 == cuts.size();
            parts_.push_back({f, cuts[k], last ? size : cuts[k + 1], cuts.size() == 1, last});
        }
    }
}

std::shared_ptr<const TableFile> TableReader::open_for_pieces(std::size_t file) {
    std::lock_guard lock(open_mutex_);
    std::shared_ptr<const TableFile>& open = open_[file];
    if (!open) {
        open = std::make_shared<const TableFile>(files_[file]);
        if (!(open->version() == planned_[file])) throw FileError::changed_while_read(files_[file]);
    }
    return open;
}

void TableReader::finish_pieces(std::size_t file) {
    if (parquet_[file]) {
        parquet_[file]->check_unchanged();
        return;
    }
    std::shared_ptr<const TableFile> open;
    {
        std::lock_guard lock(open_mutex_);
        open = std::exchange(open_[file], nullptr);
    }
    if (open) open->check_unchanged();
}

void TableReader::stop_helpers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    {
        std::lock_guard lock(claim_mutex_);
        claims_stopped_ = true;
    }
    claim_turn_.notify_all();
    for (Reader& reader : readers_)
        if (reader.thread.joinable()) reader.thread.join();
}

TableReader::~TableReader() {
    if (threaded_) stop_helpers();
}

std::uint64_t TableReader::parquet_records() const {
    std::uint64_t records = 0;
    for (const auto& table : parquet_)
        if (table) records += table->row_count();
    return records;
}

std::uint64_t TableReader::first_piece_end(std::size_t index) const {
    while (index > 0 && parts_[index - 1].file == parts_[index].file) --index;
    return parts_[index].end;
}

void TableReader::unpack_piece(std::size_t f, TextBuffer& text, bool& first, bool& last) {
    std::unique_ptr<PackedPieces>& state = packed_[f];
    if (!state) {
        state = std::make_unique<PackedPieces>();
        state->file = open_for_pieces(f);
        char magic[4] = {};
        const Packing packing = packing_of(std::string_view(magic, state->file->read_at(0, magic, sizeof magic)));
        state->stream = std::make_unique<PackedTableStream>(*state->file, packing);
    }
    PackedPieces& s = *state;
    first = !s.started;
    s.started = true;
    const std::size_t piece = static_cast<std::size_t>(layout_.piece_bytes);
    text.assign(s.carry);
    s.carry.clear();
    std::size_t used = text.size();
    const auto fill = [&](std::size_t target) {
        while (!s.ended && used < target) {
            text.resize(target);
            const std::size_t n = s.stream->read(text.data() + used, target - used);
            if (n == 0) s.ended = true;
            used += n;
        }
        text.resize(used);
    };
    fill(piece);
    if (!s.ended) {
        // Cut after the last line feed; a line longer than the piece makes it longer.
        std::size_t cut = 0;
        for (;;) {
            if (const std::size_t lf = text.view().rfind('\n'); lf != std::string_view::npos) {
                cut = lf + 1;
                break;
            }
            if (s.ended) {
                cut = used;  // the last line, without a line feed
                break;
            }
            fill(used + piece);
        }
        s.carry.assign(text.view().substr(cut));
        text.resize(cut);
        if (s.carry.empty() && !s.ended) {
            // A look ahead, so that the last piece is known as such.
            s.carry.resize(64 << 10);
            s.carry.resize(s.stream->read(s.carry.data(), s.carry.size()));
            s.ended = s.carry.empty();
        }
    }
    last = s.ended && s.carry.empty();
    if (first) {
        // UTF-16 and files that are no text table are told apart reading whole.
        const std::string_view head = text.view().substr(0, 1u << 16);
        if (starts_with_utf16_mark(head) || foreign_format(head))
            throw NeedsWholeTables(files_[f], "no UTF-8 text at byte 0");
        if (auto header = line_of(text.view(), std::max<std::size_t>(layout_.header_line, 1))) s.header = *header;
        else if (!last)
            throw NeedsWholeTables(files_[f], "a header line beyond its first " + std::to_string(used) + " bytes");
    }
    s.offset_of_piece = s.unpacked;
    s.unpacked += text.size();
    if (last) s.stream.reset();
}

std::size_t TableReader::claim(std::size_t index, Slot& slot, bool& first, bool& last, std::uint64_t& offset) {
    std::unique_lock lock(claim_mutex_);
    claim_turn_.wait(lock, [&] { return (claims_open_ && claimed_ == index) || claims_stopped_; });
    if (claims_stopped_) return kNone;
    struct NextTurn {
        TableReader& reader;
        ~NextTurn() {
            ++reader.claimed_;
            reader.claim_turn_.notify_all();
        }
    } next_turn{*this};
    if (cursor_ >= parts_.size()) return kNone;
    const std::size_t p = cursor_;
    if (!parts_[p].packed) {
        ++cursor_;
        return p;
    }
    try {
        unpack_piece(parts_[p].file, slot.table.file, first, last);
    } catch (...) {
        ++cursor_;  // the reading ends at this table
        throw;
    }
    if (last) ++cursor_;
    offset = packed_[parts_[p].file]->offset_of_piece;
    return p;
}

void TableReader::parse_into(std::size_t index, std::size_t reader, Slot& slot) {
    slot.end = false;
    slot.finishes = kNone;
    std::string path;
    try {
        try {
            bool first = true, last = true;
            std::uint64_t offset = 0;
            const std::size_t p = claim(index, slot, first, last, offset);
            if (p == kNone) {
                slot.end = true;
                return;
            }
            const Part& part = parts_[p];
            path = files_[part.file];
            slot.table.reader = reader;
            slot.table.file_index = part.file;
            slot.table.last_part = part.packed ? last : part.last;
            // A Parquet table's row groups are all read through one descriptor too.
            if ((!part.whole || part.parquet) && slot.table.last_part) slot.finishes = part.file;
            if (part.parquet) {
                std::shared_ptr<const ParquetTable> parquet = parquet_[part.file];
                if (!parquet) parquet = std::make_shared<const ParquetTable>(path);
                parse_parquet(*parquet, static_cast<std::size_t>(part.begin),
                              std::min<std::size_t>(static_cast<std::size_t>(part.end), parquet->row_group_count()),
                              layout_, keeps_lines(part.file) && part.begin == 0, readers_[reader].keys, slot.table,
                              slot.table.copied_from);
                count_fields(slot.table, part.begin == 0 && slot.table.last_part);
                return;
            }
            std::shared_ptr<const TableFile> file;
            PieceOfTable piece{nullptr, part.begin, part.end, false, part.begin == 0, part.last, nullptr};
            if (part.packed) {
                const PackedPieces& packed = *packed_[part.file];
                piece = {nullptr, offset, 0, true, first, last, &packed.header};
            } else if (!part.whole) {
                file = open_for_pieces(part.file);
                piece.file = file.get();
            }
            // A table of one sample may be Parquet: reading it tells, so that a text table is opened once.
            bool parquet = false;
            parse_table(path, layout_, keeps_lines(part.file) && piece.first, readers_[reader].splitter,
                        readers_[reader].keys, slot.table, slot.table.copied_from, piece, first_piece_end(p),
                        layout_.sample_position == kNoSampleColumn ? &parquet : nullptr);
            if (parquet) {
                const ParquetTable table(path);
                parse_parquet(table, 0, table.row_group_count(), layout_, keeps_lines(part.file), readers_[reader].keys,
                              slot.table, slot.table.copied_from);
                table.check_unchanged();
            }
            count_fields(slot.table, piece.first && piece.last);
        } catch (const std::bad_alloc&) {  // every failure names the table it met
            throw FileError(path, out_of_memory_message("splitting it into records"));
        } catch (const std::length_error& error) {
            throw FileError(path, error.what());
        }
    } catch (...) {
        slot.error = std::current_exception();
    }
}

void TableReader::read_ahead(std::size_t reader) {
    const std::size_t stride = readers_.size();
    for (std::size_t index = reader;; index += stride) {
        Slot& slot = slot_of(index);
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || !slot.ready; });
            if (stopping_) return;
        }
        parse_into(index, reader, slot);
        const bool done = slot.error != nullptr || slot.end;
        {
            std::lock_guard lock(mutex_);
            slot.ready = true;
        }
        changed_.notify_all();
        if (done) return;  // the conversion ends at this table, or all were read
    }
}

ParsedTable* TableReader::next(const std::function<void()>& while_waiting) {
    if (ended_) return nullptr;
    const std::size_t index = next_++;
    if (!threaded_) {
        Slot& slot = slots_[0];
        parse_into(index, 0, slot);
        if (slot.error) std::rethrow_exception(std::exchange(slot.error, nullptr));
        if (slot.end) {
            ended_ = true;
            return nullptr;
        }
        if (slot.finishes != kNone) finish_pieces(slot.finishes);
        return &slot.table;
    }
    std::unique_lock lock(mutex_);
    if (holding_) slot_of(index - 1).ready = false;  // hand the previous table back
    changed_.notify_all();
    Slot& slot = slot_of(index);
    const auto ready = [&] { return slot.ready; };
    if (!while_waiting) changed_.wait(lock, ready);
    while (while_waiting && !changed_.wait_for(lock, std::chrono::milliseconds(10), ready)) {
        lock.unlock();
        while_waiting();
        lock.lock();
    }
    holding_ = true;
    if (slot.error) std::rethrow_exception(slot.error);
    if (slot.end) {
        ended_ = true;
        return nullptr;
    }
    lock.unlock();
    // Every piece of the table has been read once its last one is handed out.
    if (slot.finishes != kNone) finish_pieces(slot.finishes);
    return &slot.table;
}

}  // namespace tabulome
