// The one file writer: a file is replaced whole or not at all, a failure says which step failed
// (with its error number) and leaves the old file and no temporary file behind, a kill too.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/file_write.h"

using namespace zul;

namespace {

class FileWrite : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zul_file_write_XXXXXX";
        const char* made = mkdtemp(tmpl);
        ASSERT_NE(made, nullptr);
        dir = made;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    static std::string read_all(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string dir;
};

}  // namespace

TEST_F(FileWrite, ReplacesTheFileAndCreatesMissingFolders) {
    const std::string path = dir + "/a/b/file.json";
    std::string err;
    ASSERT_TRUE(write_file_atomic(path, "first", &err)) << err;
    EXPECT_EQ(read_all(path), "first");
    const std::string binary("x\0y\n", 4);
    ASSERT_TRUE(write_file_atomic(path, binary, &err)) << err;
    EXPECT_EQ(read_all(path), binary);
    ASSERT_TRUE(write_file_atomic(path, "", &err)) << err;
    EXPECT_EQ(read_all(path), "");
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST_F(FileWrite, AFailedStepKeepsTheOldFileAndNamesTheStep) {
    struct Case {
        const char* what;
        std::string target;      // the file to write
        std::string obstacle;    // a folder made before writing
        std::string message;     // the start of the error
    };
    const std::string file = dir + "/f.json";
    const std::vector<Case> cases = {
        {"temporary file cannot be made", file, file + ".tmp", "cannot write " + file + ".tmp: "},
        {"target is a folder with content", dir + "/d", dir + "/d/inner", "cannot replace " + dir + "/d: "},
        {"folder cannot be made", dir + "/f.json/x", "", "cannot create folder " + file},
        {"no name", "", "", "cannot write a file without a name"},
    };
    {
        SCOPED_TRACE("a folder that must exist");
        std::string err;
        EXPECT_FALSE(write_file_atomic(dir + "/none/f.json", "new", &err, MissingFolder::REFUSE));
        EXPECT_EQ(err, "no folder " + dir + "/none");
        EXPECT_FALSE(std::filesystem::exists(dir + "/none"));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(file + ".tmp");
        std::ofstream(file, std::ios::trunc) << "old";
        if (!c.obstacle.empty()) std::filesystem::create_directories(c.obstacle);
        std::string err;
        bool replaced = false;
        EXPECT_FALSE(write_file_atomic(c.target, "new", &err, [&] { replaced = true; }));
        EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
        EXPECT_EQ(read_all(file), "old");
        if (c.target == dir + "/d") {
            EXPECT_TRUE(replaced);  // the new bytes were safe: only the rename failed
            EXPECT_FALSE(std::filesystem::exists(c.target + ".tmp"));
        } else {
            EXPECT_FALSE(replaced);
        }
    }
}

TEST_F(FileWrite, TheStepBeforeReplacingSeesTheOldFileAndTheNewBytesOnDisk) {
    const std::string path = dir + "/save.json";
    std::ofstream(path) << "old";
    std::string seen_old, seen_tmp;
    ASSERT_TRUE(write_file_atomic(path, "new", nullptr, [&] {
        seen_old = read_all(path);
        seen_tmp = read_all(path + ".tmp");
    }));
    EXPECT_EQ(seen_old, "old");
    EXPECT_EQ(seen_tmp, "new");
    EXPECT_EQ(read_all(path), "new");
}

TEST_F(FileWrite, TheFolderSyncOpensOnlyAFolder) {
    // The save calls the same folder sync after moving a damaged file aside.
    std::ofstream(dir + "/plain") << "x";
    struct Case {
        std::string folder;
        bool synced;
    };
    const Case cases[] = {{dir, true}, {dir + "/", true}, {".", true}, {dir + "/missing", false},
                          {dir + "/plain", false}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ(sync_dir(c.folder), c.synced) << "'" << c.folder << "'";
}

// A failed write carries its error number, and the number says what the player is told.
TEST_F(FileWrite, AFailureCarriesItsErrorNumberAndItsMeaning) {
    const std::pair<int, WriteTrouble> meanings[] = {
        {0, WriteTrouble::NONE},           {ENOSPC, WriteTrouble::DISK_FULL}, {EDQUOT, WriteTrouble::DISK_FULL},
        {EROFS, WriteTrouble::READ_ONLY},  {EACCES, WriteTrouble::READ_ONLY}, {ENOTDIR, WriteTrouble::OTHER},
        {EIO, WriteTrouble::OTHER},
    };
    for (const auto& [code, trouble] : meanings) EXPECT_EQ(write_trouble_of(code), trouble) << code;

    std::ofstream(dir + "/plain") << "x";
    WriteError error;
    EXPECT_FALSE(write_file_atomic(dir + "/plain/inner/f.json", "new", error));
    EXPECT_EQ(error.code, ENOTDIR) << error.message;

    // The test hook: while the control file names an error, every write fails with it.
    const std::string control = dir + "/fault";
    setenv("ZUL_TEST_WRITE_FAULT", control.c_str(), 1);
    const std::string path = dir + "/f.json";
    EXPECT_TRUE(write_file_atomic(path, "one", error)) << error.message;  // no control file yet
    std::ofstream(control) << "ENOSPC\n";
    bool replaced = false;
    EXPECT_FALSE(write_file_atomic(path, "two", error, [&] { replaced = true; }));
    EXPECT_EQ(error.code, ENOSPC);
    EXPECT_NE(error.message.find("No space left on device"), std::string::npos) << error.message;
    EXPECT_FALSE(replaced);
    EXPECT_EQ(read_all(path), "one");
    std::ofstream(control, std::ios::trunc) << "EROFS other.json\n";  // only paths holding the text
    EXPECT_TRUE(write_file_atomic(path, "three", error)) << error.message;
    EXPECT_FALSE(write_file_atomic(dir + "/other.json", "x", error));
    EXPECT_EQ(error.code, EROFS);
    std::ofstream(control, std::ios::trunc) << "";
    EXPECT_TRUE(write_file_atomic(dir + "/other.json", "x", error)) << error.message;
    unsetenv("ZUL_TEST_WRITE_FAULT");
    EXPECT_EQ(read_all(path), "three");
}

// The new bytes have no name until they are complete: a process killed in the middle of a long
// write leaves the old file and nothing else.
TEST_F(FileWrite, AKillDuringTheWriteLeavesNoTemporaryFile) {
    const std::string path = dir + "/shot.png";
    std::ofstream(path) << "old";
    for (int delay_ms : {1, 5, 20}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const std::string big(64u << 20, 'x');
            write_file_atomic(path, big, nullptr);
            _exit(0);
        }
        usleep(useconds_t(delay_ms) * 1000);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        for (const auto& e : std::filesystem::directory_iterator(dir))
            EXPECT_NE(e.path().extension(), ".tmp") << e.path() << " after " << delay_ms << " ms";
        const std::string now = read_all(path);
        EXPECT_TRUE(now == "old" || now.size() == (64u << 20)) << now.size();
    }
}
