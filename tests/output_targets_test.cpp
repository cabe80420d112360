// Where an export lands: a write that fails anywhere is never a success and
// leaves the old file byte for byte (both old files, for a run's two
// outputs); targets that are no regular file are written into, never
// replaced; links stay links; every legal name is writable; a file the user
// may not write is not replaced.

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "output/atomic_file.h"
#include "output/csv_export.h"
#include "output/excel_export.h"
#include "output/overview_report.h"
#include "test_support.h"

namespace tabulome {
namespace {

namespace fs = std::filesystem;

enum class Format { Csv, Xls, Xlsx };

const char* extension(Format f) { return f == Format::Csv ? "csv" : f == Format::Xls ? "xls" : "xlsx"; }

void save(const OutputMatrix& m, const std::string& path, Format f) {
    if (f == Format::Csv) export_csv(m, path, ";");
    else
        save_matrix_to_excel(m, kExcelSheetName, path,
                             f == Format::Xls ? ExcelVariant::Excel97 : ExcelVariant::Excel2007, ",");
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
    for (const std::size_t space : {std::size_t{0}, std::size_t{1} << 20, (std::size_t{1} << 20) + 1, whole.size() / 2,
                                    whole.size() - 1, whole.size()}) {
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

class FullDiskForTwoOutputs : public FullDiskWhileDeflating {};

// The matrix and the report of one run: a disk that fills anywhere during
// either leaves both old files; only when both are whole do both change.
TEST_F(FullDiskForTwoOutputs, AMatrixAndAReportAreBothNewOrBothOld) {
    const OutputMatrix m = sample_matrix();
    std::string page = "<!DOCTYPE html>\n";
    for (int i = 0; i < 2000; ++i) page += "<p>row " + std::to_string(i) + "</p>\n";
    testing::TempFolder folder;
    const std::string matrix_path = folder.write("m.csv", "the old matrix");
    const std::string report_path = folder.write("r.html", "the old page");
    const auto write_both = [&] {
        AtomicFile matrix_file(matrix_path);
        AtomicFile report_file(report_path);
        write_csv(m, ";", matrix_file.writer());
        write_overview_report(report_file, page);
        AtomicFile::commit_together({&matrix_file, &report_file});
    };
    g_space = SIZE_MAX;
    testing::TempFolder reference;
    export_csv(m, (reference.path() / "m.csv").string(), ";");
    const std::string whole_matrix = testing::read_bytes(reference.path() / "m.csv");
    const std::size_t total = whole_matrix.size() + page.size();
    ASSERT_GT(page.size(), 20000u);
    for (std::size_t space = 0; space <= total; space += 997) {
        g_space = space;
        EXPECT_THROW(write_both(), FileError) << space;
        // The matrix fits well before the page does: it must not be put in place alone.
        EXPECT_EQ(testing::read_bytes(matrix_path), "the old matrix") << space;
        EXPECT_EQ(testing::read_bytes(report_path), "the old page") << space;
        EXPECT_EQ(entries_in(folder.path()), 2u) << "a temporary file was left with " << space << " bytes free";
    }
    g_space = total;
    write_both();
    EXPECT_EQ(testing::read_bytes(matrix_path), whole_matrix);
    EXPECT_EQ(testing::read_bytes(report_path), page);
    EXPECT_EQ(entries_in(folder.path()), 2u);
}

// Every legal name is writable: the temporary file's name never grows from
// the target's, whether it is unnamed until the commit or named from the start.
TEST(OutputTargets, NamesUpToTheLongestLegalOneAreWritten) {
    const OutputMatrix m = sample_matrix();
    testing::TempFolder reference;
    export_csv(m, (reference.path() / "m.csv").string(), ";");
    const std::string whole = testing::read_bytes(reference.path() / "m.csv");
    for (const bool unnamed : {true, false}) {
        set_unnamed_temporaries(unnamed);
        for (const std::size_t length : {std::size_t{247}, std::size_t{248}, std::size_t{255}}) {
            testing::TempFolder folder;
            const std::string name = std::string(length - 4, unnamed ? 'u' : 'n') + ".csv";
            const std::string path = (folder.path() / name).string();
            EXPECT_NO_THROW(export_csv(m, path, ";")) << length << (unnamed ? " unnamed" : " named");
            EXPECT_EQ(testing::read_bytes(path), whole) << length;
            EXPECT_NO_THROW(export_csv(m, path, ";")) << length << " replaced";
            EXPECT_EQ(entries_in(folder.path()), 1u) << length;
        }
    }
    set_unnamed_temporaries(true);
}

// Reads everything that comes through a FIFO on a thread of its own.
class FifoReader {
public:
    explicit FifoReader(const std::string& path) : thread_([this, path] { text_ = testing::read_bytes(path); }) {}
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

// A window lets a large replaced file go on another thread: until then the
// old file is held, with its bytes, and the target already has the new ones.
TEST(OutputTargets, AReplacedFileIsHeldUntilItsHolderGoes) {
    testing::TempFolder folder;
    const std::string old_text(100000, 'o');
    const std::string target = folder.write("matrix.csv", old_text);
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    {
        AtomicFile file(target);
        file.writer().append("new");
        const ReplacedFile replaced = file.commit_holding_replaced();
        EXPECT_EQ(testing::read_bytes(target), "new");
        struct stat held {};
        ASSERT_EQ(::fstat(replaced.handle(), &held), 0);
        EXPECT_EQ(held.st_ino, before.st_ino);
        EXPECT_EQ(held.st_nlink, 0u);  // gone from the folder, not yet freed
        EXPECT_EQ(held.st_size, static_cast<off_t>(old_text.size()));
    }
    AtomicFile fresh((folder.path() / "fresh.csv").string());
    fresh.writer().append("x");
    EXPECT_EQ(fresh.commit_holding_replaced().handle(), -1);  // nothing replaced
    EXPECT_EQ(entries_in(folder.path()), 2u);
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

    // A read-only file too: root's shell redirection writes it, and so does root's export.
    for (const mode_t mode : {mode_t{0604}, mode_t{0444}}) {
        const std::string owned = folder.write("owned.csv", "old");
        ASSERT_EQ(::chown(owned.c_str(), 1234, 5678), 0);
        ::chmod(owned.c_str(), mode);
        save(m, owned, Format::Csv);
        ASSERT_EQ(::stat(owned.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 1234u);
        EXPECT_EQ(info.st_gid, 5678u);
        EXPECT_EQ(info.st_mode & 0777, mode);
        EXPECT_NE(testing::read_bytes(owned), "old");
    }
}

// What an export as another user than the file's owner gives: the message
// (empty when it was written) and the file afterwards.
struct ForeignSave {
    std::string message;
    std::string contents;
    uid_t owner = 0;
};

// Saves as the unprivileged user 65534 in a child process; root's own files
// are the foreign ones. The child names the target from within its folder,
// entered while still root: a new machine's root folder may be closed to
// other users (a fresh chroot's is 0700), and the ancestors are not what
// these cases are about.
ForeignSave save_as_nobody(const OutputMatrix& m, const std::string& target) {
    int pipe_fds[2];
    ForeignSave result;
    if (::pipe(pipe_fds) != 0) {
        result.message = "no pipe";
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        std::string message = "could not become user 65534";
        const std::filesystem::path path(target);
        if (::chdir(path.parent_path().c_str()) == 0 && ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 &&
            ::setuid(65534) == 0) {
            message.clear();
            try {
                export_csv(m, path.filename().string(), ";");
            } catch (const std::exception& error) {
                message = error.what();
            }
        }
        (void)!::write(pipe_fds[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        result.message.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.contents = testing::read_bytes(target);
    struct stat info {};
    ::stat(target.c_str(), &info);
    result.owner = info.st_uid;
    return result;
}

TEST(OutputTargets, AnotherUsersFileIsReplacedOnlyWhereTheUserMayWriteIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of another user and to become user 65534";
    const OutputMatrix m = sample_matrix();
    testing::TempFolder open_folder, closed_folder;
    ::chmod(open_folder.path().c_str(), 0777);    // anyone may create and rename here
    ::chmod(closed_folder.path().c_str(), 0755);  // only root may
    const std::string protected_file = open_folder.write("result.csv", "root's result");
    ::chmod(protected_file.c_str(), 0444);
    const std::string writable_file = closed_folder.write("result.csv", "root's result");
    ::chmod(writable_file.c_str(), 0666);
    const std::string shared_file = open_folder.write("shared.csv", "root's result");
    ::chmod(shared_file.c_str(), 0666);

    const ForeignSave refused = save_as_nobody(m, protected_file);
    EXPECT_EQ(refused.message, "result.csv is write-protected");
    EXPECT_EQ(refused.contents, "root's result");
    EXPECT_EQ(refused.owner, 0u);

    const ForeignSave blocked = save_as_nobody(m, writable_file);
    EXPECT_EQ(blocked.message, "result.csv: cannot replace it, the folder . is not writable");
    EXPECT_EQ(blocked.contents, "root's result");

    // Writable file, writable folder: replaced, as a redirection would write it.
    const ForeignSave replaced = save_as_nobody(m, shared_file);
    EXPECT_EQ(replaced.message, "");
    EXPECT_NE(replaced.contents, "root's result");
    EXPECT_EQ(entries_in(open_folder.path()), 2u);
    EXPECT_EQ(entries_in(closed_folder.path()), 1u);
}

}  // namespace
}  // namespace tabulome
