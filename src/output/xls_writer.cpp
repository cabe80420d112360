#include "output/xls_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/text/text_decoding.h"
#include "output/atomic_file.h"
#include "output/compound_file.h"
#include "output/excel_export.h"
#include "output/workbook_cells.h"

namespace tabulome {

namespace {

// Record types.
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kWindow1 = 0x003D;
constexpr std::uint16_t kHideObj = 0x008D;
constexpr std::uint16_t kDateMode = 0x0022;
constexpr std::uint16_t kFont = 0x0031;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kStyle = 0x0293;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kExtSst = 0x00FF;
constexpr std::uint16_t kIndex = 0x020B;
constexpr std::uint16_t kPrintHeaders = 0x002A;
constexpr std::uint16_t kPrintGridlines = 0x002B;
constexpr std::uint16_t kGridSet = 0x0082;
constexpr std::uint16_t kGuts = 0x0080;
constexpr std::uint16_t kDefaultRowHeight = 0x0225;
constexpr std::uint16_t kWsBool = 0x0081;
constexpr std::uint16_t kHCenter = 0x0083;
constexpr std::uint16_t kVCenter = 0x0084;
constexpr std::uint16_t kDefColWidth = 0x0055;
constexpr std::uint16_t kDimensions = 0x0200;
constexpr std::uint16_t kRow = 0x0208;
constexpr std::uint16_t kDbCell = 0x00D7;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kWindow2 = 0x023E;

// The most data one record holds; longer data goes on in CONTINUE records.
constexpr std::size_t kMaxRecordData = 8224;
constexpr std::size_t kRecordHeader = 4;

// Fifteen style formats and the one cell format that every cell uses.
constexpr std::uint16_t kStyleXfCount = 15;
constexpr std::uint16_t kCellXf = 15;

// The BOF's history flags: last edited on Windows.
constexpr std::uint32_t kBofWindows = 0x00000001;

// A row block: up to 32 consecutive rows counted from the first row holding
// a cell, their ROW records, their cells and a DBCELL record.
constexpr std::size_t kRowsPerBlock = 32;

// Row height in twips (12.75 points): what a row of 10-point Arial takes.
constexpr std::uint16_t kRowHeight = 255;
// Default column width in characters.
constexpr std::uint16_t kColumnWidth = 8;

// Sizes of the worksheet's records, header included.
constexpr std::uint64_t kBofSize = kRecordHeader + 16;
constexpr std::uint64_t kFlagRecordSize = kRecordHeader + 2;  // PRINTHEADERS to VCENTER, WSBOOL, DEFCOLWIDTH
constexpr std::uint64_t kGutsSize = kRecordHeader + 8;
constexpr std::uint64_t kDefaultRowHeightSize = kRecordHeader + 4;
constexpr std::uint64_t kDimensionsSize = kRecordHeader + 14;
constexpr std::uint64_t kRowSize = kRecordHeader + 16;
constexpr std::uint64_t kNumberSize = kRecordHeader + 14;
constexpr std::uint64_t kLabelSstSize = kRecordHeader + 10;
constexpr std::uint64_t kWindow2Size = kRecordHeader + 18;
constexpr std::uint64_t kEofSize = kRecordHeader;

void put_u8(std::string& out, std::uint8_t v) { out.push_back(static_cast<char>(v)); }

void put_u16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put_u32(std::string& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void patch_u16(std::string& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8);
}

void patch_u32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

void put_record(std::string& out, std::uint16_t type, std::string_view data) {
    put_u16(out, type);
    put_u16(out, static_cast<std::uint16_t>(data.size()));
    out.append(data);
}

void put_u16_record(std::string& out, std::uint16_t type, std::uint16_t value) {
    std::string data;
    put_u16(data, value);
    put_record(out, type, data);
}

std::uint64_t index_size(std::size_t blocks) { return kRecordHeader + 16 + 4 * static_cast<std::uint64_t>(blocks); }
std::uint64_t dbcell_size(std::size_t rows) { return kRecordHeader + 4 + 2 * static_cast<std::uint64_t>(rows); }

// A text as BIFF8 stores it: one byte a character when every UTF-16 unit is
// below 256 (Latin-1), else UTF-16LE.
struct BiffText {
    bool wide = false;
    std::size_t characters = 0;
    std::string bytes;
};

BiffText biff_text(std::string_view utf8) {
    BiffText text;
    const std::u16string units = to_utf16(utf8);
    text.characters = units.size();
    text.wide = std::any_of(units.begin(), units.end(), [](char16_t u) { return u > 0xFF; });
    text.bytes.reserve(units.size() * (text.wide ? 2 : 1));
    for (char16_t u : units) {
        text.bytes.push_back(static_cast<char>(u & 0xFF));
        if (text.wide) text.bytes.push_back(static_cast<char>(u >> 8));
    }
    return text;
}

// A short string: one byte of length, the flags, the characters.
void put_short_string(std::string& out, std::string_view utf8) {
    const BiffText text = biff_text(utf8);
    put_u8(out, static_cast<std::uint8_t>(text.characters));
    put_u8(out, text.wide ? 1 : 0);
    out += text.bytes;
}

std::string bof(std::uint16_t substream) {
    std::string d;
    put_u16(d, 0x0600);  // BIFF8
    put_u16(d, substream);
    put_u16(d, 0x0DBB);  // build
    put_u16(d, 0x07CC);  // build year
    put_u32(d, kBofWindows);
    put_u32(d, 6);  // lowest BIFF version that reads every record
    return d;
}

std::string font() {
    std::string d;
    put_u16(d, 200);     // 10 points, in twips
    put_u16(d, 0);       // plain
    put_u16(d, 0x7FFF);  // automatic colour
    put_u16(d, 400);     // normal weight
    put_u16(d, 0);       // no super- or subscript
    put_u8(d, 0);        // no underline
    put_u8(d, 2);        // sans serif family
    put_u8(d, 0);        // ANSI character set
    put_u8(d, 0);
    put_short_string(d, "Arial");
    return d;
}

std::string xf(bool style) {
    std::string d;
    put_u16(d, 0);                        // font 0
    put_u16(d, 0);                        // number format "General"
    put_u16(d, style ? 0xFFF5 : 0x0001);  // locked; a style has no parent, a cell format the Normal style
    put_u8(d, 0x20);                      // aligned to the bottom
    put_u8(d, 0);                         // no rotation
    put_u8(d, 0);                         // no indent
    put_u8(d, 0);                         // every attribute valid (style) or taken from the style (cell)
    put_u32(d, 0);                        // no borders
    put_u32(d, 0);
    put_u16(d, 64 | (65 << 7));  // no fill: system foreground and background colours
    return d;
}

// The shared string table: the SST record and as many CONTINUE records as
// its strings need, with the EXTSST index that Excel uses to find them.
class SharedStringWriter {
public:
    SharedStringWriter(std::string& out, std::size_t total, std::size_t unique) : out_(out) {
        bucket_size_ = std::max<std::size_t>(8, (unique + 127) / 128);
        start_record(kSst);
        std::string counts;
        put_u32(counts, static_cast<std::uint32_t>(total));
        put_u32(counts, static_cast<std::uint32_t>(unique));
        put(counts);
    }

