// The model contact sheet: a grid of model files (and game tanks), four to a row, each scaled
// to a common size and labelled with its file name and its measured size, seen by one
// orthogonal camera and written once as a PNG. Used to compare the sizes and looks of models.
//   contact [--out=FILE.png] [--models=a.gltf,b.fbx,tank:name,...]
#pragma once
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/aabb.h"

namespace zul {

class Node;
class Node3D;
class Camera3D;
class ToolRuntime;

namespace contact_sheet {

constexpr int COLUMNS = 4;
constexpr float CELL = 3.2f;         // distance between cell centres
constexpr float FIT = 2.4f;          // the longest side of every model after scaling
constexpr int WINDOW_W = 1200;
constexpr int WINDOW_H = 900;
constexpr const char* TANK_PREFIX = "tank:";

// One cell as laid out: the entry, the model's unscaled box at the origin, its scale and place.
struct Cell {
    std::string entry;
    std::string label;
    Aabb box;
    float scale = 1.0f;
    glm::vec3 position{0.0f};
    Node3D* model = nullptr;  // null when the file could not be read
};

struct Sheet {
    std::vector<Cell> cells;
    Camera3D* camera = nullptr;
    int failures = 0;  // entries whose model could not be read (their cell stays empty)
};

// The comma-separated list of --models=, empty parts dropped.
std::vector<std::string> split_entries(const std::string& list);
// Number of rows for n entries (four to a row, rounded up).
int rows_for(int n);
// The orthogonal camera's view height and its position for n entries.
float view_height(int n);
glm::vec3 camera_position(int n);
// The centre of cell i.
glm::vec3 cell_center(int i);
// The label: the entry's file name (after its last slash), a line break and the unscaled size.
std::string label_for(const std::string& entry, const glm::vec3& size);
// The scale that brings the box's longest side to FIT (boxes under 0.01 count as 0.01).
float fit_scale(const Aabb& box);

// Builds the whole sheet (environment, light, models, labels, camera) under `root`.
Sheet build(Node* root, const std::vector<std::string>& entries);

// The whole run on an open 1200 x 900 runtime; returns the exit code (0, or 1 when the picture
// could not be written).
int run(ToolRuntime& rt, const std::vector<std::string>& args);

}  // namespace contact_sheet
}  // namespace zul
