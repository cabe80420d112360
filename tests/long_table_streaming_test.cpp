// Long tables read as a stream: plain, gzip and zstd tables cut into many
// small pieces give what reading them whole gives, and the memory guard
// weighs the matrix, not the table.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/file_error.h"
#include "core/memory_limit.h"
#include "packing.h"
#include "test_support.h"

namespace tabulome {
namespace {

using fuzz::gzip_member;
using fuzz::zstd_frame;

class Recorder : public ProgressObserver {
public:
    std::vector<std::string> messages;
    void information(std::string_view text) override { messages.emplace_back(text); }
    void warning(std::string_view text) override { messages.emplace_back(text); }
};

// A long table of (run, protein, amount) records in random order: runs
// missing or quoted with a comma inside, proteins in two case forms (one
// identifier), repeated records, values with a decimal point or none at all,
// LF or CR LF line ends, a last line without one.
std::string random_long_table(std::mt19937& random) {
    const bool crlf = random() % 2 == 0;
    const std::string end = crlf ? "\r\n" : "\n";
    std::string text = "run,protein,amount" + end;
    const int runs = 1 + static_cast<int>(random() % 9), proteins = 1 + static_cast<int>(random() % 40);
    const int records = 200 + static_cast<int>(random() % 1500);
    for (int i = 0; i < records; ++i) {
        const int run = static_cast<int>(random() % (runs + 1));
        if (run == runs) text += "";  // no sample: skipped with a warning
        else if (run % 3 == 2) text += "\"r" + std::to_string(run) + ", b\"";
        else text += "r" + std::to_string(run);
        const int protein = static_cast<int>(random() % proteins);
        text += std::string(random() % 2 ? ",P" : ",p") + std::to_string(protein) + ",";
        switch (random() % 5) {
        case 0:
            text += std::to_string(random() % 100000) + "." + std::to_string(random() % 1000);
            break;
        case 1:
            text += std::to_string(random() % 10);
            break;
        case 2:
            text += "1" + std::string(random() % 12, '0') + ".25";
            break;
        case 3:
            text += random() % 4 ? "7.5" : "n/a";
            break;
        default:
            text += "-" + std::to_string(random() % 500) + ".0625";
            break;
        }
        text += end;
    }
    // A last line without its line feed, at times longer than a piece.
    if (random() % 2) text.resize(text.size() - end.size());
    if (random() % 3 == 0) text += "r0,P0," + std::string(700, '9');
    return text;
}

struct Converted {
    std::vector<std::string> rows, messages;
};

Converted convert(const std::string& path, std::uint64_t piece_bytes, std::size_t threads, Combining combining) {
    ConversionRequest request = testing::run_protein_amount({path});
    request.piece_bytes = piece_bytes;
    request.reading_threads = threads;
    request.combining = combining;
    Recorder recorder;
    const OutputMatrix m = convert_files(request, recorder);
    Converted out;
    for (std::size_t r = 0; r < m.row_count(); ++r) out.rows.push_back(testing::row_text(m, r));
    // The messages name the table by its path, which differs by folder.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    for (std::string message : recorder.messages) {
        for (std::size_t at; (at = message.find(folder)) != std::string::npos;) message.erase(at, folder.size());
        out.messages.push_back(message);
    }
    return out;
}

TEST(StreamedLongTables, PiecesOfPlainAndPackedTablesGiveWhatWholeTablesGive) {
    const Combining modes[] = {Combining::last, Combining::sum, Combining::first, Combining::mean};
    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::mt19937 random(seed);
        const std::string text = random_long_table(random);
        const Combining combining = modes[seed % 4];
        // Gzip in two members and zstd in two frames, cut at a random byte:
        // a piece may end inside either.
        const std::size_t cut = random() % text.size();
        testing::TempFolder plain, gzip, zstd;
        const std::string plain_path = plain.write("report.csv", text);
        const Converted whole = convert(plain_path, 0, 0, combining);
        ASSERT_GT(whole.rows.size(), 1u);
        const std::vector<std::string> paths = {
            plain_path, gzip.write("report.csv", gzip_member(text.substr(0, cut)) + gzip_member(text.substr(cut))),
            zstd.write("report.csv", zstd_frame(text.substr(0, cut)) + zstd_frame(text.substr(cut)))};
        for (const std::string& path : paths)
            for (const std::uint64_t piece :
                 {std::uint64_t{8}, std::uint64_t{29}, std::uint64_t{301}, std::uint64_t{4096}})
                for (const std::size_t threads : {std::size_t{0}, std::size_t{2}}) {
                    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + path + ", pieces of " + std::to_string(piece) +
                                 ", " + std::to_string(threads) + " readers");
                    const Converted streamed = convert(path, piece, threads, combining);
                    EXPECT_EQ(streamed.rows, whole.rows);
                    EXPECT_EQ(streamed.messages, whole.messages);
                }
    }
}

