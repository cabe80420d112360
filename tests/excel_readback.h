/*
 * Checks a written workbook against what a test expects. read_back turns an ExpectedSheet into
 * JSON with to_json, which escapes its texts through json_string. It writes that JSON into the
 * scratch folder and runs the Python reader script on the workbook and the file, with each
 * argument passed through shell_quoted. Everything the script prints becomes the report, and its
 * exit code becomes the status.
 */
#pragma once
// Written workbooks read back by real readers (xlrd for .xls, openpyxl for
// .xlsx) through tests/excel_readback.py, which compares every cell, its
// kind (number or text) and the sheet names with what a test expects.

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "test_support.h"

namespace tabulome::testing {

// number selects which of value or text counts; the helper that builds the cell leaves the other
// at 0 or empty.
struct ExpectedCell {
    std::size_t row;
    std::size_t column;
    bool number;
    double value;
    std::string text;
};

inline ExpectedCell number_cell(std::size_t row, std::size_t column, double value) {
    return {row, column, true, value, {}};
}
inline ExpectedCell text_cell(std::size_t row, std::size_t column, std::string text) {
    return {row, column, false, 0, std::move(text)};
}

struct ExpectedSheet {
    std::vector<ExpectedCell> cells;  // every non-empty cell
    std::string range;                // "A1:..." when the test checks it
    std::vector<std::string> sheets{"Data"};
};

inline std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (static_cast<unsigned char>(ch) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(ch));
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

inline std::string to_json(const ExpectedSheet& expected) {
    std::string json = "{\"sheets\": [";
    for (std::size_t i = 0; i < expected.sheets.size(); ++i) json += (i ? ", " : "") + json_string(expected.sheets[i]);
    json += "], \"cells\": [";
    for (std::size_t i = 0; i < expected.cells.size(); ++i) {
        const ExpectedCell& cell = expected.cells[i];
        json += i ? ",\n" : "\n";
        json += "[" + std::to_string(cell.row) + ", " + std::to_string(cell.column) + ", ";
        if (cell.number) {
            char number[32];
            // 17 significant digits let the script read back the same double, e.g. 0.1 prints as
            // 0.10000000000000001.
            std::snprintf(number, sizeof number, "%.17g", cell.value);
            json += std::string("\"n\", ") + number + "]";
        } else {
            json += "\"s\", " + json_string(cell.text) + "]";
        }
    }
    json += "]";
    // An empty range leaves the key out, so the range is not checked.
    if (!expected.range.empty()) json += ", \"range\": " + json_string(expected.range);
    return json + "}\n";
}

inline std::string shell_quoted(const std::string& arg) {
    std::string q = "'";
    for (char ch : arg) {
        // A single quote closes the quoting, adds an escaped quote and reopens it: it's becomes
        // 'it'\''s'.
        if (ch == '\'') q += "'\\''";
        else q += ch;
    }
    return q + "'";
}

struct ReadBack {
    int status;          // 0: the workbook holds exactly what was expected
    std::string report;  // the reader's account, differences first
};

inline ReadBack read_back(const std::filesystem::path& workbook, const ExpectedSheet& expected,
                          const TempFolder& scratch) {
    const std::string json_path = scratch.write("expected.json", to_json(expected));
    const std::string command = shell_quoted(TABULOME_PYTHON) + " " + shell_quoted(TABULOME_EXCEL_READBACK_SCRIPT) +
                                " " + shell_quoted(workbook.string()) + " " + shell_quoted(json_path) + " 2>&1";
    ReadBack result{-1, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer{};
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.report.append(buffer.data(), n);
    const int raw = ::pclose(pipe);
    // pclose gives a wait status; a child that did not exit normally, such as one killed by a
    // signal, yields status -1.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

}  // namespace tabulome::testing
