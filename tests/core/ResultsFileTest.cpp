#include "Printers.h"
#include "core/ResultsFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace varnexa {
namespace {

namespace fs = std::filesystem;

std::string f_read(const fs::path& path)
{
    return testing::f_read_file(path.string());
}

class ResultsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("varnexa-results-" + std::to_string(::getpid()) + "-"
                                           + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    size_t f_entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }

    fs::path dir;
};

TEST(ResultsText, HeaderRowsAndQuoting)
{
    EXPECT_EQ(f_results_text({}), "User ID,E,E+V,Estimated V,Violations,Data size\r\n");
    EXPECT_EQ(f_results_text({{"17", "0.93", "0.95", "<=2", "4", "12"}, {"a,b", "1", "1", "<=0", "0", "3"},
                              {"say \"hi\"", "1", "1", "<=0", "0", "1"}}),
              "User ID,E,E+V,Estimated V,Violations,Data size\r\n"
              "17,0.93,0.95,<=2,4,12\r\n"
              "\"a,b\",1,1,<=0,0,3\r\n"
              "\"say \"\"hi\"\"\",1,1,<=0,0,1\r\n");
}

TEST_F(ResultsFileTest, WritesAndReplacesWholeFile)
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

TEST_F(ResultsFileTest, FailedWriteKeepsTheOldFileAndNamesTheCause)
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

TEST_F(ResultsFileTest, MissingFolderIsNotFound)
{
    const fs::path target = dir / "no-such-folder" / "x.csv";
    const SaveOutcome outcome = f_save_text_file(target.string(), "x");
    EXPECT_FALSE(outcome.bOk);
    EXPECT_EQ(outcome.sMessage, target.string() + " was not found.");
}

TEST(ResultsFileMessages, MapsErrorCauses)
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
    };
    for (const auto& [iErrno, sWant] : cases) {
        EXPECT_EQ(f_save_error_message(iErrno, "/d/f"), sWant);
    }
}

} // namespace
} // namespace varnexa
