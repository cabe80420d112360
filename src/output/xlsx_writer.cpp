#include "output/xlsx_writer.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/text/text_decoding.h"
#include "output/atomic_file.h"
#include "output/excel_export.h"
#include "output/workbook_cells.h"
#include "output/zip_writer.h"

namespace tabulome {

namespace {

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelationshipNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// The sheet XML is made in a buffer of about this size before it goes to the zip.
constexpr std::size_t kSheetChunk = 1 << 18;

// What a text's bytes ask of its <t> element: escaping or checking
// (XML's specials, the underscore that may begin an escape, controls, bytes
// beyond ASCII), or a reader told to keep white space as it stands, which
// it may otherwise trim or fold.
constexpr unsigned kWhiteSpace = 1, kSpecial = 2;
constexpr std::array<unsigned char, 256> kTextBytes = [] {
    std::array<unsigned char, 256> kinds{};
    for (unsigned b = 0; b < 256; ++b) {
        if (b < 0x20 || b >= 0x7F || b == '&' || b == '<' || b == '>' || b == '"' || b == '_') kinds[b] |= kSpecial;
        if (b == ' ' || b == '\t' || b == '\n' || b == '\r') kinds[b] |= kWhiteSpace;
    }
    return kinds;
}();

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// The longest a number cell's <v> text can be: one byte more than the cell
// (a '0' before a leading separator; the separator is at least one byte).
std::size_t number_room(std::string_view cell) { return cell.size() + 1; }

char* put(char* out, std::string_view bytes) {
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

// append_xlsx_number into `out`, which has number_room(cell) bytes of room:
// the end of what was written, or nullptr for a text cell.
char* write_number(char* out, std::string_view cell, std::string_view decimal_separator) {
    // Most cells of a sparse study are the "0" of a missing record.
    if (cell.size() == 1 && is_digit(cell[0])) {
        *out = cell[0];
        return out + 1;
    }
    // The shape of a number as cell_number.h reads it: blanks, a sign,
    // digits, the separator and digits, an exponent, blanks.
    const char* p = cell.data();
    const char* const end = p + cell.size();
    auto digits = [&] {
        const char* start = p;
        while (p != end && is_digit(*p)) ++p;
        return std::string_view(start, static_cast<std::size_t>(p - start));
    };
    while (p != end && *p == ' ') ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    std::string_view integer = digits();
    std::string_view fraction;
    bool has_separator = false;
    if (!decimal_separator.empty() && static_cast<std::size_t>(end - p) >= decimal_separator.size() &&
        std::string_view(p, decimal_separator.size()) == decimal_separator) {
        has_separator = true;
        p += decimal_separator.size();
        fraction = digits();
    }
    if (integer.empty() && !has_separator) return nullptr;
    char exponent_letter = 0;
    bool exponent_negative = false;
    std::string_view exponent_digits;
    if (p != end && (*p == 'e' || *p == 'E')) {
        exponent_letter = *p++;
        if (p != end && (*p == '+' || *p == '-')) exponent_negative = *p++ == '-';
        exponent_digits = digits();
        if (exponent_digits.empty()) return nullptr;
    }
    while (p != end && *p == ' ') ++p;
    if (p != end) return nullptr;

    if (negative) *out++ = '-';
    // Whether a double holds it, from the place of its first significant
    // digit: 10^m <= |value| < 10^(m+1). Only m = 308 needs the value itself.
    integer = integer.substr(std::min(integer.find_first_not_of('0'), integer.size()));
    const std::size_t first_in_fraction = integer.empty() ? fraction.find_first_not_of('0') : 0;
    if (integer.empty() && first_in_fraction == std::string_view::npos) {
        // Zero: the exponent changes nothing.
        *out++ = '0';
        if (!fraction.empty()) {
            *out++ = '.';
            out = put(out, fraction);
        }
        return out;
    }
    exponent_digits = exponent_digits.substr(std::min(exponent_digits.find_first_not_of('0'), exponent_digits.size()));
    if (exponent_digits.size() > 13) {  // the exponent decides alone: no cell has 10^13 digits
        if (!exponent_negative) return nullptr;
        *out++ = '0';
        return out;
    }
    std::int64_t exponent = 0;
    for (char ch : exponent_digits) exponent = exponent * 10 + (ch - '0');
    if (exponent_negative) exponent = -exponent;
    const std::int64_t place = exponent + (integer.empty() ? -static_cast<std::int64_t>(first_in_fraction) - 1
                                                           : static_cast<std::int64_t>(integer.size()) - 1);
    if (place > 308 || (place == 308 && !excel_cell_number(cell, decimal_separator))) return nullptr;
    if (place < -324) {
        *out++ = '0';
        return out;
    }
    if (integer.empty()) *out++ = '0';
    else out = put(out, integer);
    if (!fraction.empty()) {
        *out++ = '.';
        out = put(out, fraction);
    }
    if (exponent_letter) {
        *out++ = exponent_letter;
        if (exponent_negative) *out++ = '-';
        if (exponent_digits.empty()) *out++ = '0';
        else out = put(out, exponent_digits);
    }
    return out;
}

bool is_hex(char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f'); }

bool starts_escape(std::string_view text, std::size_t i) {
    return i + 6 < text.size() && text[i + 1] == 'x' && is_hex(text[i + 2]) && is_hex(text[i + 3]) &&
           is_hex(text[i + 4]) && is_hex(text[i + 5]) && text[i + 6] == '_';
}

void append_escape(std::string& out, unsigned code) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += "_x";
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(code >> shift) & 0xF]);
    out.push_back('_');
}

void append_valid_text(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const auto byte = static_cast<unsigned char>(ch);
        switch (ch) {
        case '&':
            out += "&amp;";
            continue;
        case '<':
            out += "&lt;";
            continue;
        case '>':
            out += "&gt;";
            continue;
        case '"':
            out += "&quot;";
            continue;
        case '_':
            if (starts_escape(text, i)) out += "_x005F";
            out.push_back('_');
            continue;
        default:
            break;
        }
        if (byte < 0x20 && ch != '\t' && ch != '\n') {
            append_escape(out, byte);  // carriage returns too: XML readers turn them into line feeds
        } else if (byte == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
            append_escape(out, 0xFFFE | (static_cast<unsigned char>(text[i + 2]) & 1));  // U+FFFE, U+FFFF
            i += 2;
        } else {
            out.push_back(ch);
        }
    }
}

