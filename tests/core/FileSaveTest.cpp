#include "core/FileSave.h"
#include "Printers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnexa {
namespace {

namespace fs = std::filesystem;

std::string f_read(const fs::path& path)
{
    return testing::f_read_file(path.string());
}

class FileSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path()
            / ("varnexa-save-" + std::to_string(::getpid()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    size_t f_entries() const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }

    fs::path dir;
};

TEST_F(FileSaveTest, WritesAndReplacesWholeFile)
{
    const fs::path target = dir / "out.csv";
    std::ofstream(target) << "an older and much longer content that must go entirely";
    ASSERT_TRUE(f_save_text_file(target.string(), "A\r\nB\r\n").bOk);
    EXPECT_EQ(f_read(target), "A\r\nB\r\n");
    EXPECT_EQ(f_entries(), 1U) << "no temporary file is left behind";
}

class FailingOps : public FileOps
{
public:
    explicit FailingOps(size_t iBytes, int iErrno)
        : iLeft(iBytes)
        , iErr(iErrno)
    {
    }
    ssize_t f_write(int fd, const char* p, size_t n) override
    {
        if (iLeft == 0) {
            errno = iErr;
            return -1;
        }
        const size_t k = std::min(n, iLeft);
        iLeft -= k;
        return FileOps::f_write(fd, p, k);
    }

private:
    size_t iLeft;
    int iErr;
};

TEST_F(FileSaveTest, FailedWriteKeepsTheOldFileAndNamesTheCause)
{
    const fs::path target = dir / "keep.csv";
    std::ofstream(target) << "precious";
    const std::vector<std::pair<int, std::string>> cases = {
        {ENOSPC, "Disk full while accessing %1."},
        {EIO, "A hardware I/O error was reported while accessing %1."},
        {EACCES, "Access to %1 was denied."},
        {ENOMEM, "Out of memory."},
        {EXDEV, "An unknown error occurred while accessing %1."},
    };
    for (const auto& [iErrno, sPattern] : cases) {
        SCOPED_TRACE(sPattern);
        FailingOps ops(3, iErrno);
        const SaveOutcome outcome = f_save_text_file(target.string(), "0123456789", ops);
        EXPECT_FALSE(outcome.bOk);
        std::string sWant = sPattern;
        if (auto at = sWant.find("%1"); at != std::string::npos) {
            sWant.replace(at, 2, target.string());
        }
        EXPECT_EQ(outcome.sMessage, sWant);
        EXPECT_EQ(f_read(target), "precious");
        EXPECT_EQ(f_entries(), 1U);
    }
}

TEST_F(FileSaveTest, MissingFolderIsNotFound)
{
    const fs::path target = dir / "no-such-folder" / "x.csv";
    const SaveOutcome outcome = f_save_text_file(target.string(), "x");
    EXPECT_FALSE(outcome.bOk);
    EXPECT_EQ(outcome.sMessage, target.string() + " was not found.");
}

// A relative name is resolved as the system resolves it: ".." after a missing folder is not
// there, and a failure names the full path.
TEST_F(FileSaveTest, RelativeNamesAreResolvedAndMessagesFull)
{
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    const fs::path here = fs::current_path(); // the folder as the system names it
    const SaveOutcome saved = f_save_text_file("x.csv", "x");
    const SaveOutcome failed = f_save_text_file("gone/y.csv", "y");
    const SaveOutcome parent = f_save_text_file("gone/../z.csv", "z");
    fs::current_path(before);
    EXPECT_TRUE(saved.bOk) << saved.sMessage;
    EXPECT_EQ(f_read(dir / "x.csv"), "x");
    EXPECT_FALSE(failed.bOk);
    EXPECT_EQ(failed.sMessage, (here / "gone" / "y.csv").string() + " was not found.");
    EXPECT_FALSE(parent.bOk);
    EXPECT_FALSE(fs::exists(dir / "z.csv"));
}

// ".." after a linked folder, and a relative link in a linked folder, lead where the system
// takes them (from the real folder), never where the text of the path points.
TEST_F(FileSaveTest, LinkedFoldersAreResolvedAsTheSystemDoes)
{
    fs::create_directories(dir / "real" / "deep");
    fs::create_symlink("real/deep", dir / "dl");
    fs::create_symlink("../data.txt", dir / "real" / "deep" / "out.csv");
    const struct
    {
        const char* sName;
        fs::path written;
    } kCases[] = {
        {"dl/../data.txt", dir / "real" / "data.txt"},
        {"dl/out.csv", dir / "real" / "data.txt"},
        {"dl/./new.csv", dir / "real" / "deep" / "new.csv"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.sName);
        std::ofstream(dir / "data.txt") << "the input";
        fs::remove(dir / "real" / "data.txt");
        const fs::path before = fs::current_path();
        fs::current_path(dir);
        const SaveOutcome outcome = f_save_text_file(c.sName, std::string("saved ") + c.sName);
        fs::current_path(before);
        ASSERT_TRUE(outcome.bOk) << outcome.sMessage;
        EXPECT_EQ(f_read(c.written), std::string("saved ") + c.sName);
        EXPECT_EQ(f_read(dir / "data.txt"), "the input");
        EXPECT_TRUE(fs::is_symlink(dir / "real" / "deep" / "out.csv"));
    }
}

// Without following links, a link at the name is named in the failure and neither it nor what
// it points to (a file, or a name not made yet) is touched; a plain name is still saved.
TEST_F(FileSaveTest, LinksAreLeftAloneWhenNotFollowed)
{
    fs::create_directories(dir / "shared");
    std::ofstream(dir / "outside.txt") << "not yours";
    fs::create_symlink("../outside.txt", dir / "shared" / "alice.txt");
    fs::create_symlink("../created.txt", dir / "shared" / "bob.txt");
    const SaveRules noLinks{.bFollowLinks = false, .bKeepSame = true};
    for (const char* sName : {"alice.txt", "bob.txt"}) {
        SCOPED_TRACE(sName);
        const fs::path link = dir / "shared" / sName;
        const SaveOutcome outcome = f_save_text_file(link.string(), "not yours", noLinks);
        EXPECT_FALSE(outcome.bOk);
        EXPECT_EQ(outcome.sMessage, link.string() + " is a symbolic link and was not written.");
        EXPECT_TRUE(fs::is_symlink(link));
    }
    EXPECT_EQ(f_read(dir / "outside.txt"), "not yours");
    EXPECT_FALSE(fs::exists(dir / "created.txt"));
    const SaveOutcome plain = f_save_text_file((dir / "shared" / "carol.txt").string(), "carol's", noLinks);
    EXPECT_TRUE(plain.bOk) << plain.sMessage;
    EXPECT_EQ(f_read(dir / "shared" / "carol.txt"), "carol's");
}

mode_t f_mode(const fs::path& path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

TEST_F(FileSaveTest, SymbolicLinksAreWrittenThrough)
{
    // An absolute link, a relative link into a subfolder, and a link whose target is not there yet.
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "sub" / "real.csv") << "old";
    fs::create_symlink(dir / "sub" / "real.csv", dir / "abs.csv");
    fs::create_symlink("sub/real.csv", dir / "rel.csv");
    fs::create_symlink("chain.csv", dir / "twice.csv");
    fs::create_symlink("sub/new.csv", dir / "chain.csv");
    const std::vector<std::pair<fs::path, fs::path>> cases = {
        {dir / "abs.csv", dir / "sub" / "real.csv"},
        {dir / "rel.csv", dir / "sub" / "real.csv"},
        {dir / "twice.csv", dir / "sub" / "new.csv"},
    };
    for (const auto& [link, target] : cases) {
        SCOPED_TRACE(link.string());
        const SaveOutcome outcome = f_save_text_file(link.string(), "new " + link.filename().string());
        ASSERT_TRUE(outcome.bOk) << outcome.sMessage;
        EXPECT_TRUE(S_ISLNK(f_mode(link))) << "the link stays a link";
        EXPECT_EQ(f_read(target), "new " + link.filename().string());
    }
    EXPECT_EQ(f_entries(), 5U) << "no temporary file is left behind";
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir / "sub"), fs::directory_iterator())), 2U);
}

