#include "framework/file_lock.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <utility>

#include <gtest/gtest.h>

#include "support/other_process_lock.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using LockOutcome = oFileLock::Outcome;

TEST(FileLock, AHeldFileIsLockedForEveryOtherProcessUntilReleased) {
    const test::TempFolder folder("qv-file-lock");
    folder.writeFile("work.pld", "~e\n");
    const std::string path = folder.path() + "/work.pld";
    oFileLock lock;
    ASSERT_EQ(lock.take(path), LockOutcome::HELD);
    EXPECT_TRUE(lock.held());
    EXPECT_TRUE(lock.holds(path));
    EXPECT_FALSE(test::AnotherProcessCanLock(path));
    // Moved, the lock stays held; the moved-from object holds nothing.
    oFileLock moved = std::move(lock);
    EXPECT_FALSE(lock.held()); // NOLINT(bugprone-use-after-move): a moved lock is empty
    EXPECT_FALSE(test::AnotherProcessCanLock(path));
    moved.release();
    EXPECT_FALSE(moved.held());
    EXPECT_TRUE(test::AnotherProcessCanLock(path));
}

TEST(FileLock, AFileAnotherProcessHoldsIsRefusedAtOnce) {
    const test::TempFolder folder("qv-file-lock");
    folder.writeFile("work.pld", "~e\n");
    const std::string path = folder.path() + "/work.pld";
    oFileLock lock;
    {
        const test::OtherProcessLock other(path);
        ASSERT_TRUE(other.held());
        EXPECT_EQ(lock.take(path), LockOutcome::LOCKED_ELSEWHERE);
        EXPECT_FALSE(lock.held());
    }
    EXPECT_EQ(lock.take(path), LockOutcome::HELD);
}

TEST(FileLock, WhatCannotBeOpenedSaysWhy) {
    const test::TempFolder folder("qv-file-lock");
    folder.writeFile("sub/.keep", "");
    const std::string fifo = folder.path() + "/pipe.pld";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
        int error;
    };
    const Case cases[] = {
        {"missing", folder.path() + "/none.pld", ENOENT},
        {"a folder", folder.path() + "/sub", EINVAL},
        // Never opened, so nothing waits for a reader.
        {"a FIFO", fifo, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        oFileLock lock;
        EXPECT_EQ(lock.take(c.path), LockOutcome::CANNOT_OPEN);
        EXPECT_EQ(lock.error(), c.error);
        EXPECT_FALSE(lock.held());
    }
}

// A file replaced under its name (a save by someone else) is no longer the one held.
TEST(FileLock, AReplacedFileIsNoLongerHeld) {
    const test::TempFolder folder("qv-file-lock");
    folder.writeFile("work.pld", "old");
    folder.writeFile("new.pld", "new");
    const std::string path = folder.path() + "/work.pld";
    oFileLock lock;
    ASSERT_EQ(lock.take(path), LockOutcome::HELD);
    ASSERT_EQ(std::rename((folder.path() + "/new.pld").c_str(), path.c_str()), 0);
    EXPECT_FALSE(lock.holds(path));
    // The file now at the name is free, and taking it again holds that one.
    EXPECT_TRUE(test::AnotherProcessCanLock(path));
    EXPECT_EQ(lock.take(path), LockOutcome::HELD);
    EXPECT_TRUE(lock.holds(path));
}

} // namespace
} // namespace qv
