// tabulome-cli's outputs when the run does not end normally: told to stop
// (SIGINT, SIGTERM, SIGHUP, SIGKILL) while it writes, or short of room for
// its second output. The old files stay, no temporary file is left, and the
// exit status tells what happened. The run is held at a known point without
// any timing: its report goes into a FIFO (or its matrix into a pipe) whose
// small buffer the test leaves full.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace tabulome {
namespace {

namespace fs = std::filesystem;

// Twelve tables of 400 identifiers: the matrix and the page each fill a
// 4 KiB pipe several times over.
std::string write_study(const testing::TempFolder& folder) {
    for (int t = 0; t < 12; ++t) {
        std::string table = "protein.Entry,protein.name,protein.fmolOnColumn\r\n";
        for (int p = 0; p < 400; ++p)
            table +=
                std::to_string(p) + ",PROTEIN_" + std::to_string(p) + "," + std::to_string(t * 400 + p + 1) + "\r\n";
        folder.write("study/s" + std::to_string(t) + "_final_protein.csv", table);
    }
    return (folder.path() / "study").string();
}

struct Launch {
    std::vector<std::string> args;
    std::string folder;      // the working folder
    std::string error_file;  // standard error goes here
    int output_fd = -1;      // standard output, or /dev/null
    bool named_temporaries = false;
    rlim_t file_size_limit = RLIM_INFINITY;
};

pid_t launch_cli(const Launch& launch) {
    // Everything the child needs is made before fork: after it, only calls
    // that are safe in a copy of a threaded process.
    std::vector<std::string> args = {TABULOME_CLI_PATH};
    args.insert(args.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"LC_ALL=C"};
    if (launch.named_temporaries) env.push_back("TABULOME_NAMED_TEMPORARIES=1");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).substr(0, 7) != "LC_ALL=") envp.push_back(*e);
    envp.push_back(nullptr);
    const int error_fd = ::open(launch.error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(launch.folder.c_str()) != 0) ::_exit(126);
        ::dup2(launch.output_fd >= 0 ? launch.output_fd : null_fd, STDOUT_FILENO);
        ::dup2(error_fd, STDERR_FILENO);
        const rlimit limit{launch.file_size_limit, launch.file_size_limit};
        if (launch.file_size_limit != RLIM_INFINITY) ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails as on a full disk
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(error_fd);
    ::close(null_fd);
    return pid;
}

// Waits until the child has written into `fd` (and is so held by its full
// buffer) or has ended; true for the first.
bool wait_for_bytes(int fd, pid_t pid) {
    const int pid_fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    pollfd fds[2] = {{fd, POLLIN, 0}, {pid_fd, POLLIN, 0}};
    while (::poll(fds, pid_fd >= 0 ? 2 : 1, -1) < 0 && errno == EINTR) {}
    if (pid_fd >= 0) ::close(pid_fd);
    if (!(fds[0].revents & POLLIN)) return false;
    char byte;
    return ::read(fd, &byte, 1) == 1;
}