std::string xml_attribute(std::string_view text) {
    std::string out;
    append_xlsx_text(out, text);
    return out;
}

void add_part(ZipWriter& zip, std::string_view name, std::string_view xml) {
    zip.begin_entry(name);
    zip.write(kXmlDeclaration);
    zip.write(xml);
    zip.end_entry();
}

// The column letters of every column, computed once.
std::vector<std::string> column_letters(std::size_t columns) {
    std::vector<std::string> letters;
    letters.reserve(columns);
    for (std::size_t c = 1; c <= columns; ++c) {
        std::string name = a1_cell_name(1, c);
        name.pop_back();
        letters.push_back(std::move(name));
    }
    return letters;
}

// The last row and column holding a cell, counted from 1; zero when none does.
struct SheetExtent {
    std::size_t last_row = 0;
    std::size_t last_column = 0;
};

// The sheet's XML, made in a buffer of our own and handed to the zip in
// large pieces: each cell is written with one check for room.
class SheetXml {
public:
    explicit SheetXml(ZipWriter& zip) : zip_(zip), buffer_(kSheetChunk + 4096) {}

    // Room for `n` more bytes at the end, handing the buffer to the zip first when needed.
    char* room(std::size_t n) {
        if (used_ + n > buffer_.size()) {
            flush();
            if (n > buffer_.size()) buffer_.resize(n);
        }
        return buffer_.data() + used_;
    }
    // What was written into room() up to `end` is part of the sheet.
    void keep(char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }
    void append(std::string_view bytes) { keep(put(room(bytes.size()), bytes)); }
    // How often the buffer went to the zip: the progress to tell.
    std::size_t flushes() const { return flushes_; }
    void flush() {
        zip_.write(std::string_view(buffer_.data(), used_));
        used_ = 0;
        ++flushes_;
    }

private:
    ZipWriter& zip_;
    std::vector<char> buffer_;
    std::size_t used_ = 0, flushes_ = 0;
};