TEST_F(FileSaveTest, LinkLoopIsAnInvalidPath)
{
    fs::create_symlink("b.csv", dir / "a.csv");
    fs::create_symlink("a.csv", dir / "b.csv");
    const SaveOutcome outcome = f_save_text_file((dir / "a.csv").string(), "x");
    EXPECT_FALSE(outcome.bOk);
    EXPECT_EQ(outcome.sMessage, (dir / "a.csv").string() + " contains an invalid path.");
}

TEST_F(FileSaveTest, ReplacementKeepsThePermissions)
{
    for (const mode_t iMode : {0600, 0640, 0604, 0444}) {
        SCOPED_TRACE(iMode);
        const fs::path target = dir / "perm.csv";
        std::ofstream(target) << "old";
        ASSERT_EQ(::chmod(target.c_str(), iMode), 0);
        ASSERT_TRUE(f_save_text_file(target.string(), "new").bOk);
        EXPECT_EQ(f_mode(target) & 07777, iMode);
        EXPECT_EQ(f_read(target), "new");
        fs::remove(target);
    }
}

TEST_F(FileSaveTest, AFifoIsWrittenIntoNotReplaced)
{
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A reader first, so the writer's open does not wait; the text fits the pipe's buffer.
    const int fdRead = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fdRead, 0);
    const SaveOutcome outcome = f_save_text_file(fifo.string(), "through the pipe");
    EXPECT_TRUE(outcome.bOk) << outcome.sMessage;
    char sBuf[64] = {};
    const ssize_t n = ::read(fdRead, sBuf, sizeof sBuf);
    ::close(fdRead);
    EXPECT_EQ(std::string(sBuf, n > 0 ? static_cast<size_t>(n) : 0), "through the pipe");
    EXPECT_TRUE(S_ISFIFO(f_mode(fifo)));
    EXPECT_EQ(f_entries(), 1U);
}

