// The zip archive of .xlsx workbooks: entries deflated in pieces on several
// threads must join into one valid deflate stream per entry, with the right
// CRC and sizes, and the archive must not depend on the number of threads or
// on how the content was handed over.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "output/atomic_file.h"
#include "output/zip_writer.h"
#include "test_support.h"
#include "zip_reading.h"

namespace tabulome {
namespace {

constexpr std::size_t kPiece = ZipWriter::kPieceSize;

// Text much like sheet XML: it compresses well, but not to nothing.
std::string sheet_like(std::size_t size) {
    std::string text;
    std::uint32_t state = 12345;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += "<c r=\"Q" + std::to_string(state % 997) + "\"><v>" + std::to_string(state >> 8) + ",5</v></c>";
    }
    text.resize(size);
    return text;
}

// Bytes that do not compress at all: deflate must fall back to stored blocks.
std::string noise(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint64_t state = 88172645463325252ull;
    for (char& ch : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        ch = static_cast<char>(state >> 56);
    }
    return bytes;
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// The archive of `entries`, each handed to the writer in slices of `slice` bytes.
std::string zip_of(const Entries& entries, unsigned threads, std::size_t slice) {
    testing::TempFolder folder;
    const std::string path = (folder.path() / "a.zip").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return "cannot open " + path;
    {
        FdWriter out(fd, path);
        ZipWriter zip(out, path, threads);
        for (const auto& [name, content] : entries) {
            zip.begin_entry(name);
            for (std::size_t at = 0; at < content.size(); at += slice)
                zip.write(std::string_view(content).substr(at, slice));
            zip.end_entry();
        }
        zip.finish();
    }
    ::close(fd);
    return testing::read_bytes(path);
}

TEST(ZipWriter, PiecesJoinIntoOneStreamWhateverTheThreadsAndTheWrites) {
    // Sizes around the piece boundaries: an entry that ends exactly on one
    // has an empty last piece; the noise fills several pieces with stored blocks.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, kPiece - 1, kPiece, kPiece + 1, 3 * kPiece + 12345}) {
        const Entries entries = {
            {"small.xml", "<a/>"},
            {"xl/worksheets/sheet1.xml", sheet_like(size)},
            {"noise.bin", noise(2 * kPiece + 7)},
        };
        const std::string serial = zip_of(entries, 1, kPiece * 4);
        std::map<std::string, std::string> read;
        try {
            read = testing::read_zip(serial);
        } catch (const std::exception& error) {
            FAIL() << size << ": " << error.what();
        }
        ASSERT_EQ(read.size(), entries.size()) << size;
        for (const auto& [name, content] : entries) EXPECT_TRUE(read[name] == content) << name << ", " << size;

        for (const unsigned threads : {2u, 3u, 4u})
            for (const std::size_t slice : {kPiece * 4, std::size_t{4093}})
                EXPECT_TRUE(zip_of(entries, threads, slice) == serial)
                    << size << " bytes, " << threads << " threads, slices of " << slice;
    }
}

}  // namespace
}  // namespace tabulome