void write_sheet(ZipWriter& zip, SheetRows& sheet, SheetExtent extent, std::string_view decimal_separator,
                 const RowProgress& progress) {
    const std::string dimension =
        extent.last_row == 0 ? "A1" : "A1:" + a1_cell_name(extent.last_row, extent.last_column);
    // `<c r="` and the column letters of every column, computed once.
    std::vector<std::string> cell_openings = column_letters(sheet.column_count());
    for (std::string& letters : cell_openings) letters.insert(0, "<c r=\"");

    SheetXml xml(zip);
    xml.append(kXmlDeclaration);
    xml.append("<worksheet xmlns=\"");
    xml.append(kMainNamespace);
    xml.append("\" xmlns:r=\"");
    xml.append(kRelationshipNamespace);
    xml.append("\"><dimension ref=\"" + dimension +
               "\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
               "<sheetFormatPr defaultRowHeight=\"15\"/><sheetData>");

    constexpr std::string_view kNumberOpen = "\"><v>", kNumberClose = "</v></c>";
    constexpr std::string_view kTextOpen = "\" t=\"inlineStr\"><is><t>",
                               kSpacedTextOpen = "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">",
                               kTextClose = "</t></is></c>";
    std::string escaped;
    std::size_t flushes_told = 0;
    for (std::size_t r = 0; r < sheet.row_count(); ++r) {
        const std::string row_number = std::to_string(r + 1);
        bool row_open = false;
        std::size_t c = 0;
        sheet.for_each_cell_in_row(r, [&](std::string_view cell) {
            const std::size_t column = c++;
            if (cell.empty()) return;
            if (!row_open) {
                xml.append("<row r=\"" + row_number + "\">");
                row_open = true;
            }
            const std::string& opening = cell_openings[column];
            const std::size_t room = opening.size() + row_number.size() + kSpacedTextOpen.size() + kTextClose.size();
            char* p = xml.room(room + number_room(cell));
            p = put(put(p, opening), row_number);
            char* end =
                is_name_cell(r, column) ? nullptr : write_number(p + kNumberOpen.size(), cell, decimal_separator);
            if (end) {
                put(p, kNumberOpen);
                xml.keep(put(end, kNumberClose));
                return;
            }
            unsigned kinds = 0;
            for (const char ch : cell) kinds |= kTextBytes[static_cast<unsigned char>(ch)];
            p = put(p, kinds & kWhiteSpace ? kSpacedTextOpen : kTextOpen);
            if (kinds & kSpecial) {
                escaped.clear();
                append_xlsx_text(escaped, cell);
                xml.keep(p);
                xml.append(escaped);
                xml.append(kTextClose);
            } else {
                xml.keep(put(put(p, cell), kTextClose));
            }
        });
        if (row_open) xml.append("</row>");
        if (progress && xml.flushes() != flushes_told) {
            flushes_told = xml.flushes();
            progress(r + 1, sheet.row_count());
        }
    }
    if (progress) progress(sheet.row_count(), sheet.row_count());
    xml.append(
        "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
        "footer=\"0.3\"/></worksheet>");
    xml.flush();
}