int wait_status(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

std::vector<std::string> entries_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool unnamed_files_allowed(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

class CliOutputs : public ::testing::Test {
protected:
    void SetUp() override { study = write_study(inputs); }
    testing::TempFolder inputs;   // the study and standard error
    testing::TempFolder outputs;  // only what the run writes
    std::string study;
    std::string error_file() const { return (inputs.path() / "stderr.txt").string(); }
};

TEST_F(CliOutputs, ASignalDuringTheRunLeavesTheOldMatrixAndNoTemporaryFile) {
    const std::string matrix = (outputs.path() / "m.csv").string();
    const std::string page = (outputs.path() / "r.html").string();
    ASSERT_EQ(::mkfifo(page.c_str(), 0600), 0);
    const struct {
        int signal;
        int status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const bool named : {false, true}) {
        for (const auto& c : cases) {
            const std::string label = std::string(named ? "named, " : "unnamed, ") + ::strsignal(c.signal);
            outputs.write("m.csv", "the old matrix");
            // The page goes into the FIFO; the matrix is whole by then, waiting for the page.
            const int fifo = ::open(page.c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(fifo, 0);
            ASSERT_GE(::fcntl(fifo, F_SETPIPE_SZ, 4096), 0);
            Launch launch{{"-q", "-o", matrix, "--report", page, study}, outputs.path().string(), error_file()};
            launch.named_temporaries = named;
            const pid_t pid = launch_cli(launch);
            ASSERT_TRUE(wait_for_bytes(fifo, pid)) << label << ": " << testing::read_bytes(error_file());
            ::kill(pid, c.signal);
            const int status = wait_status(pid);
            ::close(fifo);
            EXPECT_TRUE(WIFEXITED(status)) << label;
            EXPECT_EQ(WEXITSTATUS(status), c.status) << label;
            EXPECT_EQ(testing::read_bytes(error_file()), "tabulome-cli: interrupted; " + matrix + " left unchanged\n")
                << label;
            EXPECT_EQ(testing::read_bytes(matrix), "the old matrix") << label;
            EXPECT_EQ(entries_in(outputs.path()), (std::vector<std::string>{"m.csv", "r.html"})) << label;
        }
    }
}

TEST_F(CliOutputs, KilledOutrightItLeavesNoTemporaryFileWhereFilesMayBeUnnamed) {
    if (!unnamed_files_allowed(outputs.path())) GTEST_SKIP() << "the file system refuses O_TMPFILE";
    const std::string matrix = outputs.write("m.csv", "the old matrix");
    const std::string page = (outputs.path() / "r.html").string();
    ASSERT_EQ(::mkfifo(page.c_str(), 0600), 0);
    const int fifo = ::open(page.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(::fcntl(fifo, F_SETPIPE_SZ, 4096), 0);
    const pid_t pid =
        launch_cli({{"-q", "-o", matrix, "--report", page, study}, outputs.path().string(), error_file()});
    ASSERT_TRUE(wait_for_bytes(fifo, pid)) << testing::read_bytes(error_file());
    ::kill(pid, SIGKILL);
    const int status = wait_status(pid);
    ::close(fifo);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(testing::read_bytes(matrix), "the old matrix");
    EXPECT_EQ(entries_in(outputs.path()), (std::vector<std::string>{"m.csv", "r.html"}));
}

TEST_F(CliOutputs, ASignalWhileOnlyStandardOutputIsWrittenEndsWithItsStatus) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    ASSERT_GE(::fcntl(pipe_fds[0], F_SETPIPE_SZ, 4096), 0);
    Launch launch{{"-q", study}, outputs.path().string(), error_file()};
    launch.output_fd = pipe_fds[1];
    const pid_t pid = launch_cli(launch);
    ::close(pipe_fds[1]);
    ASSERT_TRUE(wait_for_bytes(pipe_fds[0], pid)) << testing::read_bytes(error_file());
    ::kill(pid, SIGTERM);
    const int status = wait_status(pid);
    ::close(pipe_fds[0]);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 143);
    EXPECT_EQ(testing::read_bytes(error_file()), "tabulome-cli: interrupted\n");
    EXPECT_TRUE(entries_in(outputs.path()).empty());
}

// Room for the matrix but not for the page: neither is replaced, as a
// matrix beside an old page would describe another run.
TEST_F(CliOutputs, AReportThatDoesNotFitLeavesTheOldMatrixToo) {
    testing::TempFolder reference;
    const pid_t first =
        launch_cli({{"-q", "-o", "m.csv", "--report", "r.html", study}, reference.path().string(), error_file()});
    ASSERT_EQ(wait_status(first), 0) << testing::read_bytes(error_file());
    const auto matrix_size = fs::file_size(reference.path() / "m.csv");
    ASSERT_LT(matrix_size + 4096, fs::file_size(reference.path() / "r.html"));

    const std::string matrix = outputs.write("m.csv", "the old matrix");
    const std::string page = outputs.write("r.html", "the old page");
    Launch launch{{"-q", "-o", matrix, "--report", page, study}, outputs.path().string(), error_file()};
    launch.file_size_limit = matrix_size + 4096;
    const int status = wait_status(launch_cli(launch));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(testing::read_bytes(error_file()), "tabulome-cli: " + page + ": File too large\n");
    EXPECT_EQ(testing::read_bytes(matrix), "the old matrix");
    EXPECT_EQ(testing::read_bytes(page), "the old page");
    EXPECT_EQ(entries_in(outputs.path()), (std::vector<std::string>{"m.csv", "r.html"}));
}

}  // namespace
}  // namespace tabulome
