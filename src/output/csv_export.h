#pragma once
// The matrix as a CSV file: one line per row, every cell followed by the
// delimiter (any text, possibly empty), CRLF after every line, UTF-8 without a
// byte-order mark. A cell holding the delimiter, a double quote, CR or LF is
// quoted, its double quotes doubled, so that no cell shifts the ones after it.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/output_matrix.h"
#include "output/atomic_file.h"
#include "output/row_progress.h"

namespace tabulome {

inline constexpr std::string_view kDefaultCsvDelimiter = ";";

// Writes into `out` and flushes it; with an AtomicFile's writer the caller
// commits the file (alone or with other outputs of one run). `turned`: a
// line per column (identifiers as rows), written without a turned copy.
void write_csv(const OutputMatrix& matrix, std::string_view delimiter, FdWriter& out, const RowProgress& progress = {},
               bool turned = false);

// Writes the whole file or nothing: an existing file is replaced only after
// everything was written. Throws FileError.
void export_csv(const OutputMatrix& matrix, const std::string& path, std::string_view delimiter,
                const RowProgress& progress = {});

}  // namespace tabulome
