#include "output/xlsx_writer.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <xlsxwriter.h>
#include <zlib.h>

#include "core/text_decoding.h"
#include "output/atomic_file.h"
#include "output/excel_export.h"

namespace tabulome {

namespace {

// A folder of our own (mode 0700) beside the target, holding the workbook
// while it is written and libxlsxwriter's scratch files: nobody else can put
// a link where the library opens its files, and a failure leaves nothing
// behind once the folder is removed.
class PrivateFolder {
public:
    explicit PrivateFolder(const std::string& target) {
        const std::string folder = folder_of(target);
        const auto slash = target.find_last_of('/');
        const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
        std::string pattern = (folder == "/" ? std::string() : folder) + "/." + base + ".XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            const int error = errno;
            if (error == ENOENT) throw FileError(target, "the folder " + folder + " does not exist");
            throw FileError(target, std::strerror(error));
        }
        path_ = pattern;
    }
    ~PrivateFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// libxlsxwriter prints numbers with the C library's formatting, which follows
// the thread's numeric locale; under a decimal comma that would write
// "12,5" into the XML. The C locale holds while the workbook is written.
class CNumericLocale {
public:
    CNumericLocale() : locale_(::newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr))) {
        if (locale_ != static_cast<locale_t>(nullptr)) previous_ = ::uselocale(locale_);
    }
    ~CNumericLocale() {
        if (locale_ == static_cast<locale_t>(nullptr)) return;
        ::uselocale(previous_);
        ::freelocale(locale_);
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    locale_t locale_;
    locale_t previous_ = static_cast<locale_t>(nullptr);
};

bool is_hex(char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f'); }

// The cell as the library takes it: a C string of valid UTF-8 (bytes that are
// not UTF-8 become U+FFFD). Spreadsheets read "_xHHHH_" in a text as the
// character HHHH, the library escapes control characters so, and an
// underscore that begins such a sequence by chance is written "_x005F_"; a
// NUL, which would end the C string, is written "_x0000_".
void prepare_text(std::string& out, std::string_view cell) {
    const bool valid = is_valid_utf8(cell);
    if (valid && cell.find('\0') == std::string_view::npos && cell.find("_x") == std::string_view::npos) {
        out.assign(cell);
        return;
    }
    std::string repaired;
    if (!valid) {
        const std::u16string units = to_utf16(cell);
        for (std::size_t i = 0; i < units.size(); ++i) {
            char32_t cp = units[i];
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size())
                cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
            append_utf8(repaired, cp);
        }
        cell = repaired;
    }
    out.clear();
    for (std::size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] == '\0') {
            out += "_x0000_";
        } else if (cell.compare(i, 2, "_x") == 0 && i + 6 < cell.size() && is_hex(cell[i + 2]) && is_hex(cell[i + 3]) &&
                   is_hex(cell[i + 4]) && is_hex(cell[i + 5]) && cell[i + 6] == '_') {
            out += "_x005F_";
        } else {
            out += cell[i];
        }
    }
}

std::string library_error(lxw_error error) { return lxw_strerror(error); }

// libxlsxwriter writes each part of the workbook to a scratch file first and
// does not notice when that fails (a full disk, a file size limit): the part
// then comes out cut short inside an otherwise sound zip file. So every XML
// part of the written file is unpacked and must end with the closing tag of
// its root element.
class ZipPartCheck {
public:
    explicit ZipPartCheck(const std::string& zip) : file_(std::fopen(zip.c_str(), "rb")) {}
    ~ZipPartCheck() {
        if (file_) std::fclose(file_);
    }
    ZipPartCheck(const ZipPartCheck&) = delete;
    ZipPartCheck& operator=(const ZipPartCheck&) = delete;

    // The name of the first part that is missing or incomplete, or "" when all are whole.
    std::string first_incomplete_part() {
        if (!file_) return "the file";
        std::vector<unsigned char> directory;
        std::uint16_t entries = 0;
        if (!read_central_directory(directory, entries)) return "the zip directory";
        std::size_t at = 0;
        for (std::uint16_t i = 0; i < entries; ++i) {
            if (at + 46 > directory.size() || u32(&directory[at]) != 0x02014b50) return "the zip directory";
            const std::uint16_t method = u16(&directory[at + 10]);
            const std::uint32_t packed = u32(&directory[at + 20]);
            const std::uint32_t size = u32(&directory[at + 24]);
            const std::uint16_t name_length = u16(&directory[at + 28]);
            const std::size_t next = at + 46 + name_length + u16(&directory[at + 30]) + u16(&directory[at + 32]);
            const std::uint32_t local_header = u32(&directory[at + 42]);
            if (next > directory.size()) return "the zip directory";
            const std::string name(reinterpret_cast<const char*>(&directory[at + 46]), name_length);
            const bool xml = name.ends_with(".xml") || name.ends_with(".rels");
            if (xml && !part_is_whole(local_header, method, packed, size)) return name;
            at = next;
        }
        return "";
    }

private:
    static std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
    static std::uint32_t u32(const unsigned char* p) {
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }

