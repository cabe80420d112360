// Where an export lands: a write that fails anywhere is never a success and
// leaves the old file byte for byte; targets that are no regular file are
// written into, never replaced; links stay links.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

#include "output/atomic_file.h"
#include "output/csv_export.h"
#include "output/excel_export.h"
#include "test_support.h"

namespace tabulome {
namespace {

namespace fs = std::filesystem;

enum class Format { Csv, Xls, Xlsx };

const char* extension(Format f) { return f == Format::Csv ? "csv" : f == Format::Xls ? "xls" : "xlsx"; }

void save(const OutputMatrix& m, const std::string& path, Format f) {
    if (f == Format::Csv) export_csv(m, path, ";");
    else save_matrix_to_excel(m, kExcelSheetName, path, f == Format::Xls ? ExcelVariant::Excel97 : ExcelVariant::Excel2007, ",");
}

// Distinct texts and numbers, so that no format comes out small.
OutputMatrix sample_matrix() {
    OutputMatrix m(30, 120);
    for (std::size_t r = 0; r < 120; ++r)
        for (std::size_t c = 0; c < 30; ++c)
            m.set_cell(c, r, c % 2 ? std::to_string(r * 7919 + c) + ",25" : "text " + std::to_string(r * 104729 + c));
    return m;
}

std::size_t entries_in(const fs::path& folder) {
    std::size_t n = 0;
    for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) ++n;
    return n;
}

// A disk that takes `g_space` more bytes: a short write, then ENOSPC, as a
// nearly full file system answers.
std::size_t g_space = 0;
ssize_t write_to_small_disk(int fd, const void* data, std::size_t size) {
    if (g_space == 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t n = ::write(fd, data, std::min(size, g_space));
    if (n > 0) g_space -= static_cast<std::size_t>(n);
    return n;
}

class FullDisk : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override { previous_ = set_write_call(write_to_small_disk); }
    void TearDown() override { set_write_call(previous_); }
    WriteCall previous_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Formats, FullDisk, ::testing::Values(Format::Csv, Format::Xls, Format::Xlsx),
                         [](const auto& info) { return std::string(extension(info.param)); });

TEST_P(FullDisk, EverySizeOfFreeSpaceGivesTheWholeFileOrAnErrorAndTheOldFile) {
    const OutputMatrix m = sample_matrix();
    testing::TempFolder reference_folder, folder;
    const std::string name = std::string("out.") + extension(GetParam());
    const std::string reference = (reference_folder.path() / name).string();
    g_space = SIZE_MAX;
    save(m, reference, GetParam());
    const std::string whole = testing::read_bytes(reference);
    ASSERT_GT(whole.size(), 20000u);

    const std::string target = folder.write(name, "the old file");
    for (std::size_t space = 0; space < whole.size() + 2; space += space < 8192 ? 1021 : whole.size() / 37) {
        g_space = space;
        bool saved = true;
        try {
            save(m, target, GetParam());
        } catch (const FileError& error) {
            saved = false;
            EXPECT_EQ(error.reason(), "No space left on device") << space;
        }
        EXPECT_EQ(saved, space >= whole.size()) << space << " bytes free of " << whole.size();
        EXPECT_EQ(testing::read_bytes(target), saved ? whole : "the old file") << space;
        EXPECT_EQ(entries_in(folder.path()), 1u) << "a temporary file was left with " << space << " bytes free";
        if (saved) break;
    }
    g_space = whole.size() - 1;  // one byte short
    EXPECT_THROW(save(m, target, GetParam()), FileError);
    g_space = whole.size();  // exactly enough
    save(m, target, GetParam());
    EXPECT_EQ(testing::read_bytes(target), whole);
}

// A sheet of several deflated pieces that hardly compress: the archive is
// written out while later pieces are still being deflated on other threads,
// and a full disk then must stop it cleanly all the same.
class FullDiskWhileDeflating : public ::testing::Test {
protected:
    void SetUp() override { previous_ = set_write_call(write_to_small_disk); }
    void TearDown() override { set_write_call(previous_); }
    WriteCall previous_ = nullptr;
};

TEST_F(FullDiskWhileDeflating, ALargeWorkbookIsWholeOrAnErrorAndTheOldFile) {
    OutputMatrix m(100, 100);
    std::uint64_t state = 88172645463325252ull;
    for (std::size_t r = 0; r < 100; ++r) {
        for (std::size_t c = 0; c < 100; ++c) {
            std::string text;
            for (int k = 0; k < 400; ++k) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                text.push_back(static_cast<char>('a' + (state >> 60)));
            }
            m.set_cell(c, r, text);
        }
    }
    testing::TempFolder reference_folder, folder;
    g_space = SIZE_MAX;
    save(m, (reference_folder.path() / "out.xlsx").string(), Format::Xlsx);
    const std::string whole = testing::read_bytes(reference_folder.path() / "out.xlsx");
    EXPECT_GT(whole.size(), 2u << 20);  // written out in several flushes while pieces are in flight