    void add(std::string_view utf8) {
        const BiffText text = biff_text(utf8);
        const std::size_t unit = text.wide ? 2 : 1;
        // The length and flags stay in one record with the first character.
        if (space() < 3 + (text.characters ? unit : 0)) start_record(kContinue);
        if (strings_ % bucket_size_ == 0) {
            buckets_.push_back(
                {static_cast<std::uint32_t>(out_.size()), static_cast<std::uint16_t>(out_.size() - record_start_)});
        }
        ++strings_;
        std::string head;
        put_u16(head, static_cast<std::uint16_t>(text.characters));
        put_u8(head, text.wide ? 1 : 0);
        put(head);

        std::string_view rest = text.bytes;
        while (!rest.empty()) {
            std::size_t fit = space() / unit;
            if (fit == 0) {
                start_continuation(text.wide);
                continue;
            }
            fit = std::min(fit, rest.size() / unit);
            // Never part a surrogate pair: a reader decodes each record's part alone.
            if (text.wide && fit * unit < rest.size()) {
                const auto last = static_cast<std::uint16_t>(static_cast<unsigned char>(rest[fit * 2 - 2]) |
                                                             static_cast<unsigned char>(rest[fit * 2 - 1]) << 8);
                if (last >= 0xD800 && last <= 0xDBFF) --fit;
                if (fit == 0) {
                    start_continuation(text.wide);
                    continue;
                }
            }
            put(rest.substr(0, fit * unit));
            rest.remove_prefix(fit * unit);
        }
    }

