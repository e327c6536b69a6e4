// The save's export and import from the settings popup on the desktop: export writes the save
// into the user folder; import takes the newest export there, shows what it holds and asks,
// keeps the replaced save, and refuses a damaged file with one line and no change.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "addons/vemo_core/lang.h"
#include "tests/record_fixture.h"
#include "tests/ui_popup_fixture.h"

using namespace zul;
using namespace zul::testdata;

namespace {

// These tests drive the settings popup and compare the record in memory with the save files on
// disk. SetUp points ZUL_USER_DIR at the fixture's directory, where exported() finds the export by
// its name prefix and where the damaged file is planted for the import. A test sets a known bolt
// count, presses the popup's buttons by name, and reads the JSON back to see which count ended up
// in which file.
class SaveTransferUiTest : public PopupTest {
protected:
    void SetUp() override {
        PopupTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(start_ui());
        if (const char* old = std::getenv("ZUL_USER_DIR")) old_user_dir = old;
        setenv("ZUL_USER_DIR", dir.c_str(), 1);
    }
    // An empty old_user_dir means the variable was unset or empty before; it ends unset, so this
    // test's folder does not leak into later tests of the process.
    void TearDown() override {
        if (old_user_dir.empty())
            unsetenv("ZUL_USER_DIR");
        else
            setenv("ZUL_USER_DIR", old_user_dir.c_str(), 1);
        PopupTest::TearDown();
    }
    std::string exported() const {
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            const std::string n = e.path().filename().string();
            if (n.rfind("zultanks-save-", 0) == 0) return e.path().string();
        }
        return "";
    }
    static Json read(const std::string& path) {
        Json doc;
        EXPECT_TRUE(json_read_file(path, doc)) << path;
        return doc;
    }
    bool toasted(const std::string& text) const {
        for (const std::string& t : ui->toasts())
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
    std::string old_user_dir;
};

TEST_F(SaveTransferUiTest, ExportThenImportAsksAndKeepsTheReplacedSave) {
    test_record(*game).bolts = 17;
    ui->show_settings();
    ASSERT_TRUE(click("save_export"));
    const std::string file = exported();
    ASSERT_FALSE(file.empty()) << "no export in " << dir;
    EXPECT_EQ(read(file)["g"]["bolts"], 17);
    EXPECT_TRUE(toasted(file)) << "the export's path is shown";

    // The export holds 17 and the live record now holds 3, so each count below names its source:
    // 17 came from the file, 3 is the record that was replaced.
    test_record(*game).bolts = 3;
    ui->show_settings();
    ASSERT_TRUE(click("save_import"));
    ASSERT_NE(button("import_replace"), nullptr) << "the import asks first";
    EXPECT_EQ(game->bolts(), 3) << "nothing changes before the answer";
    ASSERT_TRUE(click("import_replace"));
    EXPECT_EQ(game->bolts(), 17);
    EXPECT_EQ(read(save->path())["g"]["bolts"], 17);
    EXPECT_EQ(read(save->path() + ".before-import")["g"]["bolts"], 3);
}

TEST_F(SaveTransferUiTest, DamagedFileIsRefusedWithOneLineAndNothingChanges) {
    test_record(*game).bolts = 9;
    // The name carries the export prefix so that the import considers it, and the JSON stops
    // before a value, so it cannot parse.
    std::ofstream(dir + "/zultanks-save-20990101.json") << "{\"g\": [1, 2], \"x\": ";
    ui->show_settings();
    ASSERT_TRUE(click("save_import"));
    EXPECT_EQ(button("import_replace"), nullptr);
    EXPECT_TRUE(toasted(tr("IMPORT_REFUSED")));
    EXPECT_EQ(game->bolts(), 9);
    EXPECT_FALSE(std::filesystem::exists(save->path() + ".before-import"));
}

}  // namespace