    bool read_at(long offset, unsigned char* into, std::size_t n) {
        return std::fseek(file_, offset, SEEK_SET) == 0 && std::fread(into, 1, n, file_) == n;
    }

    bool read_central_directory(std::vector<unsigned char>& directory, std::uint16_t& entries) {
        // The end record closes the file; the library writes no comment after it.
        if (std::fseek(file_, 0, SEEK_END) != 0) return false;
        const long end = std::ftell(file_);
        unsigned char record[22];
        if (end < 22 || !read_at(end - 22, record, 22) || u32(record) != 0x06054b50) return false;
        entries = u16(record + 10);
        directory.resize(u32(record + 12));
        return read_at(static_cast<long>(u32(record + 16)), directory.data(), directory.size());
    }

    bool part_is_whole(std::uint32_t local_header, std::uint16_t method, std::uint32_t packed, std::uint32_t size) {
        unsigned char header[30];
        if (!read_at(static_cast<long>(local_header), header, 30) || u32(header) != 0x04034b50) return false;
        if (std::fseek(file_, static_cast<long>(local_header) + 30 + u16(header + 26) + u16(header + 28), SEEK_SET) != 0)
            return false;
        std::string text;
        if (!unpack(method, packed, size, text)) return false;
        return ends_with_root_closing_tag(text);
    }

    // Unpacks the part, keeping its first and last kilobyte.
    bool unpack(std::uint16_t method, std::uint32_t packed, std::uint32_t size, std::string& text) {
        constexpr std::size_t kKeep = 1024;
        std::vector<unsigned char> in(1 << 16), out(1 << 16);
        std::string head, tail;
        std::uint64_t produced = 0;
        auto keep = [&](const unsigned char* data, std::size_t n) {
            produced += n;
            const std::string_view piece(reinterpret_cast<const char*>(data), n);
            if (head.size() < kKeep) head.append(piece.substr(0, kKeep - head.size()));
            tail.append(piece);
            if (tail.size() > 2 * kKeep) tail.erase(0, tail.size() - kKeep);
        };
        std::uint32_t left = packed;
        if (method == 0) {
            while (left > 0) {
                const std::size_t n = std::fread(in.data(), 1, std::min<std::size_t>(left, in.size()), file_);
                if (n == 0) return false;
                keep(in.data(), n);
                left -= static_cast<std::uint32_t>(n);
            }
        } else if (method == 8) {
            z_stream z{};
            if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
            int status = Z_OK;
            while (status != Z_STREAM_END) {
                if (z.avail_in == 0) {
                    if (left == 0) break;
                    const std::size_t n = std::fread(in.data(), 1, std::min<std::size_t>(left, in.size()), file_);
                    if (n == 0) break;
                    left -= static_cast<std::uint32_t>(n);
                    z.next_in = in.data();
                    z.avail_in = static_cast<uInt>(n);
                }
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
                status = inflate(&z, Z_NO_FLUSH);
                if (status != Z_OK && status != Z_STREAM_END) break;
                keep(out.data(), out.size() - z.avail_out);
            }
            inflateEnd(&z);
            if (status != Z_STREAM_END) return false;
        } else {
            return false;
        }
        if (produced != size) return false;
        text = tail.size() == produced ? tail : head + "\n...\n" + tail.substr(tail.size() - kKeep);
        return true;
    }

