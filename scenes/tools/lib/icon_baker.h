// The icon baker: renders the interface's icons from 3D models into square PNG pictures with a
// transparent background, plus the tank icon and the application icon, with the game's own
// renderer, toon look and tank model. One "baked <path> (w, h)" line per picture.
//   bake_icons [--only=NAME]   NAME: an icon name, "tank" or "app"; the last --only= counts
#pragma once
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/image.h"
#include "engine/render/aabb.h"
#include "engine/render/color.h"
#include "scripts/icon_list.h"

namespace zul {

class Node;
class ToolRuntime;

namespace icon_baker {

constexpr const char* OUT = "assets/ui/icons/";   // output folder (resources)
constexpr const char* M = "assets/models/";       // model folder (resources)
constexpr const char* APP_ICON = "assets/ui/app_icon.png";
// The phone app's install icons: the app icon scaled to 192 pixels, and a maskable one whose
// backdrop runs to every edge while the tank and badge stay in the central circle (80 % of the
// width across) that every launcher's mask keeps.
constexpr const char* APP_ICON_192 = "assets/ui/app_icon_192.png";
constexpr const char* APP_ICON_MASKABLE = "assets/ui/app_icon_maskable.png";
constexpr const char* BADGE = "addons/vemo_core/brand/korveth_512.png";
constexpr int ICON_PX = 256;
constexpr int APP_PX = 512;
constexpr int APP_SMALL_PX = 192;
constexpr float MASKABLE_SAFE = 0.8f;  // diameter of the launcher's safe circle, per width

// The pictures a run makes, by name: the baked rows of the icon list (scripts/icon_list.h) in its
// order, then "app", which writes the app icon and its 192-pixel copy, then "app_maskable". A non-empty `only` keeps just
// that one; a name that is none of them keeps nothing.
std::vector<std::string> plan(const std::string& only);

// The albedo a tinted surface gets: the tint scaled by 0.6 + 0.4 x the brightness (largest of
// red, green and blue) of the surface's own albedo, fully opaque.
Color tinted_albedo(const Color& tint, const Color& own);
// Gives every standard-material surface under `model` its own tinted copy of its material.
void tint_model(Node* model, const Color& tint);
// Where the camera (30 degree field of view, looking along -z) stands to frame a box: in front of
// its centre at the distance that fits its bounding sphere, a little closer (x 0.92).
glm::vec3 framing_camera_position(const Aabb& box);
// A square picture of n pixels with a radial gradient from `inner` at `from` to `outer` at `to`
// and beyond (points in picture fractions, 0 to 1 across).
Image radial_gradient(int n, const Color& inner, const Color& outer, glm::vec2 from, glm::vec2 to);

// The app icon's warm backdrop, n pixels square (also under the maskable icon's edges).
Image app_backdrop(int n);
// An icon's subject framed in an n-pixel square: the smallest box round its visible pixels,
// scaled (area averaging) so its longer side spans n - 2 x margin, centred. Colours stay
// multiplied by coverage, as drawn.
Image fit_subject(const Image& drawn, int n, int margin);
// The framed subject over a light rim of rim_px round its silhouette and a thin dark edge of
// edge_px outside that (colours multiplied by coverage in and out), so it reads on any fill.
Image add_rim(const Image& subject, const Color& rim, int rim_px, int edge_px);
// The empty-slot look of a framed subject: the same rim and edge as a ring round the silhouette
// with only a see-through dark fill inside it.
Image outline_of(const Image& subject, const Color& rim, int rim_px, int edge_px);

// The picture scaled to w x h by area averaging: each new pixel is the mean of the old pixels
// it covers, weighted by the part of each it covers (integer arithmetic, so the same everywhere).
Image resize_area(const Image& img, int w, int h);

// The whole run on an open runtime; returns the exit code: 0, 1 when a picture failed, 2 when
// --only= names no picture (nothing is baked).
int run(ToolRuntime& rt, const std::vector<std::string>& args);

}  // namespace icon_baker
}  // namespace zul