    void finish() {
        end_record();
        std::string index;
        put_u16(index, static_cast<std::uint16_t>(bucket_size_));
        for (const Bucket& b : buckets_) {
            put_u32(index, b.stream_offset);
            put_u16(index, b.record_offset);
            put_u16(index, 0);
        }
        put_record(out_, kExtSst, index);
    }

private:
    struct Bucket {
        std::uint32_t stream_offset;
        std::uint16_t record_offset;  // from the start of the record's header
    };

    std::size_t space() const { return kMaxRecordData - (out_.size() - record_start_ - kRecordHeader); }

    void put(std::string_view bytes) { out_.append(bytes); }

    void start_record(std::uint16_t type) {
        if (open_) end_record();
        record_start_ = out_.size();
        put_u16(out_, type);
        put_u16(out_, 0);
        open_ = true;
    }

    // A string that goes on in the next record repeats its flags there.
    void start_continuation(bool wide) {
        start_record(kContinue);
        put_u8(out_, wide ? 1 : 0);
    }

    void end_record() {
        patch_u16(out_, record_start_ + 2, static_cast<std::uint16_t>(out_.size() - record_start_ - kRecordHeader));
        open_ = false;
    }

    std::string& out_;
    std::size_t record_start_ = 0;
    bool open_ = false;
    std::size_t bucket_size_;
    std::size_t strings_ = 0;
    std::vector<Bucket> buckets_;
};

// The cells of one row: their columns and the bytes their records take.
struct RowPlan {
    std::uint16_t first_column = 0;
    std::uint16_t end_column = 0;  // one past the last
    std::uint32_t cell_bytes = 0;  // 0: no cell, no ROW record
};

// What the first pass over the matrix learns: the texts in order of first
// appearance, how many cells of each kind, the block of non-empty cells and
// each row's cells. The table entry of each text cell is kept in cell order,
// 4 bytes a text cell: looking the text up a second time, at random places in
// memory, took half the time of a large workbook.
struct SheetPlan {
    std::unordered_map<std::string_view, std::uint32_t> string_index;
    std::vector<std::string_view> strings;
    std::vector<std::uint32_t> text_cell_entries;
    std::vector<RowPlan> rows;
    std::uint64_t number_cells = 0;
    std::uint64_t text_cells = 0;
    std::size_t first_row = SIZE_MAX, last_row = 0, first_column = SIZE_MAX, last_column = 0;

