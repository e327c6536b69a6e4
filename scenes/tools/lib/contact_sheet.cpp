/*
 * Arranges models in a grid, photographs them with an orthogonal camera and saves the picture as a
 * PNG. run() reads the options, has build() fill the scene, draws some frames and captures the
 * result. build() places one cell per entry, with a model scaled to a common size and a label, and
 * returns a Sheet that also counts the entries that could not be loaded. Grid positions, view
 * height and camera position are all derived from an entry's index or the entry count, so a change
 * to the spacing has to keep them in step.
 */
#include "scenes/tools/lib/contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "engine/core/cli.h"
#include "engine/core/image.h"
#include "engine/os/os.h"
#include "engine/render/camera.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/model.h"
#include "engine/text/text3d.h"
#include "scenes/tools/lib/tool_runtime.h"
#include "scripts/tank_model.h"

namespace zul::contact_sheet {

namespace {

constexpr int DRAWN_FRAMES = 6;  // frames drawn before the picture is taken
constexpr float ROW_VIEW = 3.4f;  // view height per row (at least three rows are shown)
constexpr float CAMERA_Z = 10.0f;
constexpr float TILT_DEG = -12.0f;

// A model file placed under root, or a game tank for "tank:" entries; null when unreadable.
Node3D* add_model(Node* root, const std::string& entry) {
    // Searching backwards from position 0 can match only at the very start, so this tests whether
    // the entry begins with the prefix.
    if (entry.rfind(TANK_PREFIX, 0) == 0) {
        auto* tank = root->make_child<TankModel>();
        tank->build(Json{{"hull", Json::array({0.42, 0.5, 0.3})}});
        return tank;
    }
    std::string err;
    ModelPtr model = load_model(entry, &err);
    if (!model) {
        print_error("contact: cannot read " + entry + (err.empty() ? "" : ": " + err));
        // Null is not fatal: build() counts the failure and goes on with the next entry.
        return nullptr;
    }
    return root->add_child(instantiate_model(*model));
}

}  // namespace

std::vector<std::string> split_entries(const std::string& list) {
    std::vector<std::string> out;
    size_t start = 0;
    // The bound includes list.size() so that the last part is handled like the others. Empty parts
    // are dropped: "a,,b," gives "a" and "b", and an empty list gives no entries.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::string part = list.substr(start, comma - start);
        if (!part.empty()) out.push_back(part);
        start = comma + 1;
    }
    return out;
}

// Rounds up, so a partly filled last row counts as a whole one.
int rows_for(int n) { return n <= 0 ? 0 : (n + COLUMNS - 1) / COLUMNS; }

// One to three rows give 3 x 3.4 = 10.2, and four give 13.6, so a short list is not enlarged to
// fill the picture.
float view_height(int n) { return float(std::max(rows_for(n), 3)) * ROW_VIEW; }

glm::vec3 camera_position(int n) {
    // The camera looks down by TILT_DEG from CAMERA_Z in front of the grid. It is raised by
    // what that tilt drops over the distance, so that its view is centred on the middle of the
    // grid (the rows and the labels under the last one) instead of cutting off the top row.
    const int rows = rows_for(n);
    const float middle = -float(rows - 1) * (CELL * 0.5f) - 0.25f;
    // The tangent of -12 degrees is about -0.213, so subtracting 10 times that raises the camera
    // by about 2.13 above the middle.
    return {1.5f * CELL, middle - CAMERA_Z * std::tan(TILT_DEG * 3.14159265f / 180.0f), CAMERA_Z};
}

glm::vec3 cell_center(int i) {
    const int column = i % COLUMNS;
    const int row = i / COLUMNS;
    return {float(column) * CELL, -float(row) * CELL, 0.0f};
}

std::string label_for(const std::string& entry, const glm::vec3& size) {
    // Only the part after the last slash is shown: "a/b/box.glb" with size 1, 2, 3.5 becomes
    // "box.glb" over "1.00 x 2.00 x 3.50".
    const size_t slash = entry.rfind('/');
    const std::string file = slash == std::string::npos ? entry : entry.substr(slash + 1);
    return file + "\n" + fmt::sprintf("%.2f x %.2f x %.2f", size.x, size.y, size.z);
}

