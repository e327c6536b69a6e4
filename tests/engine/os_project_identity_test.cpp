// Who the program is comes from project.json: name (window title), version, the player-data
// folder (one plain folder name, never a path that climbs out) and the default window size,
// each with its fallback when missing or out of range.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/res.h"
#include "engine/os/os.h"
#include "engine/os/project_settings.h"

using namespace zul;
namespace fs = std::filesystem;

namespace {

// A resource root holding only project.json with the given text (none when text is null).
struct ProjectRoot {
    // The folder is named after the process id, so test programs running side by side don't share
    // it. Two roots alive in one process would, and the second would wipe the first's files, so
    // hold one at a time.
    explicit ProjectRoot(const char* text) {
        dir = fs::temp_directory_path() / ("zul_identity_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The temporary stream closes at the end of this statement, so the text is written out
        // before project_identity() opens the file.
        if (text) std::ofstream(dir / "project.json") << text;
        // Read before the switch below, or the destructor would put back the temporary folder.
        old = res_root();
        set_res_root(dir.string());
    }
    ~ProjectRoot() {
        set_res_root(old);
        fs::remove_all(dir);
    }
    fs::path dir;
    std::string old;
};

}  // namespace

TEST(ProjectIdentity, ReadFromTheProjectFileWithFallbacks) {
    struct Case {
        const char* what;
        const char* json;  // null: no project file at all
        const char* name;
        const char* version;
        const char* folder;
        int w, h;
    };
    // "Zul Tanks 2!" loses its space and "!" and is lowered to "zultanks2", while an explicit
    // "My_Game-1.0" keeps its case and punctuation. With no usable name the folder is
    // "unnamed_project", underscore included, which the lowering rule would not make of "Unnamed
    // Project". Sizes such as 0, 100000, "800" and 700.5 give 540 x 960.
    const Case cases[] = {
        {"the game's own settings",
         R"({"application/config/name": "Zul Tanks", "application/config/version": "0.1.0",
             "application/config/user_dir_name": "zultanks",
             "display/window/size/viewport_width": 540, "display/window/size/viewport_height": 960})",
         "Zul Tanks", "0.1.0", "zultanks", 540, 960},
        {"folder made from the name", R"({"application/config/name": "Zul Tanks 2!"})", "Zul Tanks 2!", "",
         "zultanks2", 540, 960},
        {"a plain folder name is kept", R"({"application/config/name": "X", "application/config/user_dir_name": "My_Game-1.0"})",
         "X", "", "My_Game-1.0", 540, 960},
        {"a path cannot climb out", R"({"application/config/user_dir_name": "../../etc"})", "Unnamed Project", "",
         "etc", 540, 960},
        {"a path keeps only its letters", R"({"application/config/user_dir_name": "/tmp/a b"})", "Unnamed Project",
         "", "tmpab", 540, 960},
        {"dots alone fall back to the name", R"({"application/config/name": "Tanks", "application/config/user_dir_name": ".."})",
         "Tanks", "", "tanks", 540, 960},
        {"a custom window", R"({"display/window/size/viewport_width": 720, "display/window/size/viewport_height": 1280})",
         "Unnamed Project", "", "unnamed_project", 720, 1280},
        {"sizes out of range or not whole numbers",
         R"({"display/window/size/viewport_width": 0, "display/window/size/viewport_height": 100000})",
         "Unnamed Project", "", "unnamed_project", 540, 960},
        {"sizes as text or fractions",
         R"({"display/window/size/viewport_width": "800", "display/window/size/viewport_height": 700.5})",
         "Unnamed Project", "", "unnamed_project", 540, 960},
        {"a number as version", R"({"application/config/version": 2})", "Unnamed Project", "2", "unnamed_project",
         540, 960},
        {"not an object", "[1, 2]", "Unnamed Project", "", "unnamed_project", 540, 960},
        {"no project file", nullptr, "Unnamed Project", "", "unnamed_project", 540, 960},
    };
    for (const Case& c : cases) {
        // Each pass replaces project.json in the same folder, so project_identity() has to read
        // the file afresh on every call; a cached answer would fail from the second row on.
        ProjectRoot root(c.json);
        const ProjectIdentity id = project_identity();
        EXPECT_EQ(id.name, c.name) << c.what;
        EXPECT_EQ(id.version, c.version) << c.what;
        EXPECT_EQ(id.user_dir_name, c.folder) << c.what;
        EXPECT_EQ(id.window_width, c.w) << c.what;
        EXPECT_EQ(id.window_height, c.h) << c.what;
    }
}

TEST(ProjectIdentity, PlayerDataFolderIsNamedByTheProject) {
    ProjectRoot root(R"({"application/config/name": "Zul Tanks", "application/config/user_dir_name": "zt_test"})");
    const char* keep_user = std::getenv("ZUL_USER_DIR");
    // Copied, because later setenv and unsetenv calls may invalidate what getenv returned. The
    // pointer is used afterwards only to tell an unset variable from an empty one.
    const std::string saved_user = keep_user ? keep_user : "";
    const char* keep_xdg = std::getenv("XDG_DATA_HOME");
    const std::string saved_xdg = keep_xdg ? keep_xdg : "";
    // ZUL_USER_DIR takes precedence, so it has to be gone for the XDG_DATA_HOME path to be
    // reached.
    unsetenv("ZUL_USER_DIR");
    const fs::path xdg = root.dir / "data";
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    EXPECT_EQ(user_dir(), (xdg / "zt_test").string());
    // ProjectRoot began with an emptied folder and nothing here makes "data", so user_dir() itself
    // must have created the folder and its parent.
    EXPECT_TRUE(fs::is_directory(xdg / "zt_test"));
    // The environment's own folder still wins (tests and tools never touch a real save).
    setenv("ZUL_USER_DIR", (root.dir / "mine").c_str(), 1);
    EXPECT_EQ(user_dir(), (root.dir / "mine").string());
    // A variable that had no value is unset again, not left empty; the environment is shared by
    // the whole process.
    if (keep_user) setenv("ZUL_USER_DIR", saved_user.c_str(), 1); else unsetenv("ZUL_USER_DIR");
    if (keep_xdg) setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1); else unsetenv("XDG_DATA_HOME");
}

TEST(ProjectIdentity, TheRepositoryNamesTheGame) {
    // The repository's own file keeps the folder players' saves already live in.
    const std::string old = res_root();
    set_res_root(ZUL_SOURCE_DIR);
    const ProjectIdentity id = project_identity();
    set_res_root(old);
    EXPECT_EQ(id.name, "Zul Tanks");
    EXPECT_EQ(id.user_dir_name, "zultanks");
    EXPECT_EQ(id.window_width, 540);
    EXPECT_EQ(id.window_height, 960);
    // Checked just for being present, so raising the version in project.json doesn't break this
    // test.
    EXPECT_FALSE(id.version.empty());
}
