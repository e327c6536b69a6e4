// The model contact sheet: the grid, the scaling, the labels and the camera (headless, no GL),
// and a real run of the program off-screen.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/image.h"
#include "engine/core/res.h"
#include "engine/core/scene_tree.h"
#include "engine/render/camera.h"
#include "engine/render/node3d.h"
#include "scenes/tools/lib/contact_sheet.h"
#include "scripts/tank_model.h"

using namespace zul;
namespace fs = std::filesystem;

namespace {

// Tests the contact sheet in three layers, each leaning on the one before. The layout functions
// are checked against plain numbers, then build is run under a SceneTree and its cells are
// compared with those same functions, and finally the real program is started through the shell
// and its PNG read back. Model paths are relative to the resource root, so the build tests call
// set_res_root first, while the program gets the root through ZUL_RES.
const std::string COIN = "assets/models/q_icons/Coin.gltf";
const std::string KEY = "assets/models/q_icons/Key.gltf";
const std::string TREE = "assets/models/q_nature/CommonTree_1.fbx";

// The tolerance is absolute for each component, and the text names the cell or entry that failed
// when this is called in a loop.
void expect_vec(const glm::vec3& got, const glm::vec3& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

}  // namespace

TEST(ContactSheetLayout, RowsViewHeightAndCells) {
    struct Case {
        int n;
        int rows;
        float view;
    };
    // There are four columns, so 5 entries need 2 rows and 14 need 4. Each row takes 3.4 units of
    // view height, but never fewer than three rows are shown: 4 rows give 13.6, while 0 to 12
    // entries all stay at 10.2.
    const Case cases[] = {{0, 0, 10.2f}, {1, 1, 10.2f}, {4, 1, 10.2f}, {5, 2, 10.2f},
                          {12, 3, 10.2f}, {14, 4, 13.6f}, {17, 5, 17.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(contact_sheet::rows_for(c.n), c.rows) << c.n;
        EXPECT_NEAR(contact_sheet::view_height(c.n), c.view, 1e-4f) << c.n;
        // The columns run from x = 0 to 9.6, and the camera stays at their middle even when a
        // single entry fills only the first.
        EXPECT_NEAR(contact_sheet::camera_position(c.n).x, 4.8f, 1e-4f) << "the middle of the four columns";
    }
    expect_vec(contact_sheet::cell_center(0), {0, 0, 0}, "first");
    expect_vec(contact_sheet::cell_center(3), {9.6f, 0, 0}, "end of the first row");
    expect_vec(contact_sheet::cell_center(4), {0, -3.2f, 0}, "the fifth sits below the first");
    // Index 13 is row 3, column 1, counted from 0: 1 * 3.2 across and 3 * 3.2 down.
    expect_vec(contact_sheet::cell_center(13), {3.2f, -9.6f, 0}, "fourteenth");
}

TEST(ContactSheetLayout, EntriesLabelsAndScale) {
    // An empty argument means no entries, not one entry with an empty name.
    EXPECT_EQ(contact_sheet::split_entries(""), std::vector<std::string>{});
    EXPECT_EQ(contact_sheet::split_entries("a.fbx,,tank:x,"), (std::vector<std::string>{"a.fbx", "tank:x"}));
    struct Case {
        std::string entry;
        std::string label;
    };
    const glm::vec3 size(1.0f, 0.555f, 12.3456f);
    // The label keeps what follows the last slash, so "tank:a/b" loses its prefix along with the
    // folder, while "tank:foo" has no slash and stays whole. Sizes are rounded to two decimals.
    const Case cases[] = {{COIN, "Coin.gltf\n1.00 x 0.56 x 12.35"},
                          {"tank:foo", "tank:foo\n1.00 x 0.56 x 12.35"},
                          {"tank:a/b", "b\n1.00 x 0.56 x 12.35"},
                          {"Plain.gltf", "Plain.gltf\n1.00 x 0.56 x 12.35"}};
    for (const Case& c : cases) EXPECT_EQ(contact_sheet::label_for(c.entry, size), c.label) << c.entry;
    Aabb box;
    // A box filled in by hand has to be marked as not empty as well.
    box.empty = false;
    box.size = {1.0f, 4.8f, 2.0f};
    // The longest side is brought to 2.4 units: 2.4 / 4.8 = 0.5.
    EXPECT_FLOAT_EQ(contact_sheet::fit_scale(box), 0.5f) << "a 4.8 unit model is drawn at half its size";
    box.size = {0.001f, 0.002f, 0.0f};
    // The longest side here is 0.002, raised to 0.01, and 2.4 / 0.01 = 240. The lower limit also
    // keeps a box without any size from dividing by zero.
    EXPECT_FLOAT_EQ(contact_sheet::fit_scale(box), 240.0f) << "tiny boxes count as 0.01";
}

TEST(ContactSheetBuild, PlacesScalesAndLabelsEveryEntry) {
    set_res_root(ZUL_SOURCE_DIR);
    SceneTree tree;
    // The coin comes first and last, so the same model can be compared in the first row and at the
    // start of the second.
    const std::vector<std::string> entries = {COIN, "tank:foo", KEY, TREE, COIN};
    contact_sheet::Sheet sheet = contact_sheet::build(tree.root(), entries);
    ASSERT_EQ(sheet.cells.size(), 5u);
    EXPECT_EQ(sheet.failures, 0);
    for (size_t i = 0; i < sheet.cells.size(); ++i) {
        const contact_sheet::Cell& c = sheet.cells[i];
        ASSERT_TRUE(c.model) << c.entry;
        EXPECT_FALSE(c.box.empty);
        // At 2.4 units a model leaves 0.8 free between cells that are 3.2 apart.
        EXPECT_NEAR(c.scale * c.box.longest_side(), 2.4f, 1e-4f) << c.entry;
        expect_vec(c.model->scale, glm::vec3(c.scale), c.entry);
        // A model's origin need not be the middle of its box, so the scaled middle is subtracted.
        // With the middle at y = 1 and a scale of 0.5, the model sits 0.5 below the cell's center.
        expect_vec(c.model->position, contact_sheet::cell_center(int(i)) - c.box.center() * c.scale, c.entry);
        EXPECT_EQ(c.label, contact_sheet::label_for(c.entry, c.box.size));
    }
    // The fifth entry sits below the first and measures the same unscaled size.
    EXPECT_EQ(sheet.cells[4].label, sheet.cells[0].label);
    EXPECT_NEAR(sheet.cells[4].position.y - sheet.cells[0].position.y, -3.2f, 1e-4f);
    // tank: entries show the default tank with the sheet's hull colour, and label the entry.
    auto* tank = dynamic_cast<TankModel*>(sheet.cells[1].model);
    ASSERT_TRUE(tank);
    // The text after "tank:" only feeds the label and does not choose a variant.
    EXPECT_EQ(tank->variant, 0);
    EXPECT_NEAR(tank->hull.r, 0.42f, 1e-5f);
    EXPECT_NEAR(tank->hull.g, 0.5f, 1e-5f);
    EXPECT_NEAR(tank->hull.b, 0.3f, 1e-5f);
    EXPECT_TRUE(sheet.cells[1].label.starts_with("tank:foo\n"));
    ASSERT_TRUE(sheet.camera);
    EXPECT_EQ(sheet.camera->projection, Projection::ORTHOGONAL);
    EXPECT_NEAR(sheet.camera->size, 10.2f, 1e-4f);
}

TEST(ContactSheetBuild, UnreadableEntryLeavesItsCellEmptyAndCounts) {
    set_res_root(ZUL_SOURCE_DIR);
    SceneTree tree;
    // The bad entry comes first, to show that it keeps its cell and the coin after it stays in the
    // second one.
    contact_sheet::Sheet sheet = contact_sheet::build(tree.root(), {"assets/models/none.gltf", COIN});
    ASSERT_EQ(sheet.cells.size(), 2u);
    EXPECT_EQ(sheet.failures, 1);
    EXPECT_EQ(sheet.cells[0].model, nullptr);
    EXPECT_TRUE(sheet.cells[1].model);
}

// Every model and label of the sheet lies inside the 1200 x 900 picture, the top row included.
TEST(ContactSheetBuild, CameraSeesEveryCellAndLabel) {
    set_res_root(ZUL_SOURCE_DIR);
    // 1, 5 and 12 entries share the smallest view, while 14 and 20 make it grow to four and five
    // rows.
    for (int n : {1, 5, 12, 14, 20}) {
        SceneTree tree;
        std::vector<std::string> entries(size_t(n), TREE);
        entries[0] = "tank:first";
        contact_sheet::Sheet sheet = contact_sheet::build(tree.root(), entries);
        const glm::vec2 vp(contact_sheet::WINDOW_W, contact_sheet::WINDOW_H);
        for (int i = 0; i < n; ++i) {
            const Aabb box = subtree_aabb(sheet.cells[size_t(i)].model, nullptr);
            for (int k = 0; k < 8; ++k) {
                // The three bits of k choose the low or high end of each axis: k = 5 takes high x,
                // low y and high z.
                const glm::vec3 corner = box.position + glm::vec3((k & 1) ? box.size.x : 0.0f, (k & 2) ? box.size.y : 0.0f,
                                                                   (k & 4) ? box.size.z : 0.0f);
                const glm::vec2 s = sheet.camera->unproject_position(corner, vp);
                EXPECT_TRUE(s.x >= 0 && s.x <= vp.x && s.y >= 0 && s.y <= vp.y)
                    << n << " entries, cell " << i << " corner at " << s.x << "," << s.y;
            }
            // The label's point lies 1.4 below the cell's center, just under a model that reaches
            // at most 1.2 down.
            const glm::vec3 label = contact_sheet::cell_center(i) + glm::vec3(0.0f, -1.4f, 1.0f);
            const glm::vec2 s = sheet.camera->unproject_position(label, vp);
            // Only one point of the label is projected, so 20 pixels are kept free above and below
            // it for the height of the text.
            EXPECT_TRUE(s.y > 20.0f && s.y < vp.y - 20.0f) << n << " entries, label " << i << " at " << s.y;
        }
    }
}

TEST(ContactSheetRun, WritesTheSheetWhereAsked) {
    // mkdtemp writes the unique name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/zul_contact_XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    // Nothing here creates "sub", so the program has to make the missing folder itself.
    const fs::path out = dir / "sub" / "sheet.png";
    // --out is given twice and the picture is expected at the second path, so the last one counts.
    const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true "
                            "ZUL_RES='" ZUL_SOURCE_DIR "' '" ZUL_CONTACT "' --out=/nowhere/else.png --out='" +
                            out.string() + "' --models=" + COIN + ",tank:foo >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    // system returns a wait status, whose exit code means something only if the program ended by
    // itself.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const Image img = load_image(out.string());
    ASSERT_EQ(img.width, 1200);
    ASSERT_EQ(img.height, 900);
    // The plain background colour (0.35, 0.45, 0.55) fills the empty bottom-right cell.
    const Image::Rgba bg = img.at(1150, 850);
    EXPECT_NEAR(bg.r, 89, 3);
    EXPECT_NEAR(bg.g, 115, 3);
    EXPECT_NEAR(bg.b, 140, 3);
    // The first cell shows the coin (orange: much more red than blue) somewhere near its place.
    int orange = 0;
    for (int y = 100; y < 500; y += 4)
        for (int x = 0; x < 300; x += 4) {
            const Image::Rgba p = img.at(x, y);
            orange += (p.r > 180 && p.b < 90) ? 1 : 0;
        }
    // One pixel in every 4 x 4 block is sampled, 7500 in all, so 100 hits stand for about 1600
    // orange pixels.
    EXPECT_GT(orange, 100);
    fs::remove_all(dir);
}

// The same sheet twice gives the same picture byte for byte (a busy sheet: the four tanks and a
// game tank, where frames that overlapped used to lose triangles at random).
TEST(ContactSheetRun, RepeatsItsPictureExactly) {
    char tmpl[] = "/tmp/zul_contact_XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    std::string models = "tank:game";
    for (const char* t : {"Tank", "Tank2", "Tank3", "Tank4"}) models += std::string(",assets/models/q_tanks/") + t + ".fbx";
    std::vector<std::string> bytes;
    // Each run is a separate process with the shader cache switched off, so the second starts as
    // fresh as the first.
    for (int run = 0; run < 2; ++run) {
        const fs::path out = dir / ("sheet" + std::to_string(run) + ".png");
        const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true "
                                "ZUL_RES='" ZUL_SOURCE_DIR "' '" ZUL_CONTACT "' --out='" + out.string() + "' --models=" +
                                models + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream f(out, std::ios::binary);
        bytes.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    // Two files that could not be read would also compare equal, so an empty first one stops the
    // test.
    ASSERT_FALSE(bytes[0].empty());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both pictures' raw bytes.
    EXPECT_TRUE(bytes[0] == bytes[1]) << "two runs of the same sheet differ";
    fs::remove_all(dir);
}
