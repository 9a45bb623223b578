// The one table of error numbers and the one wait for a lock that every file of the game goes through.
#include "core/errors.h"
#include "core/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zertanki {
namespace {

// Two numbers may share a message and still differ in cause: EACCES and EROFS are both "File
// access denied", but the cause tells missing rights from a read-only disk.
TEST(ErrorTable, EachNumberHasTheBoxsMessageAndTheNotesCause)
{
    struct Case {
        int code;
        const char* message;
        const char* cause;
    };
    const Case cases[] = {
        {ENOENT, "File not found", "папки нет"},
        {EACCES, "File access denied", "нет прав на запись"},
        {EROFS, "File access denied", "диск только для чтения"},
        {ENOSPC, "Disk full", "на диске нет места"},
        {EDQUOT, "Disk full", "на диске нет места"},
        {EIO, "I/O error 5", "ошибка ввода-вывода"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(std::string(InOutError::fromErrno(c.code).what()), c.message);
        EXPECT_EQ(errorCause(c.code), c.cause);
    }
    // A number the table does not know is still named, never dropped.
    EXPECT_EQ(std::string(InOutError::fromErrno(EPIPE).what()), "I/O error " + std::to_string(EPIPE));
    EXPECT_NE(errorCause(EPIPE).find(std::to_string(EPIPE)), std::string::npos);
}

// A file held locked through a second open, as another copy of the game would hold it.
class HeldFile : public ::testing::Test {
protected:
    // Opens the file twice because flock() locks belong to the open file description: two opens in
    // one process exclude each other as two processes would, while a duplicated descriptor would
    // share the lock.
    void SetUp() override
    {
        // A writable array, as mkstemp() replaces the X's in place with the name it chose.
        char name[] = "/tmp/zertanki-lock-XXXXXX";
        holder_ = ::mkstemp(name);
        ASSERT_GE(holder_, 0);
        path_ = name;
        waiter_ = ::open(name, O_RDONLY | O_CLOEXEC);
        ASSERT_GE(waiter_, 0);
    }
    void TearDown() override
    {
        ::close(waiter_);
        ::close(holder_);
        ::unlink(path_.c_str());
    }
    std::string path_;
    // -1 until opened, so a TearDown after a failed SetUp closes no descriptor of someone else's.
    int holder_ = -1;
    int waiter_ = -1;
};

TEST_F(HeldFile, AFreeFileIsLockedAtOnce)
{
    // A wait of zero still tries the lock once.
    EXPECT_EQ(waitForLock(waiter_, std::chrono::milliseconds(0)).outcome, LockWait::Outcome::Taken);
}

TEST_F(HeldFile, AHolderThatNeverLetsGoIsWaitedForOnlySoLong)
{
    ASSERT_EQ(::flock(holder_, LOCK_EX), 0);
    int asked = 0;
    // The callback agrees to go on each time, so the wait can end here only by its time limit.
    const LockWait wait = waitForLock(waiter_, std::chrono::milliseconds(30), [&] { return ++asked > 0; });
    EXPECT_EQ(wait.outcome, LockWait::Outcome::Busy);
    EXPECT_GT(asked, 0);
}

TEST_F(HeldFile, TheWaiterMayStopWaiting)
{
    ASSERT_EQ(::flock(holder_, LOCK_EX), 0);
    // With ten seconds allowed, a refusal at the first question is what ends the wait, and the
    // outcome is Stopped, not Busy.
    EXPECT_EQ(waitForLock(waiter_, std::chrono::seconds(10), [] { return false; }).outcome,
              LockWait::Outcome::Stopped);
}

TEST_F(HeldFile, ALockLetGoWhileWaitingIsTaken)
{
    ASSERT_EQ(::flock(holder_, LOCK_EX), 0);
    int asked = 0;
    const LockWait wait = waitForLock(waiter_, std::chrono::seconds(10), [&] {
        // The lock is let go inside the third question. The waiter must try again after it, and a
        // count still at three shows that it did so without asking a fourth time.
        if (++asked == 3)
            ::flock(holder_, LOCK_UN);
        return true;
    });
    EXPECT_EQ(wait.outcome, LockWait::Outcome::Taken);
    EXPECT_EQ(asked, 3);
}

TEST(LockWaitFailure, ABadDescriptorIsAFailureWithItsNumber)
{
    // flock() fails on descriptor -1 with EBADF, which must come back as a failure, not as a busy
    // lock.
    const LockWait wait = waitForLock(-1, std::chrono::milliseconds(0));
    EXPECT_EQ(wait.outcome, LockWait::Outcome::Failed);
    EXPECT_EQ(wait.error, EBADF);
}

} // namespace
} // namespace zertanki
