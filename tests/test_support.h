#pragma once
// Small fixture folders, written by each test into its own temporary folder.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversion.h"
#include "core/string_grid.h"

namespace tabulome::testing {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tabulome-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes the bytes to a file below the folder, making folders as needed;
    // returns its full path.
    std::string write(const std::string& relative, std::string_view bytes) const {
        const auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file.string();
    }

private:
    std::filesystem::path path_;
};

inline std::string read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A row of a grid joined by '|', for compact expectations.
inline std::string row_text(const StringGrid& grid, std::size_t row) {
    std::string text;
    for (std::size_t c = 0; c < grid.column_count(); ++c) {
        if (c) text += '|';
        text += grid.cell(c, row);
    }
    return text;
}

// The choices the conversion's warnings name, as the batch tool sets them:
// a test that reads those warnings whole sets them on its request, as each
// front end does.
inline ChoiceHints batch_tool_hints() { return {.sample_names = "--sample-names folder", .combine = "--combine"}; }

// A conversion of long tables whose records are (run, protein, amount): the
// samples in column #0, the identifiers in #1, the values in #2.
inline ConversionRequest run_protein_amount(std::vector<std::string> files) {
    ConversionRequest request;
    request.files = std::move(files);
    request.column_count = 3;
    request.sample_position = 0;
    request.identifier_position = 1;
    request.value_position = 2;
    return request;
}

}  // namespace tabulome::testing