// The longest side is brought to FIT. The floor of 0.01 avoids dividing by zero for an empty or
// very small box.
float fit_scale(const Aabb& box) { return FIT / std::max(0.01f, box.longest_side()); }

Sheet build(Node* root, const std::vector<std::string>& entries) {
    Sheet sheet;
    auto* we = root->make_child<WorldEnvironment>();
    Environment& env = *we->environment;
    env.background = Background::COLOR;
    env.background_color = Color(0.35f, 0.45f, 0.55f, 1.0f);
    env.ambient_color = Color(1, 1, 1, 1);
    env.ambient_energy = 0.6f;
    auto* sun = root->make_child<DirectionalLight3D>("Sun");
    sun->set_rotation_degrees({-45.0f, 30.0f, 0.0f});

    for (int i = 0; i < int(entries.size()); ++i) {
        Cell cell;
        cell.entry = entries[size_t(i)];
        // Measured standing at the origin, unscaled and unturned.
        cell.model = add_model(root, cell.entry);
        // The box has to be taken before the scale and rotation below are set, because the label
        // reports the model's own size. An entry that failed keeps the default box, and still gets
        // its cell and label.
        if (cell.model) cell.box = subtree_aabb(cell.model, nullptr);
        else ++sheet.failures;
        cell.scale = fit_scale(cell.box);
        cell.position = cell_center(i) - cell.box.center() * cell.scale;
        if (cell.model) {
            cell.model->scale = glm::vec3(cell.scale);
            cell.model->position = cell.position;
            cell.model->set_rotation_degrees({0.0f, -30.0f, 0.0f});
        }
        cell.label = label_for(cell.entry, cell.box.size);
        auto* label = root->make_child<Text3D>("Label");
        label->set_text(cell.label);
        label->set_font_size(40);
        label->set_pixel_size(0.006f);
        label->set_outline_size(8);  // readable over light and dark models alike
        label->position = cell_center(i) + glm::vec3(0.0f, -1.4f, 1.0f);
        sheet.cells.push_back(std::move(cell));
    }

    // Failed entries are counted too, since they keep their place in the grid.
    const int n = int(entries.size());
    sheet.camera = root->make_child<Camera3D>("Camera");
    sheet.camera->projection = Projection::ORTHOGONAL;
    sheet.camera->keep_aspect = KeepAspect::KEEP_HEIGHT;
    sheet.camera->size = view_height(n);
    sheet.camera->position = camera_position(n);
    sheet.camera->set_rotation_degrees({TILT_DEG, 0.0f, 0.0f});
    sheet.camera->make_current();
    return sheet;
}

int run(ToolRuntime& rt, const std::vector<std::string>& args) {
    const CommandLine cl = CommandLine::from_args(args);
    std::string out = cl.value("out");
    if (out.empty()) out = (std::filesystem::path(user_dir()) / "contact.png").string();
    const std::vector<std::string> entries = split_entries(cl.value("models"));
    Sheet sheet = build(rt.tree().root(), entries);
    rt.display()->set_window_size(WINDOW_W, WINDOW_H);
    rt.display()->set_capture_size(WINDOW_W, WINDOW_H);
    for (int i = 0; i < DRAWN_FRAMES; ++i) rt.frame();
    Image img = rt.renderer()->capture_frame();
    const std::filesystem::path parent = std::filesystem::path(out).parent_path();
    // The tests run in order, so an empty capture creates no directory. A bare file name has no
    // parent path, and nothing is created for it.
    if (img.empty() || (!parent.empty() && !make_dirs(parent.string())) || !write_png(img, out)) {
        print_error("contact: cannot write " + out);
        return 1;
    }
    print_line("contact sheet " + out + " (" + std::to_string(entries.size()) + " models)");
    // The sheet is written even when some models failed, but the exit code then reports the
    // failure to the caller.
    return sheet.failures == 0 ? 0 : 1;
}

}  // namespace zul::contact_sheet