    const std::string target = folder.write("out.xlsx", "the old file");
    for (const std::size_t space : {std::size_t{0}, std::size_t{1} << 20, (std::size_t{1} << 20) + 1,
                                    whole.size() / 2, whole.size() - 1, whole.size()}) {
        g_space = space;
        std::string reason;
        try {
            save(m, target, Format::Xlsx);
        } catch (const FileError& error) {
            reason = error.reason();
        }
        const bool saved = space >= whole.size();
        EXPECT_EQ(reason, saved ? "" : "No space left on device") << space;
        EXPECT_TRUE(testing::read_bytes(target) == (saved ? whole : "the old file")) << space;
        EXPECT_EQ(entries_in(folder.path()), 1u) << "a temporary file was left with " << space << " bytes free";
    }
}

// Reads everything that comes through a FIFO on a thread of its own.
class FifoReader {
public:
    explicit FifoReader(const std::string& path)
        : thread_([this, path] { text_ = testing::read_bytes(path); }) {}
    std::string text() {
        thread_.join();
        return text_;
    }

private:
    std::string text_;
    std::thread thread_;
};

TEST(OutputTargets, AFifoIsWrittenIntoAndStaysAFifo) {
    testing::TempFolder folder;
    const OutputMatrix m = sample_matrix();
    for (const Format f : {Format::Csv, Format::Xlsx}) {
        const std::string fifo = (folder.path() / (std::string("pipe.") + extension(f))).string();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        FifoReader reader(fifo);
        save(m, fifo, f);
        const std::string received = reader.text();
        struct stat info {};
        ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << extension(f);
        const std::string file = (folder.path() / (std::string("regular.") + extension(f))).string();
        save(m, file, f);
        EXPECT_EQ(received, testing::read_bytes(file)) << extension(f) << ": the zip streams to a pipe as to a file";
    }
}

TEST(OutputTargets, ALinkStaysAndTheFileItPointsToIsReplacedKeepingItsMode) {
    testing::TempFolder links, data;
    const OutputMatrix m = sample_matrix();
    const std::string real = data.write("matrix.csv", "old");
    ::chmod(real.c_str(), 0640);
    const std::string link = (links.path() / "latest.csv").string();
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    const std::string relative_link = (links.path() / "relative.csv").string();
    ASSERT_EQ(::symlink("latest.csv", relative_link.c_str()), 0);  // a link to a link, relative
    const std::string dangling = (links.path() / "new.csv").string();
    ASSERT_EQ(::symlink((data.path() / "created.csv").c_str(), dangling.c_str()), 0);

    for (const std::string& path : {link, relative_link, dangling}) {
        save(m, path, Format::Csv);
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << path;
    }
    EXPECT_NE(testing::read_bytes(real), "old");
    EXPECT_EQ(testing::read_bytes(real), testing::read_bytes(data.path() / "created.csv"));
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(entries_in(links.path()), 3u);  // the links, and no temporary file
    EXPECT_EQ(entries_in(data.path()), 2u);
}

TEST(OutputTargets, AsRootADeviceStaysADeviceAndAReplacedFileKeepsItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a device node and give files away";
    testing::TempFolder folder;
    const OutputMatrix m = sample_matrix();
    const std::string device = (folder.path() / "null.csv").string();
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);  // the null device
    save(m, device, Format::Xlsx);
    struct stat info {};
    ASSERT_EQ(::lstat(device.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(info.st_rdev, makedev(1, 3));

    const std::string owned = folder.write("owned.csv", "old");
    ASSERT_EQ(::chown(owned.c_str(), 1234, 5678), 0);
    ::chmod(owned.c_str(), 0604);
    save(m, owned, Format::Csv);
    ASSERT_EQ(::stat(owned.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 5678u);
    EXPECT_EQ(info.st_mode & 0777, 0604u);
    EXPECT_NE(testing::read_bytes(owned), "old");
}

}  // namespace
}  // namespace tabulome