TEST_F(FileSaveTest, FileHoldsOnlyARegularFileWithExactlyTheText)
{
    std::ofstream(dir / "same") << "E+V\r\n1\r\n";
    std::ofstream(dir / "other") << "E+V\r\n2\r\n";
    std::ofstream(dir / "longer") << "E+V\r\n1\r\n\r\n";
    std::ofstream(dir / "empty");
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "same", dir / "link");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0); // no writer: reading it would wait
    const struct
    {
        const char* sName;
        std::string_view sText;
        bool bHolds;
    } kCases[] = {
        {"same", "E+V\r\n1\r\n", true},
        {"link", "E+V\r\n1\r\n", true},
        {"other", "E+V\r\n1\r\n", false},
        {"longer", "E+V\r\n1\r\n", false},
        {"same", "E+V\r\n1\r\n\r\n", false},
        {"empty", "", true},
        {"missing", "", false},
        {"folder", "", false},
        {"pipe", "", false},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(f_file_holds((dir / c.sName).string(), c.sText), c.bHolds) << c.sName << " / " << c.sText;
    }
}

TEST(FileSaveDevices, ADeviceIsWrittenIntoAndItsErrorsReported)
{
    struct stat st
    {
    };
    if (::stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode) || ::stat("/dev/null", &st) != 0) {
        GTEST_SKIP() << "no /dev/full or /dev/null here";
    }
    const SaveOutcome full = f_save_text_file("/dev/full", "x");
    EXPECT_FALSE(full.bOk);
    EXPECT_EQ(full.sMessage, "Disk full while accessing /dev/full.");
    EXPECT_TRUE(f_save_text_file("/dev/null", "x").bOk);
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device is still a device";
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A folder that refuses new files (as for a user without write permission on it, which a test
// run as root cannot make); the file itself could still be opened for writing.
class ClosedFolderOps : public FileOps
{
public:
    explicit ClosedFolderOps(int iErrno)
        : iErr(iErrno)
    {
    }
    int f_open_new(int, const std::string&) override
    {
        errno = iErr;
        return -1;
    }
    int f_open_unnamed(int) override
    {
        errno = iErr;
        return -1;
    }
    int f_open_existing(int fdFolder, const std::string& sName) override
    {
        ++iInPlace;
        return FileOps::f_open_existing(fdFolder, sName);
    }

    int iInPlace = 0;

private:
    int iErr;
};

// Written in place, a write failing halfway (a full disk) would leave part of the new text in
// the old file: the save is refused, saying why, and nothing is touched.
TEST_F(FileSaveTest, ClosedFolderRefusesTheSaveAndKeepsTheOldFile)
{
    const struct
    {
        const char* sName;
        bool bExists;
        int iErrno;
        const char* sReason;
    } kCases[] = {
        {"kept.csv", true, EACCES, "Permission denied"},
        {"kept.csv", true, EROFS, "Read-only file system"},
        {"absent.csv", false, EACCES, "Permission denied"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.sName) + " " + c.sReason);
        const fs::path target = dir / c.sName;
        if (c.bExists) {
            std::ofstream(target) << "an older and longer content";
        }
        ClosedFolderOps closed(c.iErrno);
        const SaveOutcome outcome = f_save_text_file(target.string(), "new", closed);
        EXPECT_FALSE(outcome.bOk);
        EXPECT_EQ(outcome.sMessage, "cannot create a temporary file in " + dir.string() + ": " + c.sReason);
        EXPECT_EQ(closed.iInPlace, 0) << "never written in place";
        if (c.bExists) {
            EXPECT_EQ(f_read(target), "an older and longer content");
        } else {
            EXPECT_FALSE(fs::exists(target));
        }
        EXPECT_EQ(f_entries(), 1U);
    }
}