// The window keeps the last table's lines; a long table too large for
// that is read in pieces all the same, and only its first piece's lines stay.
TEST(StreamedLongTables, TheLinesKeptOfALargeLastTableAreThoseOfItsFirstPiece) {
    std::string text = "run,protein,amount\n";
    for (int i = 0; i < 300; ++i) text += "r" + std::to_string(i % 7) + ",P" + std::to_string(i) + ",1.5\n";
    testing::TempFolder plain, gzip;
    const std::string paths[] = {plain.write("report.csv", text), gzip.write("report.csv", gzip_member(text))};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const auto convert_keeping = [&](std::uint64_t kept_lines_bytes, StringGrid& lines) {
            ConversionRequest request = testing::run_protein_amount({path});
            request.piece_bytes = 256;
            request.kept_lines_bytes = kept_lines_bytes;
            Recorder recorder;
            const OutputMatrix m = convert_files(request, recorder, &lines);
            std::vector<std::string> rows;
            for (std::size_t r = 0; r < m.row_count(); ++r) rows.push_back(testing::row_text(m, r));
            return rows;
        };
        StringGrid all, first;
        const std::vector<std::string> whole = convert_keeping(std::uint64_t{1} << 20, all);
        EXPECT_EQ(convert_keeping(64, first), whole);
        ASSERT_EQ(all.row_count(), 301u);  // the header and every record
        EXPECT_EQ(testing::row_text(all, 300), "r5|P299|1.5");
        // 256 bytes hold the header and about 20 records; the cut lies after a line feed.
        ASSERT_GT(first.row_count(), 10u);
        ASSERT_LT(first.row_count(), 40u);
        for (std::size_t r = 0; r < first.row_count(); ++r)
            EXPECT_EQ(testing::row_text(first, r), testing::row_text(all, r));
    }
}

TEST(StreamedLongTables, ABrokenPackedTableReadInPiecesNamesTheTableAndTheByte) {
    std::mt19937 random(3);
    const std::string text = random_long_table(random);
    testing::TempFolder folder;
    for (const std::string& packed : {gzip_member(text), zstd_frame(text)}) {
        const std::string path = folder.write("report.csv", packed.substr(0, packed.size() * 2 / 3));
        std::string whole_error, piece_error;
        try {
            convert(path, 0, 0, Combining::last);
        } catch (const FileError& e) {
            whole_error = e.what();
        }
        try {
            convert(path, 97, 2, Combining::last);
        } catch (const FileError& e) {
            piece_error = e.what();
        }
        EXPECT_NE(whole_error.find(": its "), std::string::npos) << whole_error;
        EXPECT_NE(whole_error.find("stream ends early, at byte"), std::string::npos) << whole_error;
        EXPECT_EQ(piece_error, whole_error);
    }
}

// (run, protein, amount) records of `runs` x `proteins` cells, each cell
// named `repeats` times with values of changing lengths; returns the text
// and each cell's last value.
std::string repeated_cells(int runs, int proteins, int repeats, std::map<std::string, std::string>& last) {
    std::string text = "run,protein,amount\n";
    std::mt19937 random(11);
    for (int k = 0; k < repeats; ++k)
        for (int r = 0; r < runs; ++r)
            for (int p = 0; p < proteins; ++p) {
                const std::string value =
                    std::to_string(random() % 1000) + "," + std::string(random() % 14, '5') + std::to_string(k);
                const std::string cell = "s" + std::to_string(r) + "|P" + std::to_string(p);
                last[cell] = value;
                text += "s" + std::to_string(r) + ",P" + std::to_string(p) + ",\"" + value + "\"\n";
            }
    return text;
}

ConversionRequest long_request(const std::string& path, std::uint64_t memory_limit) {
    ConversionRequest request = testing::run_protein_amount({path});
    request.piece_bytes = 64 << 10;
    request.memory_limit = memory_limit;
    return request;
}

TEST(StreamedLongTables, TheGuardLetsATableLargerThanTheLimitThroughWhenItsMatrixFits) {
    // 3 MB of records naming 10 x 40 cells again and again, under 1 MB: the
    // matrix holds each cell's last value, never the records.
    std::map<std::string, std::string> last;
    const std::string text = repeated_cells(10, 40, 350, last);
    ASSERT_GT(text.size(), 3u << 20);
    testing::TempFolder folder;
    Recorder recorder;
    const OutputMatrix m = convert_files(long_request(folder.write("report.csv", text), 1 << 20), recorder);
    ASSERT_EQ(m.row_count(), 11u);
    ASSERT_EQ(m.column_count(), 42u);
    for (std::size_t r = 1; r <= 10; ++r)
        for (std::size_t c = 2; c < 42; ++c) {
            const std::string cell = std::string(m.cell(0, r)) + "|" + std::string(m.cell(c, 0));
            EXPECT_EQ(m.cell(c, r), last.at(cell)) << cell;
        }
}

