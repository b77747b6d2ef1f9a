#include "core/SaveQueue.h"
#include "Printers.h"
#include "RefusedStarts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace varnexa {
namespace {

namespace fs = std::filesystem;

class SaveQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path()
            / ("varnexa-save-queue-" + std::to_string(::getpid()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string f_path(size_t i) const { return (dir / ("user" + std::to_string(i) + ".txt")).string(); }
    static std::string f_text(size_t i) { return "details of user " + std::to_string(i) + std::string(i % 7, '.'); }

    fs::path dir;
};

// Many files on several threads, with a bound smaller than one text: each file gets its own text
// and nothing waits forever.
TEST_F(SaveQueueTest, EveryFileGetsItsTextThroughATightBound)
{
    constexpr size_t kFiles = 300;
    {
        SaveQueue queue(4, 8);
        for (size_t i = 0; i < kFiles; ++i) {
            queue.f_save(f_path(i), f_text(i));
        }
        EXPECT_TRUE(queue.f_finish().empty());
    }
    for (size_t i = 0; i < kFiles; ++i) {
        EXPECT_EQ(testing::f_read_file(f_path(i)), f_text(i)) << i;
    }
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())), kFiles)
        << "no temporary file is left behind";
}

// Writers wake for batches; a few files queued and never finished are still written when the
// queue goes away, and so is the last small batch before a finish.
TEST_F(SaveQueueTest, FilesShortOfABatchAreStillWritten)
{
    {
        SaveQueue queue(2, size_t{1} << 20);
        queue.f_save(f_path(1), f_text(1));
        queue.f_save(f_path(2), f_text(2));
    }
    EXPECT_EQ(testing::f_read_file(f_path(1)), f_text(1));
    EXPECT_EQ(testing::f_read_file(f_path(2)), f_text(2));
    SaveQueue queue(2, size_t{1} << 20);
    queue.f_save(f_path(3), f_text(3));
    EXPECT_TRUE(queue.f_finish().empty());
    EXPECT_EQ(testing::f_read_file(f_path(3)), f_text(3));
}

// The failures come back in the order their files were queued, however the threads ran.
TEST_F(SaveQueueTest, FailuresAreNamedInTheOrderQueued)
{
    SaveQueue queue(4, size_t{1} << 20);
    std::vector<std::string> vExpected;
    for (size_t i = 0; i < 200; ++i) {
        if (i % 3 == 1) {
            const std::string sPath = (dir / "missing" / std::to_string(i)).string();
            queue.f_save(sPath, f_text(i));
            vExpected.push_back(sPath + " was not found.");
        } else {
            queue.f_save(f_path(i), f_text(i));
        }
    }
    EXPECT_EQ(queue.f_finish(), vExpected);
    EXPECT_EQ(testing::f_read_file(f_path(198)), f_text(198));
    // A second batch after the first one's report starts with a clean slate.
    queue.f_save(f_path(0), "again");
    EXPECT_TRUE(queue.f_finish().empty());
    EXPECT_EQ(testing::f_read_file(f_path(0)), "again");
}

// With bKeepSame a file that holds its text already is not replaced (same inode, same time), and
// one whose text changed is.
TEST_F(SaveQueueTest, KeepSameLeavesFilesThatHoldTheirText)
{
    std::ofstream(f_path(1)) << f_text(1);
    std::ofstream(f_path(2)) << "older text";
    struct stat before1
    {
    }, before2{};
    ASSERT_EQ(::stat(f_path(1).c_str(), &before1), 0);
    ASSERT_EQ(::stat(f_path(2).c_str(), &before2), 0);
    {
        SaveQueue queue(2, size_t{1} << 20, SaveRules{.bFollowLinks = true, .bKeepSame = true});
        queue.f_save(f_path(1), f_text(1));
        queue.f_save(f_path(2), f_text(2));
        EXPECT_TRUE(queue.f_finish().empty());
    }
    struct stat after1
    {
    }, after2{};
    ASSERT_EQ(::stat(f_path(1).c_str(), &after1), 0);
    ASSERT_EQ(::stat(f_path(2).c_str(), &after2), 0);
    EXPECT_EQ(after1.st_ino, before1.st_ino);
    EXPECT_EQ(after1.st_mtim.tv_sec, before1.st_mtim.tv_sec);
    EXPECT_EQ(after1.st_mtim.tv_nsec, before1.st_mtim.tv_nsec);
    EXPECT_NE(after2.st_ino, before2.st_ino) << "a changed text is saved by replacement";
    EXPECT_EQ(testing::f_read_file(f_path(2)), f_text(2));
}

// Writers the system refuses to start: the saves still happen (on the calling thread when no
// writer started), a failure is still reported in queue order, and nothing waits for a writer that
// does not exist.
TEST_F(SaveQueueTest, RefusedWritersNeverHang)
{
    for (const unsigned iFirstRefused : {1u, 0u}) {
        SCOPED_TRACE(iFirstRefused);
        fs::remove_all(dir);
        fs::create_directories(dir);
        const testing::RefusedStarts refused(testing::f_refuse_from(iFirstRefused));
        const std::string sMissing = (dir / "no-such-folder" / "user.txt").string();
        {
            SaveQueue queue(4, 8);
            for (size_t i = 0; i < 100; ++i) {
                queue.f_save(i == 40 ? sMissing : f_path(i), f_text(i));
            }
            EXPECT_EQ(queue.f_finish().size(), 1u);
            queue.f_save(f_path(100), f_text(100)); // left to the destructor
        }
        for (size_t i = 0; i <= 100; ++i) {
            if (i != 40) {
                EXPECT_EQ(testing::f_read_file(f_path(i)), f_text(i)) << i;
            }
        }
    }
}

} // namespace
} // namespace varnexa
