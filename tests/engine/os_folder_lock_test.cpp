// The folder lock: one holder at a time, the next one told who holds it, a crashed holder's lock
// taken over at once, a program started by the holder not keeping it, and no waiting on a file
// that is not a regular one.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/os/folder_lock.h"

extern char** environ;

using namespace zul;

namespace {

class FolderLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zul_lock_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string holder_text() const {
        std::ifstream in(dir + "/play.lock");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string dir;
};

}  // namespace

TEST_F(FolderLockTest, OneHolderAtATimeAndTheNextIsToldWho) {
    FolderLock first, second;
    std::string detail;
    ASSERT_EQ(first.take(dir, "play.lock", &detail), FolderLock::Result::TAKEN) << detail;
    EXPECT_EQ(holder_text(), std::to_string(getpid()) + "\n");
    EXPECT_EQ(second.take(dir, "play.lock", &detail), FolderLock::Result::HELD);
    EXPECT_EQ(detail, "process " + std::to_string(getpid()));
    EXPECT_FALSE(second.held());
    FolderLock other_name;
    EXPECT_EQ(other_name.take(dir, "autotest.lock"), FolderLock::Result::TAKEN);  // locks are per name
    first.release();
    EXPECT_EQ(second.take(dir, "play.lock", &detail), FolderLock::Result::TAKEN) << detail;
}

TEST_F(FolderLockTest, ACrashedHoldersLockIsTakenOver) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        FolderLock lock;
        if (lock.take(dir, "play.lock") != FolderLock::Result::TAKEN) _exit(3);
        raise(SIGKILL);  // dies holding it, the file left behind
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(holder_text(), std::to_string(pid) + "\n");
    FolderLock lock;
    std::string detail;
    EXPECT_EQ(lock.take(dir, "play.lock", &detail), FolderLock::Result::TAKEN) << detail;
    EXPECT_EQ(holder_text(), std::to_string(getpid()) + "\n");
}

// The game hands web addresses to a launcher that may start a browser living on after the game:
// the lock must not travel with it.
TEST_F(FolderLockTest, AProgramStartedByTheHolderDoesNotKeepTheLock) {
    FolderLock lock;
    ASSERT_EQ(lock.take(dir, "play.lock"), FolderLock::Result::TAKEN);
    char prog[] = "/bin/sleep";
    char arg[] = "3";
    char* argv[] = {prog, arg, nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, prog, nullptr, nullptr, argv, environ), 0);
    lock.release();
    FolderLock next;
    EXPECT_EQ(next.take(dir, "play.lock"), FolderLock::Result::TAKEN);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST_F(FolderLockTest, NoLockWhereNoneCanBeMadeAndNoWaitingOnAPipe) {
    ASSERT_EQ(mkfifo((dir + "/pipe.lock").c_str(), 0644), 0);
    std::ofstream(dir + "/file") << "x";
    struct Case {
        std::string folder, name;
    };
    for (const Case& c : {Case{dir, "pipe.lock"}, Case{dir + "/missing", "play.lock"}, Case{dir + "/file", "play.lock"}}) {
        FolderLock lock;
        std::string detail;
        EXPECT_EQ(lock.take(c.folder, c.name, &detail), FolderLock::Result::UNAVAILABLE) << c.folder << "/" << c.name;
        EXPECT_FALSE(detail.empty());
        EXPECT_FALSE(lock.held());
    }
}