// Under a file size limit the write fails with EFBIG and the save says so, instead of SIGXFSZ
// ending the process; the thread's signal mask is as it was before. In a child, since the limit
// and a killing signal would otherwise reach the test program.
TEST_F(FileSaveTest, FileSizeLimitFailsTheSaveInsteadOfEndingTheProcess)
{
    const fs::path target = dir / "limited.csv";
    std::ofstream(target) << "precious";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{1024, 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            ::_exit(10);
        }
        const SaveOutcome outcome = f_save_text_file(target.string(), std::string(4096, 'x'));
        sigset_t mask;
        ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        const bool bFailed = !outcome.bOk && outcome.sMessage == target.string() + " would pass the file size limit.";
        ::_exit(!bFailed ? 11 : sigismember(&mask, SIGXFSZ) ? 12 : f_read(target) != "precious" ? 13 : 0);
    }
    int iStatus = 0;
    ASSERT_EQ(::waitpid(pid, &iStatus, 0), pid);
    ASSERT_FALSE(WIFSIGNALED(iStatus)) << "killed by signal " << WTERMSIG(iStatus);
    ASSERT_TRUE(WIFEXITED(iStatus));
    EXPECT_EQ(WEXITSTATUS(iStatus), 0) << "11: not the message, 12: the mask kept SIGXFSZ, 13: the file changed";
    EXPECT_EQ(f_read(target), "precious");
    EXPECT_EQ(f_entries(), 1U) << "no temporary file is left behind";
}

// A new file through each way of making it: unnamed and then named, and the named temporary
// when the file system has no unnamed files or the name is taken before the unnamed file gets it;
// writes fail with ENOSPC after iBytes.
class NewFileOps : public FailingOps
{
public:
    explicit NewFileOps(size_t iBytes = ~size_t{0})
        : FailingOps(iBytes, ENOSPC)
    {
    }

    int iOpenErr = 0, iLinkErr = 0;
    fs::path takenBy; // made at the target just before naming, with iLinkErr EEXIST
    int iUnnamed = 0, iNamed = 0;