    bool any_cell() const { return first_row != SIZE_MAX; }
    std::size_t block_count() const { return any_cell() ? (last_row - first_row) / kRowsPerBlock + 1 : 0; }
};

// The value of a number cell, nothing for a text cell; both passes over the
// sheet decide by this, so that the text cells' table entries stay in step.
std::optional<double> cell_number(std::size_t row, std::size_t column, std::string_view cell,
                                  std::string_view decimal_separator) {
    if (is_name_cell(row, column)) return std::nullopt;
    return excel_cell_number(cell, decimal_separator);
}

SheetPlan plan_sheet(SheetRows& sheet, const std::string& path, std::string_view decimal_separator) {
    SheetPlan plan;
    plan.rows.resize(sheet.row_count());
    for (std::size_t r = 0; r < sheet.row_count(); ++r) {
        std::size_t c = 0;
        RowPlan& row = plan.rows[r];
        sheet.for_each_cell_in_row(r, [&](std::string_view cell) {
            const std::size_t column = c++;
            if (cell.empty()) return;
            plan.first_row = std::min(plan.first_row, r);
            plan.last_row = r;
            plan.first_column = std::min(plan.first_column, column);
            plan.last_column = std::max(plan.last_column, column);
            if (row.cell_bytes == 0) row.first_column = static_cast<std::uint16_t>(column);
            row.end_column = static_cast<std::uint16_t>(column + 1);
            if (cell_number(r, column, cell, decimal_separator)) {
                ++plan.number_cells;
                row.cell_bytes += kNumberSize;
                return;
            }
            row.cell_bytes += kLabelSstSize;
            check_excel_text_length(cell, r, column, path);
            ++plan.text_cells;
            const auto [it, added] =
                plan.string_index.try_emplace(cell, static_cast<std::uint32_t>(plan.strings.size()));
            if (added) plan.strings.push_back(cell);
            plan.text_cell_entries.push_back(it->second);
        });
    }
    return plan;
}

std::string workbook_globals(const SheetPlan& plan, std::string_view sheet_name, std::size_t& sheet_offset_at) {
    std::string g;
    put_record(g, kBof, bof(0x0005));
    std::string codepage;
    put_u16(codepage, 1200);  // strings are UTF-16
    put_record(g, kCodePage, codepage);

    std::string window;
    put_u16(window, 0);  // position
    put_u16(window, 0);
    put_u16(window, 12000);  // size in twips
    put_u16(window, 8000);
    put_u16(window, 0x0038);  // scroll bars and sheet tabs shown
    put_u16(window, 0);       // active sheet
    put_u16(window, 0);       // first tab shown
    put_u16(window, 1);       // one sheet selected
    put_u16(window, 600);     // tab bar width in thousandths
    put_record(g, kWindow1, window);
    put_u16_record(g, kHideObj, 0);   // objects shown
    put_u16_record(g, kDateMode, 0);  // dates count from 1900

    // Excel numbers fonts 0 to 3 and then from 5 on; five records give it
    // every index it may look for.
    const std::string font_record = font();
    for (int i = 0; i < 5; ++i) put_record(g, kFont, font_record);
    const std::string style_xf = xf(true);
    for (int i = 0; i < kStyleXfCount; ++i) put_record(g, kXf, style_xf);
    put_record(g, kXf, xf(false));

    std::string style;
    put_u16(style, 0x8000);  // built-in style of format 0
    put_u8(style, 0);        // "Normal"
    put_u8(style, 0xFF);
    put_record(g, kStyle, style);

    std::string sheet;
    put_u32(sheet, 0);  // stream offset of the sheet's BOF, set once the globals are complete
    put_u8(sheet, 0);   // visible
    put_u8(sheet, 0);   // worksheet
    put_short_string(sheet, sheet_name);
    sheet_offset_at = g.size() + kRecordHeader;
    put_record(g, kBoundSheet, sheet);

    SharedStringWriter sst(g, plan.text_cells, plan.strings.size());
    for (std::string_view text : plan.strings) sst.add(text);
    sst.finish();

    put_record(g, kEof, {});
    return g;
}

// Where the worksheet's records fall in the stream. The INDEX record ahead
// of the cells lists the stream offsets of the DBCELL records behind them, so
// every size is counted before the first byte is written.
struct SheetLayout {
    std::uint64_t defcolwidth_at = 0;
    std::vector<std::uint64_t> dbcell_at;
    std::uint64_t end = 0;  // after its EOF
};

// The rows of row block `block`: [first, end).
std::pair<std::size_t, std::size_t> block_rows(const SheetPlan& plan, std::size_t block) {
    const std::size_t first = plan.first_row + block * kRowsPerBlock;
    return {first, std::min(first + kRowsPerBlock, plan.last_row + 1)};
}

// `start`: the stream offset of the worksheet's BOF.
SheetLayout layout_sheet(const SheetPlan& plan, std::uint64_t start) {
    SheetLayout layout;
    const std::size_t blocks = plan.block_count();
    std::uint64_t at = start + kBofSize + index_size(blocks) + 3 * kFlagRecordSize + kGutsSize + kDefaultRowHeightSize +
                       3 * kFlagRecordSize;
    layout.defcolwidth_at = at;
    at += kFlagRecordSize + kDimensionsSize;
    layout.dbcell_at.reserve(blocks);
    for (std::size_t b = 0; b < blocks; ++b) {
        const auto [first, end] = block_rows(plan, b);
        std::size_t rows = 0;
        for (std::size_t r = first; r < end; ++r) {
            if (plan.rows[r].cell_bytes == 0) continue;
            ++rows;
            at += kRowSize + plan.rows[r].cell_bytes;
        }
        layout.dbcell_at.push_back(at);
        at += dbcell_size(rows);
    }
    layout.end = at + kWindow2Size + kEofSize;
    return layout;
}

// BOF to DIMENSIONS: the INDEX, then the settings every worksheet carries,
// each at its default, in the order the format's grammar gives them.
std::string sheet_head(const SheetPlan& plan, const SheetLayout& layout) {
    std::string r;
    put_record(r, kBof, bof(0x0010));

    const bool any = plan.any_cell();
    std::string index;
    put_u32(index, 0);
    put_u32(index, any ? static_cast<std::uint32_t>(plan.first_row) : 0);
    put_u32(index, any ? static_cast<std::uint32_t>(plan.last_row + 1) : 0);
    put_u32(index, static_cast<std::uint32_t>(layout.defcolwidth_at));
    for (std::uint64_t at : layout.dbcell_at) put_u32(index, static_cast<std::uint32_t>(at));
    put_record(r, kIndex, index);

    put_u16_record(r, kPrintHeaders, 0);    // row and column headings not printed
    put_u16_record(r, kPrintGridlines, 0);  // gridlines not printed
    put_u16_record(r, kGridSet, 1);
    std::string guts;
    for (int i = 0; i < 4; ++i) put_u16(guts, 0);  // no outline
    put_record(r, kGuts, guts);
    std::string row_height;
    put_u16(row_height, 0);  // empty rows: the default height, shown
    put_u16(row_height, kRowHeight);
    put_record(r, kDefaultRowHeight, row_height);
    put_u16_record(r, kWsBool, 0x04C1);  // a plain worksheet: automatic page breaks, outline symbols shown
    put_u16_record(r, kHCenter, 0);      // printed from the left ...
    put_u16_record(r, kVCenter, 0);      // ... and from the top
    put_u16_record(r, kDefColWidth, kColumnWidth);

    std::string dimensions;
    put_u32(dimensions, any ? static_cast<std::uint32_t>(plan.first_row) : 0);
    put_u32(dimensions, any ? static_cast<std::uint32_t>(plan.last_row + 1) : 0);
    put_u16(dimensions, any ? static_cast<std::uint16_t>(plan.first_column) : 0);
    put_u16(dimensions, any ? static_cast<std::uint16_t>(plan.last_column + 1) : 0);
    put_u16(dimensions, 0);
    put_record(r, kDimensions, dimensions);
    return r;
}

void put_row_record(std::string& out, std::size_t row, const RowPlan& plan) {
    std::string d;
    put_u16(d, static_cast<std::uint16_t>(row));
    put_u16(d, plan.first_column);
    put_u16(d, plan.end_column);
    put_u16(d, kRowHeight);
    put_u16(d, 0);
    put_u16(d, 0);
    // Default height, no outline, no row format; the byte after the flags is always 1.
    put_u32(d, 0x00000100u | (static_cast<std::uint32_t>(kCellXf) << 16));
    put_record(out, kRow, d);
}

// The DBCELL of a block: back to its first ROW record, then from the end of
// that record to the first cell of the first row, and from each row's first
// cell to the next row's.
std::string dbcell(const SheetPlan& plan, std::size_t first, std::size_t end) {
    std::vector<std::uint32_t> cell_bytes;
    for (std::size_t r = first; r < end; ++r)
        if (plan.rows[r].cell_bytes) cell_bytes.push_back(plan.rows[r].cell_bytes);
    std::uint64_t back = 0;
    for (std::uint32_t bytes : cell_bytes) back += kRowSize + bytes;
    std::string d;
    put_u32(d, static_cast<std::uint32_t>(back));
    for (std::size_t i = 0; i < cell_bytes.size(); ++i) {
        // A row holds at most 256 cells of at most 18 bytes: the offsets fit 16 bits.
        const std::uint64_t offset = i == 0 ? (cell_bytes.size() - 1) * kRowSize : cell_bytes[i - 1];
        put_u16(d, static_cast<std::uint16_t>(offset));
    }
    std::string r;
    put_record(r, kDbCell, d);
    return r;
}

void write_cells(CountingWriter& out, SheetRows& sheet, const SheetPlan& plan, std::size_t row, std::size_t& text_cells,
                 std::string_view decimal_separator) {
    std::array<char, kNumberSize> cell_record{};
    std::size_t c = 0;
    sheet.for_each_cell_in_row(row, [&](std::string_view cell) {
        const std::size_t column = c++;
        if (cell.empty()) return;
        const auto number = cell_number(row, column, cell, decimal_separator);
        const std::uint16_t type = number ? kNumber : kLabelSst;
        const std::size_t size = number ? kNumberSize : kLabelSstSize;
        char* p = cell_record.data();
        auto put16 = [&](std::size_t at, std::uint16_t v) {
            p[at] = static_cast<char>(v & 0xFF);
            p[at + 1] = static_cast<char>(v >> 8);
        };
        put16(0, type);
        put16(2, static_cast<std::uint16_t>(size - kRecordHeader));
        put16(4, static_cast<std::uint16_t>(row));
        put16(6, static_cast<std::uint16_t>(column));
        put16(8, kCellXf);
        if (number) {
            static_assert(sizeof(double) == 8);
            std::uint64_t bits;
            std::memcpy(&bits, &*number, 8);
            for (int k = 0; k < 8; ++k) p[10 + k] = static_cast<char>((bits >> (8 * k)) & 0xFF);
        } else {
            const std::uint32_t index = plan.text_cell_entries[text_cells++];
            for (int k = 0; k < 4; ++k) p[10 + k] = static_cast<char>((index >> (8 * k)) & 0xFF);
        }
        out.append(std::string_view(p, size));
    });
}

void write_sheet(CountingWriter& out, SheetRows& sheet, const SheetPlan& plan, const SheetLayout& layout,
                 std::string_view decimal_separator, const RowProgress& progress) {
    out.append(sheet_head(plan, layout));

    std::size_t text_cells = 0;
    std::string rows;
    for (std::size_t b = 0; b < layout.dbcell_at.size(); ++b) {
        const auto [first, end] = block_rows(plan, b);
        rows.clear();
        for (std::size_t r = first; r < end; ++r)
            if (plan.rows[r].cell_bytes) put_row_record(rows, r, plan.rows[r]);
        out.append(rows);
        for (std::size_t r = first; r < end; ++r)
            if (plan.rows[r].cell_bytes) write_cells(out, sheet, plan, r, text_cells, decimal_separator);
        // The INDEX written before holds this offset; a reader seeks to it.
        if (out.count() != layout.dbcell_at[b]) throw std::logic_error("xls row block at an unplanned offset");
        out.append(dbcell(plan, first, end));
        if (progress) progress(end, plan.rows.size());
    }

    std::string r;
    std::string window;
    put_u16(window, 0x06B6);  // grid, headers, zeros, outline symbols shown; the sheet selected and active
    put_u16(window, 0);       // top row
    put_u16(window, 0);       // left column
    put_u16(window, 64);      // grid colour: automatic
    put_u16(window, 0);
    put_u16(window, 0);  // zoom: default
    put_u16(window, 0);
    put_u16(window, 0);
    put_u16(window, 0);
    put_record(r, kWindow2, window);
    put_record(r, kEof, {});
    out.append(r);
}

}  // namespace

void write_xls_workbook(SheetRows sheet, std::string_view sheet_name, const std::string& path,
                        std::string_view decimal_separator, const RowProgress& progress) {
    AtomicFile file(path);
    write_xls_workbook(sheet, sheet_name, file, decimal_separator, progress);
    file.commit();
}

void write_xls_workbook(SheetRows sheet, std::string_view sheet_name, AtomicFile& file,
                        std::string_view decimal_separator, const RowProgress& progress) {
    const std::string& path = file.target();
    check_excel_sheet_name(sheet_name, path);
    if (sheet.row_count() > kExcel97MaxRows)
        throw FileError(path, "the matrix has " + std::to_string(sheet.row_count()) +
                                  " rows; an Excel 97-2003 worksheet holds at most " + std::to_string(kExcel97MaxRows) +
                                  " (save as .xlsx instead)");
    if (sheet.column_count() > kExcel97MaxColumns)
        throw FileError(path, "the matrix has " + std::to_string(sheet.column_count()) +
                                  " columns; an Excel 97-2003 worksheet holds at most " +
                                  std::to_string(kExcel97MaxColumns) + " (save as .xlsx instead)");

    const SheetPlan plan = plan_sheet(sheet, path, decimal_separator);
    std::size_t sheet_offset_at = 0;
    std::string globals = workbook_globals(plan, sheet_name, sheet_offset_at);
    const SheetLayout layout = layout_sheet(plan, globals.size());
    const std::uint64_t stream_size = layout.end;
    if (stream_size > kMaxCompoundStreamSize)
        throw FileError(path, "the workbook would take " + std::to_string(stream_size >> 20) +
                                  " MiB, more than an Excel 97-2003 file holds (save as .xlsx instead)");
    patch_u32(globals, sheet_offset_at, static_cast<std::uint32_t>(globals.size()));

    write_compound_file(file.writer(), u"Workbook", stream_size, [&](CountingWriter& out) {
        out.append(globals);
        write_sheet(out, sheet, plan, layout, decimal_separator, progress);
    });
}

}  // namespace tabulome
