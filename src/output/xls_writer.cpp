#include "output/xls_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "output/atomic_file.h"
#include "output/compound_file.h"
#include "output/excel_export.h"

namespace tabulome {

namespace {

// Record types.
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kWindow1 = 0x003D;
constexpr std::uint16_t kFont = 0x0031;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kStyle = 0x0293;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kExtSst = 0x00FF;
constexpr std::uint16_t kWsBool = 0x0081;
constexpr std::uint16_t kDimensions = 0x0200;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kWindow2 = 0x023E;

// The most data one record holds; longer data goes on in CONTINUE records.
constexpr std::size_t kMaxRecordData = 8224;
constexpr std::size_t kRecordHeader = 4;

// Fifteen style formats and the one cell format that every cell uses.
constexpr std::uint16_t kStyleXfCount = 15;
constexpr std::uint16_t kCellXf = 15;

// Sizes of the worksheet's records, header included.
constexpr std::uint64_t kBofSize = kRecordHeader + 16;
constexpr std::uint64_t kWsBoolSize = kRecordHeader + 2;
constexpr std::uint64_t kDimensionsSize = kRecordHeader + 14;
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
    put_u32(d, 0);       // file history
    put_u32(d, 6);       // lowest BIFF version that reads every record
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
    put_u16(d, 64 | (65 << 7));           // no fill: system foreground and background colours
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
            buckets_.push_back({static_cast<std::uint32_t>(out_.size()),
                                static_cast<std::uint16_t>(out_.size() - record_start_)});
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

// What the first pass over the matrix learns: the texts in order of first
// appearance, how many cells of each kind, and the block of non-empty cells.
// The table entry of each text cell is kept in cell order, 4 bytes a text
// cell: looking the text up a second time, at random places in memory, took
// half the time of a large workbook.
struct SheetPlan {
    std::unordered_map<std::string_view, std::uint32_t> string_index;
    std::vector<std::string_view> strings;
    std::vector<std::uint32_t> text_cell_entries;
    std::uint64_t number_cells = 0;
    std::uint64_t text_cells = 0;
    std::size_t first_row = SIZE_MAX, last_row = 0, first_column = SIZE_MAX, last_column = 0;
};

SheetPlan plan_sheet(const OutputMatrix& matrix, const std::string& path, std::string_view decimal_separator) {
    SheetPlan plan;
    for (std::size_t r = 0; r < matrix.row_count(); ++r) {
        std::size_t c = 0;
        matrix.for_each_cell_in_row(r, [&](std::string_view cell) {
            const std::size_t column = c++;
            if (cell.empty()) return;
            plan.first_row = std::min(plan.first_row, r);
            plan.last_row = r;
            plan.first_column = std::min(plan.first_column, column);
            plan.last_column = std::max(plan.last_column, column);
            if (excel_cell_number(cell, decimal_separator)) {
                ++plan.number_cells;
                return;
            }
            check_excel_text_length(cell, r, column, path);
            ++plan.text_cells;
            const auto [it, added] = plan.string_index.try_emplace(cell, static_cast<std::uint32_t>(plan.strings.size()));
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
    put_u16(window, 0);       // position
    put_u16(window, 0);
    put_u16(window, 12000);   // size in twips
    put_u16(window, 8000);
    put_u16(window, 0x0038);  // scroll bars and sheet tabs shown
    put_u16(window, 0);       // active sheet
    put_u16(window, 0);       // first tab shown
    put_u16(window, 1);       // one sheet selected
    put_u16(window, 600);     // tab bar width in thousandths
    put_record(g, kWindow1, window);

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

void write_sheet(CountingWriter& out, const OutputMatrix& matrix, const SheetPlan& plan,
                 std::string_view decimal_separator) {
    std::string r;
    put_record(r, kBof, bof(0x0010));
    std::string wsbool;
    put_u16(wsbool, 0x04C1);  // a plain worksheet: automatic page breaks, outline symbols shown
    put_record(r, kWsBool, wsbool);
    std::string dimensions;
    const bool any = plan.first_row != SIZE_MAX;
    put_u32(dimensions, any ? static_cast<std::uint32_t>(plan.first_row) : 0);
    put_u32(dimensions, any ? static_cast<std::uint32_t>(plan.last_row + 1) : 0);
    put_u16(dimensions, any ? static_cast<std::uint16_t>(plan.first_column) : 0);
    put_u16(dimensions, any ? static_cast<std::uint16_t>(plan.last_column + 1) : 0);
    put_u16(dimensions, 0);
    put_record(r, kDimensions, dimensions);
    out.append(r);

    std::array<char, kNumberSize> cell_record{};
    std::size_t text_cells = 0;
    for (std::size_t row = 0; row < matrix.row_count(); ++row) {
        std::size_t c = 0;
        matrix.for_each_cell_in_row(row, [&](std::string_view cell) {
            const std::size_t column = c++;
            if (cell.empty()) return;
            const auto number = excel_cell_number(cell, decimal_separator);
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

    r.clear();
    std::string window;
    put_u16(window, 0x06B6);  // grid, headers, zeros, outline symbols shown; the sheet selected and active
    put_u16(window, 0);       // top row
    put_u16(window, 0);       // left column
    put_u16(window, 64);      // grid colour: automatic
    put_u16(window, 0);
    put_u16(window, 0);       // zoom: default
    put_u16(window, 0);
    put_u16(window, 0);
    put_u16(window, 0);
    put_record(r, kWindow2, window);
    put_record(r, kEof, {});
    out.append(r);
}

}  // namespace

void write_xls_workbook(const OutputMatrix& matrix, std::string_view sheet_name, const std::string& path,
                        std::string_view decimal_separator) {
    check_excel_sheet_name(sheet_name, path);
    if (matrix.row_count() > kExcel97MaxRows)
        throw FileError(path, "the matrix has " + std::to_string(matrix.row_count()) +
                                  " rows; an Excel 97-2003 worksheet holds at most " +
                                  std::to_string(kExcel97MaxRows) + " (save as .xlsx instead)");
    if (matrix.column_count() > kExcel97MaxColumns)
        throw FileError(path, "the matrix has " + std::to_string(matrix.column_count()) +
                                  " columns; an Excel 97-2003 worksheet holds at most " +
                                  std::to_string(kExcel97MaxColumns) + " (save as .xlsx instead)");

    const SheetPlan plan = plan_sheet(matrix, path, decimal_separator);
    std::size_t sheet_offset_at = 0;
    std::string globals = workbook_globals(plan, sheet_name, sheet_offset_at);
    const std::uint64_t sheet_size = kBofSize + kWsBoolSize + kDimensionsSize + plan.number_cells * kNumberSize +
                                     plan.text_cells * kLabelSstSize + kWindow2Size + kEofSize;
    const std::uint64_t stream_size = globals.size() + sheet_size;
    if (stream_size > kMaxCompoundStreamSize)
        throw FileError(path, "the workbook would take " + std::to_string(stream_size >> 20) +
                                  " MiB, more than an Excel 97-2003 file holds (save as .xlsx instead)");
    patch_u32(globals, sheet_offset_at, static_cast<std::uint32_t>(globals.size()));

    AtomicFile file(path);
    write_compound_file(file.writer(), u"Workbook", stream_size, [&](CountingWriter& out) {
        out.append(globals);
        write_sheet(out, matrix, plan, decimal_separator);
    });
    file.commit();
}

}  // namespace tabulome