    int f_open_unnamed(int fdFolder) override
    {
        if (iOpenErr != 0) {
            errno = iOpenErr;
            return -1;
        }
        ++iUnnamed;
        return FileOps::f_open_unnamed(fdFolder);
    }
    int f_link_unnamed(int fd, int fdFolder, const std::string& sName) override
    {
        if (!takenBy.empty()) {
            std::ofstream(takenBy) << "someone else's";
        }
        if (iLinkErr != 0) {
            errno = iLinkErr;
            return -1;
        }
        return FileOps::f_link_unnamed(fd, fdFolder, sName);
    }
    int f_open_new(int fdFolder, const std::string& sName) override
    {
        ++iNamed;
        return FileOps::f_open_new(fdFolder, sName);
    }
};

TEST_F(FileSaveTest, NewFileIsNamedOnlyWhenWhole)
{
    struct Case
    {
        const char* sName;
        int iOpenErr, iLinkErr;
        bool bTaken;
        int iUnnamed, iNamed;
    };
    const Case cases[] = {
        {"unnamed then named", 0, 0, false, 1, 0},
        {"no unnamed files here", EOPNOTSUPP, 0, false, 0, 1},
        {"no /proc", 0, ENOENT, false, 1, 1},
        {"name taken meanwhile", 0, EEXIST, true, 1, 1},
    };
    const mode_t iMask = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sName);
        const fs::path target = dir / "new.txt";
        fs::remove(target);
        NewFileOps ops;
        ops.iOpenErr = c.iOpenErr;
        ops.iLinkErr = c.iLinkErr;
        if (c.bTaken) {
            ops.takenBy = target;
        }
        const SaveOutcome outcome = f_save_text_file(target.string(), "whole\r\n", ops);
        ASSERT_TRUE(outcome.bOk) << outcome.sMessage;
        EXPECT_EQ(f_read(target), "whole\r\n");
        EXPECT_EQ(fs::status(target).permissions(), fs::perms(0644));
        EXPECT_EQ(f_entries(), 1U) << "no temporary file is left behind";
        EXPECT_EQ(ops.iUnnamed, c.iUnnamed);
        EXPECT_EQ(ops.iNamed, c.iNamed);
    }

    // A write that fails leaves no file at all, named or not.
    NewFileOps full(2);
    const fs::path target = dir / "full.txt";
    const SaveOutcome outcome = f_save_text_file(target.string(), "0123456789", full);
    EXPECT_FALSE(outcome.bOk);
    EXPECT_EQ(outcome.sMessage, "Disk full while accessing " + target.string() + ".");
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    ::umask(iMask);
}

TEST_F(FileSaveTest, LongestFileNameStillSaves)
{
    const fs::path target = dir / (std::string(250, 'n') + ".txt");
    const SaveOutcome outcome = f_save_text_file(target.string(), "long");
    ASSERT_TRUE(outcome.bOk) << outcome.sMessage;
    EXPECT_EQ(f_read(target), "long");
    EXPECT_EQ(f_entries(), 1U);
}

TEST(FileSaveMessages, MapsErrorCauses)
{
    const std::vector<std::pair<int, std::string>> cases = {
        {ENOENT, "/d/f was not found."},
        {ENAMETOOLONG, "/d/f contains an invalid path."},
        {EMFILE, "/d/f could not be opened because there are too many open files."},
        {EROFS, "Access to /d/f was denied."},
        {EMLINK, "/d/f could not be created because the directory is full."},
        {ETXTBSY, "A sharing violation occurred while accessing /d/f."},
        {ENOLCK, "A locking violation occurred while accessing /d/f."},
        {EDQUOT, "Disk full while accessing /d/f."},
        {EFBIG, "/d/f would pass the file size limit."},
    };
    for (const auto& [iErrno, sWant] : cases) {
        EXPECT_EQ(f_save_error_message(iErrno, "/d/f"), sWant);
    }
}

} // namespace
} // namespace varnexa