    static bool ends_with_root_closing_tag(std::string_view text) {
        std::size_t at = 0;
        while (true) {  // past the declaration, comments and white space to the root element
            at = text.find('<', at);
            if (at == std::string_view::npos || at + 1 >= text.size()) return false;
            if (text[at + 1] != '?' && text[at + 1] != '!') break;
            ++at;
        }
        const std::size_t name_end = text.find_first_of(" \t\r\n/>", at + 1);
        if (name_end == std::string_view::npos) return false;
        const std::string closing = "</" + std::string(text.substr(at + 1, name_end - at - 1)) + ">";
        const std::size_t last = text.find_last_not_of(" \t\r\n");
        if (last == std::string_view::npos) return false;
        const std::string_view body = text.substr(0, last + 1);
        return body.ends_with(closing) || (body.ends_with("/>") && body.find('>', at) == last);
    }

    std::FILE* file_;
};

struct FreeWorkbook {
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};
using WorkbookPtr = std::unique_ptr<lxw_workbook, FreeWorkbook>;

void write_cells(lxw_worksheet* sheet, const OutputMatrix& matrix, const std::string& path,
                 std::string_view decimal_separator) {
    std::string text;
    for (std::size_t r = 0; r < matrix.row_count(); ++r) {
        std::size_t c = 0;
        matrix.for_each_cell_in_row(r, [&](std::string_view cell) {
            const auto column = static_cast<lxw_col_t>(c++);
            if (cell.empty()) return;
            lxw_error error;
            if (const auto number = excel_cell_number(cell, decimal_separator)) {
                error = worksheet_write_number(sheet, static_cast<lxw_row_t>(r), column, *number, nullptr);
            } else {
                prepare_text(text, cell);
                error = worksheet_write_string(sheet, static_cast<lxw_row_t>(r), column, text.c_str(), nullptr);
            }
            if (error != LXW_NO_ERROR)
                throw FileError(path, "cell " + a1_cell_name(r + 1, column + 1u) + ": " + library_error(error));
        });
    }
}

}  // namespace

void write_xlsx_workbook(const OutputMatrix& matrix, std::string_view sheet_name, const std::string& path,
                         std::string_view decimal_separator) {
    check_excel_sheet_name(sheet_name, path);
    if (matrix.row_count() > kExcel2007MaxRows)
        throw FileError(path, "the matrix has " + std::to_string(matrix.row_count()) +
                                  " rows; an Excel worksheet holds at most " + std::to_string(kExcel2007MaxRows));
    if (matrix.column_count() > kExcel2007MaxColumns)
        throw FileError(path, "the matrix has " + std::to_string(matrix.column_count()) +
                                  " columns; an Excel worksheet holds at most " +
                                  std::to_string(kExcel2007MaxColumns));
    // Only a text of more bytes than the limit can break it; numbers never do.
    for (std::size_t r = 0; r < matrix.row_count(); ++r) {
        std::size_t c = 0;
        matrix.for_each_cell_in_row(r, [&](std::string_view cell) {
            const std::size_t column = c++;
            if (cell.size() > kExcelMaxCellCharacters && !excel_cell_number(cell, decimal_separator))
                check_excel_text_length(cell, r, column, path);
        });
    }

    struct stat target_info {};
    const bool replacing = ::stat(path.c_str(), &target_info) == 0;
    if (replacing && S_ISDIR(target_info.st_mode)) throw FileError(path, "is a folder");

    PrivateFolder scratch(path);
    const std::string written = scratch.path() + "/workbook.xlsx";
    {
        CNumericLocale c_numbers;
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        std::string tmpdir = scratch.path();
        options.tmpdir = tmpdir.data();
        WorkbookPtr workbook(workbook_new_opt(written.c_str(), &options));
        if (!workbook) throw FileError(path, "out of memory");
        const std::string name(sheet_name);
        lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), name.c_str());
        if (!sheet) throw FileError(path, "the sheet \"" + name + "\" could not be added");
        write_cells(sheet, matrix, path, decimal_separator);
        const lxw_error error = workbook_close(workbook.release());  // frees the workbook, also on failure
        if (error != LXW_NO_ERROR) throw FileError(path, "the workbook could not be written: " + library_error(error));
    }
    if (const std::string part = ZipPartCheck(written).first_incomplete_part(); !part.empty())
        throw FileError(path, "the workbook came out incomplete (" + part + "); is the disk full?");

    const int fd = ::open(written.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError(path, std::strerror(errno));
    if (replacing) ::fchmod(fd, target_info.st_mode & 07777);  // keep the replaced file's mode
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        throw FileError(path, std::strerror(error));
    }
    ::close(fd);
    if (::rename(written.c_str(), path.c_str()) != 0) throw FileError(path, std::strerror(errno));
}

}  // namespace tabulome