// Checks before anything is written, and finds the block of used cells in
// the same pass over them.
SheetExtent check_fits_a_worksheet(SheetRows& sheet, const std::string& path, std::string_view decimal_separator) {
    if (sheet.row_count() > kExcel2007MaxRows)
        throw FileError(path, "the matrix has " + std::to_string(sheet.row_count()) +
                                  " rows; an Excel worksheet holds at most " + std::to_string(kExcel2007MaxRows));
    if (sheet.column_count() > kExcel2007MaxColumns)
        throw FileError(path, "the matrix has " + std::to_string(sheet.column_count()) +
                                  " columns; an Excel worksheet holds at most " + std::to_string(kExcel2007MaxColumns));
    SheetExtent extent;
    for (std::size_t r = 0; r < sheet.row_count(); ++r) {
        std::size_t c = 0;
        sheet.for_each_cell_in_row(r, [&](std::string_view cell) {
            const std::size_t column = c++;
            if (cell.empty()) return;
            extent.last_row = r + 1;
            extent.last_column = std::max(extent.last_column, column + 1);
            // Only a text of more bytes than the limit can break it; numbers never do, names always may.
            if (cell.size() > kExcelMaxCellCharacters &&
                (is_name_cell(r, column) || !excel_cell_number(cell, decimal_separator)))
                check_excel_text_length(cell, r, column, path);
        });
    }
    return extent;
}

}  // namespace

void append_xlsx_text(std::string& out, std::string_view text) {
    if (is_valid_utf8(text)) {
        append_valid_text(out, text);
        return;
    }
    std::string repaired;
    const std::u16string units = to_utf16(text);
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size())
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        append_utf8(repaired, cp);
    }
    append_valid_text(out, repaired);
}

bool append_xlsx_number(std::string& out, std::string_view cell, std::string_view decimal_separator) {
    const std::size_t old_size = out.size();
    out.resize(old_size + number_room(cell));
    char* const end = write_number(out.data() + old_size, cell, decimal_separator);
    out.resize(end ? static_cast<std::size_t>(end - out.data()) : old_size);
    return end != nullptr;
}

namespace {

// The whole workbook into `out`; `label` names it in errors.
void write_xlsx(SheetRows& sheet, SheetExtent extent, std::string_view sheet_name, std::string_view decimal_separator,
                FdWriter& out, const std::string& label, const RowProgress& progress) {
    const std::string main(kMainNamespace), relationships(kRelationshipNamespace);
    ZipWriter zip(out, label);
    add_part(zip, "[Content_Types].xml",
             "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
             "<Override PartName=\"/xl/workbook.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
             "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
             "<Override PartName=\"/xl/styles.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
             "</Types>");
    add_part(zip, "_rels/.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"" +
                 relationships + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    add_part(zip, "xl/workbook.xml",
             "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + relationships +
                 "\"><bookViews><workbookView/></bookViews><sheets><sheet name=\"" + xml_attribute(sheet_name) +
                 "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    add_part(zip, "xl/_rels/workbook.xml.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"" +
                 relationships +
                 "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                 "<Relationship Id=\"rId2\" Type=\"" +
                 relationships + "/styles\" Target=\"styles.xml\"/></Relationships>");
    add_part(zip, "xl/styles.xml",
             "<styleSheet xmlns=\"" + main +
                 "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
                 "</fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill>"
                 "<patternFill patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border><left/>"
                 "<right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs count=\"1\"><xf "
                 "numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs><cellXfs count=\"1\">"
                 "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
                 "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
                 "</styleSheet>");
    zip.begin_entry("xl/worksheets/sheet1.xml");
    write_sheet(zip, sheet, extent, decimal_separator, progress);
    zip.end_entry();
    zip.finish();
}

}  // namespace

void write_xlsx_workbook(SheetRows sheet, std::string_view sheet_name, const std::string& path,
                         std::string_view decimal_separator, const RowProgress& progress) {
    AtomicFile file(path);
    write_xlsx_workbook(sheet, sheet_name, file, decimal_separator, progress);
    file.commit();
}

void write_xlsx_workbook(SheetRows sheet, std::string_view sheet_name, AtomicFile& file,
                         std::string_view decimal_separator, const RowProgress& progress) {
    const std::string& path = file.target();
    check_excel_sheet_name(sheet_name, path);
    const SheetExtent extent = check_fits_a_worksheet(sheet, path, decimal_separator);
    write_xlsx(sheet, extent, sheet_name, decimal_separator, file.writer(), path, progress);
}

}  // namespace tabulome