TEST(StreamedLongTables, TheGuardStopsAMatrixBeyondTheLimitWithItsMessage) {
    // 150 samples x 900 identifiers: 151 x 902 cells of 8 bytes, over 1 MB.
    std::string text = "run,protein,amount\n";
    for (int r = 0; r < 150; ++r)
        for (int p = 0; p < 900; p += 1 + r % 2) text += "s" + std::to_string(r) + ",P" + std::to_string(p) + ",1\n";
    testing::TempFolder folder;
    Recorder recorder;
    try {
        convert_files(long_request(folder.write("report.csv", text), 1 << 20), recorder);
        FAIL() << "a matrix larger than the limit was built";
    } catch (const MemoryLimitError& error) {
        const std::string message = error.what();
        EXPECT_TRUE(message.starts_with("the matrix of ")) << message;
        EXPECT_NE(message.find(" identifiers needs "), std::string::npos) << message;
        EXPECT_TRUE(message.ends_with("; this process can have 1048576 bytes (0.0 GB)")) << message;
    }
}

// Runs `body` in a child process whose data may take 200 MiB at most and
// returns the code it exits with: 2 when no such limit could be set, 4 when
// the body threw (what it threw on stderr), else what the body returned.
int exit_code_under_data_limit(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        const rlimit limit{200u << 20, 200u << 20};
        if (::setrlimit(RLIMIT_DATA, &limit) != 0 || process_memory_limit() > (200u << 20)) ::_exit(2);
        try {
            ::_exit(body());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        } catch (...) {}
        ::_exit(4);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A long table larger than the memory the process may have is read in
// pieces, not refused for its size, plain or packed by gzip (which unpacks
// to that size); the child process runs under a data limit below it.
TEST(StreamedLongTables, ATableLargerThanTheProcessMemoryIsReadInPieces) {
    testing::TempFolder folder;
    const std::string path = (folder.path() / "report.csv").string();
    const std::string packed = (folder.path() / "packed" / "report.csv").string();
    {
        std::string block;
        for (int i = 0; block.size() < (1u << 20); ++i)
            block +=
                "s" + std::to_string(i % 5) + ",P" + std::to_string(i % 97) + "," + std::to_string(i % 1000) + "\n";
        const std::string header = "run,protein,amount\n";
        std::ofstream out(path, std::ios::binary);
        out << header;
        for (int k = 0; k < 272; ++k) out << block;  // beyond 256 MiB, the size weighed at opening
        // The same text as one gzip member, deflated block by block.
        z_stream z{};
        ASSERT_EQ(deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
        std::string gz, room(1 << 20, '\0');
        const auto deflate_text = [&](std::string_view text, int flush) {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
            z.avail_in = static_cast<uInt>(text.size());
            do {
                z.next_out = reinterpret_cast<Bytef*>(room.data());
                z.avail_out = static_cast<uInt>(room.size());
                deflate(&z, flush);
                gz.append(room.data(), room.size() - z.avail_out);
            } while (z.avail_out == 0);
        };
        deflate_text(header, Z_NO_FLUSH);
        for (int k = 0; k < 272; ++k) deflate_text(block, k == 271 ? Z_FINISH : Z_NO_FLUSH);
        deflateEnd(&z);
        folder.write("packed/report.csv", gz);
    }
    const int code = exit_code_under_data_limit([&] {
        for (const std::string& table : {path, packed}) {
            Recorder recorder;
            ConversionRequest request = long_request(table, 0);
            request.piece_bytes = 1 << 20;
            const OutputMatrix m = convert_files(request, recorder);
            if (m.row_count() != 6 || m.column_count() != 99) return 3;
        }
        return 0;
    });
    if (code == 2) GTEST_SKIP() << "no data limit could be set";
    EXPECT_EQ(code, 0) << "3: another matrix, 4: refused";
}

// A table that only whole reading handles (here a NUL byte) and that is too
// large for that is refused naming the table, the byte and the size.
TEST(StreamedLongTables, ATableTooLargeToBeReadWholeIsRefusedNamingWhatNeedsIt) {
    testing::TempFolder folder;
    std::string text = std::string("run,protein,amount\ns1,P\0,1\n", 27);
    for (int i = 0; i < 20000; ++i) text += "s2,P2,2\n";
    const std::string path = folder.write("report.csv", text);
    // The rest of a file larger than the data limit is a hole.
    if (::truncate(path.c_str(), 300 << 20) != 0) GTEST_SKIP() << "no sparse file";
    const int code = exit_code_under_data_limit([&] {
        try {
            Recorder recorder;
            ConversionRequest request = long_request(path, 0);
            request.reading_threads = 0;
            convert_files(request, recorder);
            return 3;
        } catch (const FileError& e) {
            const std::string text = e.what();
            const std::string expected = path +
                                         ": holds a NUL byte at byte 23, which only reading it whole handles, "
                                         "and it holds 314572800 bytes (0.3 GB), more than this process can have";
            if (!text.starts_with(expected)) std::fprintf(stderr, "%s\n", text.c_str());
            return text.starts_with(expected) ? 0 : 5;
        }
    });
    if (code == 2) GTEST_SKIP() << "no data limit could be set";
    EXPECT_EQ(code, 0) << "3: converted, 4: another failure, 5: another message";
}

}  // namespace
}  // namespace tabulome
