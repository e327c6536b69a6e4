// The committed generated resources, read the way the game reads them: every tank, prop and
// icon model through the engine's model importer (part and material names, the drive clip,
// orientation and footing), every sound through the Ogg decoder and every interface symbol
// and the studio badge through the image loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/sound_clip.h"
#include "engine/core/image.h"
#include "engine/core/res.h"
#include "engine/render/model.h"
#include "scripts/icon_list.h"

using namespace zul;

namespace {

// Loads the committed models, sounds and pictures through the engine's own loaders and checks the
// properties that the game's code counts on. Most tests walk a list of paths and name the current
// file in their failure messages. Model nodes refer to their children by index, so the helpers
// walk down from the roots and multiply the local transforms, which lets boxes from different
// depths be compared in one frame. A file that cannot be loaded ends its test at once, while most
// measured values are only reported and let the test go on.
const char* const TANK_FILES[] = {"q_tanks/Tank.fbx", "q_tanks/Tank2.fbx", "q_tanks/Tank3.fbx", "q_tanks/Tank4.fbx"};
// Material names every tank must carry. They are compared exactly, so a renamed material in a
// model file fails here.
const char* const RECOLOURED[] = {"Main", "Main_Light", "Main_Dark", "Main_Details", "Wheels"};

// Every biome and roadside prop by its model path (".gltf" under q_props/, else ".fbx").
const char* const PROPS[] = {
    "q_nature/CommonTree_1", "q_nature/CommonTree_2", "q_nature/CommonTree_3", "q_nature/Bush_1",
    "q_nature/Bush_2", "q_nature/BushBerries_1", "q_nature/Rock_Moss_1", "q_nature/Rock_Moss_2",
    "q_nature/Flowers", "q_nature/Grass", "q_nature/TreeStump", "q_nature/WoodLog", "q_nature/Cactus_1",
    "q_nature/Cactus_2", "q_nature/Cactus_3", "q_nature/CactusFlowers_2", "q_nature/Rock_1", "q_nature/Rock_2",
    "q_nature/Rock_3", "q_nature/PalmTree_1", "q_nature/PalmTree_2", "q_nature/Willow_Dead_1", "q_nature/Rock_6",
    "q_nature/Rock_7", "q_nature/PineTree_1", "q_nature/PineTree_2", "q_nature/PineTree_3",
    "q_nature/PineTree_Autumn_1", "q_nature/Rock_Moss_3", "q_nature/TreeStump_Moss", "q_nature/WoodLog_Moss",
    "q_nature/Grass_2", "q_nature/CommonTree_Dead_1", "q_nature/Rock_4", "q_nature/Rock_5", "q_nature/Cactus_4",
    "q_nature/CommonTree_Autumn_1", "q_nature/CommonTree_Autumn_2", "q_nature/BirchTree_Dead_1",
    "q_nature/PineTree_Snow_1", "q_nature/PineTree_Snow_2", "q_nature/PineTree_Snow_3", "q_nature/Rock_Snow_1",
    "q_nature/Rock_Snow_2", "q_nature/Rock_Snow_3", "q_nature/Bush_Snow_1", "q_nature/CommonTree_Dead_Snow_1",
    "q_nature/TreeStump_Snow", "q_nature/Willow_Dead_2", "q_nature/CommonTree_Dead_2",
    "q_nature/CommonTree_Dead_3", "q_props/Crate", "q_props/CardboardBoxes_1", "q_props/SackTrench_Small",
    "q_props/SackTrench", "q_props/GasTank", "q_props/ExplodingBarrel", "q_props/TrafficCone",
    "q_props/Barrier_Single", "q_props/Container_Small", "q_props/Debris_Tires", "q_props/Debris_Pile",
    "q_props/Debris_BrokenCar", "q_props/WaterTank_Floor", "q_props/Pipes", "q_props/Structure_1",
};

const char* const SOUNDS[] = {"boom", "cannon", "coin", "crit", "drive", "equip", "forge",
                              "hit", "levelup", "lose", "miss", "rare", "sell", "win"};

std::string model_file(const std::string& path) {
    // A search that may only match at position 0 is a test for the beginning of the path. So
    // "q_props/Crate" becomes "assets/models/q_props/Crate.gltf", and "q_nature/Grass" gets
    // ".fbx".
    const bool gltf = path.rfind("q_props/", 0) == 0;
    return "assets/models/" + path + (gltf ? ".gltf" : ".fbx");
}

// Read from right to left: a point is scaled, then turned, then moved. In another order the node's
// position would itself be scaled or turned.
glm::mat4 local_matrix(const ModelNode& n) {
    return glm::translate(glm::mat4(1.0f), n.position) * glm::mat4_cast(n.rotation) *
           glm::scale(glm::mat4(1.0f), n.scale);
}

// Union of the mesh boxes of a node's subtree, in the frame that `frame` maps into.
void subtree_box(const ModelTemplate& m, int index, const glm::mat4& frame, Aabb& box) {
    const ModelNode& n = m.nodes[size_t(index)];
    const glm::mat4 here = frame * local_matrix(n);
    // A node without a mesh adds no box, but its transform still counts for the children below it.
    if (n.mesh) box = box.merged(n.mesh->aabb().transformed(here));
    for (int c : n.children) subtree_box(m, c, here, box);
}

// A model without any mesh gives back the box as it started, so callers check for an empty box
// before they trust its size.
Aabb model_box(const ModelTemplate& m) {
    Aabb box;
    for (int r : m.roots) subtree_box(m, r, glm::mat4(1.0f), box);
    return box;
}

// Returns the first node of that name, or -1. Callers must rule out -1 before indexing, since the
// cast to size_t would turn it into a huge number.
int find_node(const ModelTemplate& m, const std::string& name) {
    for (size_t i = 0; i < m.nodes.size(); ++i)
        if (m.nodes[i].name == name) return int(i);
    return -1;
}

// The model-root frame transform of a node (product of the local transforms down to it).
bool node_frame(const ModelTemplate& m, int target, int index, const glm::mat4& frame, glm::mat4& out) {
    // Goes depth first and writes the result only when the target is found, so after a false
    // return the caller's matrix is unchanged.
    const glm::mat4 here = frame * local_matrix(m.nodes[size_t(index)]);
    if (index == target) {
        out = here;
        return true;
    }
    for (int c : m.nodes[size_t(index)].children)
        if (node_frame(m, target, c, here, out)) return true;
    return false;
}

// Box of a part and everything under it, in the model-root frame.
Aabb part_box(const ModelTemplate& m, int index) {
    glm::mat4 frame(1.0f);
    for (int r : m.roots)
        if (node_frame(m, index, r, glm::mat4(1.0f), frame)) break;
    Aabb box;
    // The frame found above already includes the part's own transform, and subtree_box applies
    // that transform again, so it is divided out first. For a part at x = 2 under a root at x = 1,
    // the frame is at 3, the parent at 1, and the walk arrives at 3 again. This needs a scale
    // without zeros, or there is no inverse.
    const glm::mat4 parent = frame * glm::inverse(local_matrix(m.nodes[size_t(index)]));
    subtree_box(m, index, parent, box);
    return box;
}

class AssetFiles : public ::testing::Test {
protected:
    // The cache is emptied before each test, so no test gets a model that an earlier one had
    // loaded.
    void SetUp() override { clear_model_cache(); }
};

}  // namespace

TEST_F(AssetFiles, TanksHaveTheNamedPartsMaterialsAndDriveClip) {
    for (const char* file : TANK_FILES) {
        SCOPED_TRACE(file);
        std::string err;
        ModelPtr m = load_model(res_path(std::string("assets/models/") + file), &err);
        ASSERT_NE(m, nullptr) << err;

        const int gun = find_node(*m, "Tank_Gun");
        const int turret = find_node(*m, "Tank_Turret");
        ASSERT_GE(gun, 0);
        ASSERT_GE(turret, 0);
        EXPECT_TRUE(m->nodes[size_t(gun)].mesh) << "the gun is a mesh, so the muzzle sits at its tip";
        EXPECT_NE(std::find(m->roots.begin(), m->roots.end(), turret), m->roots.end())
            << "the turret hangs directly under the model root";

        std::set<std::string> mats;
        for (const MaterialPtr& mat : m->materials)
            if (mat) mats.insert(mat->name);
        for (const char* name : RECOLOURED) EXPECT_EQ(mats.count(name), 1u) << name;

        const AnimationClip* drive = nullptr;
        // The length is checked first, because for a name shorter than 7 characters the unsigned
        // subtraction would wrap round. If several clips match, the last one is taken.
        for (const auto& clip : m->clips)
            if (clip->name.size() >= 7 && clip->name.compare(clip->name.size() - 7, 7, "Forward") == 0)
                drive = clip.get();
        ASSERT_NE(drive, nullptr) << "a clip whose name ends in Forward";
        EXPECT_GT(drive->length, 0.1);
        ASSERT_FALSE(drive->tracks.empty());
        for (const AnimationTrack& t : drive->tracks) {
            // Tracks find their parts by name, so a name without a node would leave that track
            // with nothing to move.
            EXPECT_GE(find_node(*m, t.node), 0) << "clip track for an unknown part " << t.node;
            EXPECT_NE(t.node, "Tank_Turret") << "the drive clip must leave the turret to the game";
            EXPECT_NE(t.node, "Tank_Gun");
            // A wheel rolls about its axle (the across axis, z) and stays where it is.
            ASSERT_GE(t.rotation.size(), 3u) << t.node;
            // Takes a key about a quarter of the way through, for example key 2 of 9. The vector
            // part of a rotation points along its axis, but it is zero when there is no turn, so a
            // key at rest would have no axis to normalise.
            const glm::quat q = t.rotation[t.rotation.size() / 4].value;
            const glm::vec3 axis = glm::normalize(glm::vec3(q.x, q.y, q.z));
            // The sign is dropped, since rolling the other way is just as good. A value of 0.99
            // lets the axis lean about 8 degrees from z.
            EXPECT_GT(std::fabs(axis.z), 0.99f) << t.node << " turns about the axle";
            // A track without position keys passes: the loop does not run, and front() is not
            // called on an empty list.
            for (const VecKey& k : t.position)
                EXPECT_LT(glm::length(k.value - t.position.front().value), 1e-3f) << t.node << " does not drift";
        }

        // Proportions and orientation: long along x, y up, gun pointing to -x.
        const Aabb box = model_box(*m);
        EXPECT_GT(box.size.x, 2.0f);
        EXPECT_LT(box.size.x, 3.4f);
        EXPECT_LT(box.size.y, box.size.x);
        EXPECT_LT(box.size.z, box.size.x);
        EXPECT_NEAR(box.position.y, 0.0f, 0.15f);
        const Aabb gun_box = part_box(*m, gun);
        // The whole model's box includes the gun, so the muzzle can at best be level with its
        // front. Up to 5 percent of the length is allowed, which is 0.15 for a tank 3 long.
        EXPECT_LT(gun_box.position.x, box.position.x + 0.05f * box.size.x) << "the muzzle is the front, at -x, ahead of the hull so shells do not start inside it";
        EXPECT_GT(gun_box.center().y, box.position.y + 0.5f * box.size.y) << "the gun sits high, not sideways";
    }
}

TEST_F(AssetFiles, GunPlacementCoversBothRecoilCases) {
    // One tank's gun sits directly under the model root (it recoils), another's under the turret.
    int root_guns = 0;
    int turret_guns = 0;
    for (const char* file : TANK_FILES) {
        ModelPtr m = load_model(res_path(std::string("assets/models/") + file));
        ASSERT_NE(m, nullptr) << file;
        const int gun = find_node(*m, "Tank_Gun");
        const int turret = find_node(*m, "Tank_Turret");
        ASSERT_GE(gun, 0);
        ASSERT_GE(turret, 0);
        const auto& kids = m->nodes[size_t(turret)].children;
        // Only a direct place counts, either among the roots or among the turret's own children. A
        // gun hung deeper under some other part would add to neither number.
        if (std::find(m->roots.begin(), m->roots.end(), gun) != m->roots.end()) ++root_guns;
        if (std::find(kids.begin(), kids.end(), gun) != kids.end()) ++turret_guns;
    }
    EXPECT_GE(root_guns, 1);
    EXPECT_GE(turret_guns, 1);
}

TEST_F(AssetFiles, PlayerTankRecoilsAndItsPartsHaveUprightFrames) {
    // The player's tank (variant 1) must recoil; every part of every tank has no rotation of its
    // own at rest, so "up" in a part's frame is the model's up (the turret throw relies on it).
    ModelPtr player = load_model(res_path("assets/models/q_tanks/Tank2.fbx"));
    ASSERT_NE(player, nullptr);
    const int gun = find_node(*player, "Tank_Gun");
    ASSERT_GE(gun, 0);
    EXPECT_NE(std::find(player->roots.begin(), player->roots.end(), gun), player->roots.end());
    for (const char* file : TANK_FILES) {
        ModelPtr m = load_model(res_path(std::string("assets/models/") + file));
        ASSERT_NE(m, nullptr);
        for (const ModelNode& n : m->nodes) {
            // w is the cosine of half the angle, so a value near 1 means no turn, and the
            // tolerance allows about 1.6 degrees. The sign is dropped because a quaternion and its
            // negative are the same rotation.
            EXPECT_NEAR(std::fabs(n.rotation.w), 1.0f, 1e-4f) << file << " " << n.name;
            // A height scale of 1 also keeps lengths the same, so a distance upwards in a part's
            // frame is the same distance in the model.
            EXPECT_NEAR(n.scale.y, 1.0f, 1e-4f) << file << " " << n.name;
        }
    }
}

TEST_F(AssetFiles, EveryPropLoadsAndStandsOnItsOrigin) {
    for (const char* prop : PROPS) {
        const std::string file = model_file(prop);
        SCOPED_TRACE(file);
        std::string err;
        ModelPtr m = load_model(res_path(file), &err);
        ASSERT_NE(m, nullptr) << err;
        const Aabb box = model_box(*m);
        ASSERT_FALSE(box.empty);
        EXPECT_GT(box.size.y, 0.1f);
        // A base at 0.1 would leave the prop floating by that much times its scale, because the
        // scatter puts the near props at a height of exactly 0.
        EXPECT_NEAR(box.position.y, 0.0f, 0.02f) << "props are placed by their origin: the base must be at 0";
        size_t tris = 0;
        for (const ModelNode& n : m->nodes)
            if (n.mesh) {
                // Counted for each node, so a mesh used by two nodes counts twice, as it is also
                // drawn twice.
                tris += n.mesh->triangle_count();
                for (size_t s = 0; s < n.mesh->surface_count(); ++s)
                    EXPECT_NE(n.mesh->surface_material(s), nullptr) << "every surface carries its own colour";
            }
        // With 67 props in the arena, this limit keeps the scenery below 53,600 triangles.
        EXPECT_LT(tris, 800u);
    }
}

TEST_F(AssetFiles, EveryIconModelLoads) {
    for (const IconDef& icon : icon_list()) {
        if (icon.kind != IconKind::MODEL) continue;
        SCOPED_TRACE(icon.model);
        std::string err;
        ModelPtr m = load_model(res_path(std::string("assets/models/") + icon.model), &err);
        ASSERT_NE(m, nullptr) << err;
        const Aabb box = model_box(*m);
        ASSERT_FALSE(box.empty);
        // The longest side is used instead of the height, since an item may lie flat and still be
        // large enough to show.
        EXPECT_GT(box.longest_side(), 0.2f);
    }
}

TEST_F(AssetFiles, EverySoundDecodesShortAndUnclipped) {
    for (const char* name : SOUNDS) {
        SCOPED_TRACE(name);
        auto clip = load_ogg_file(res_path(std::string("assets/sfx/") + name + ".ogg"));
        ASSERT_NE(clip, nullptr);
        EXPECT_GT(clip->rate, 0);
        EXPECT_GE(clip->seconds(), 0.1);
        EXPECT_LE(clip->seconds(), 3.0);
        float peak = 0.0f;
        // The absolute value is needed because a wave swings both ways, and the loudest sample may
        // be a negative one.
        for (float s : clip->samples) peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.25f) << "audible";
        EXPECT_LT(peak, 0.99f) << "not clipped";
    }
}

TEST_F(AssetFiles, EverySymbolIsAWhiteShapeOnClearGround) {
    for (const IconDef& icon : icon_list()) {
        if (icon.kind != IconKind::SYMBOL) continue;
        SCOPED_TRACE(icon.name);
        Image img = load_image(res_path(icon_file(icon)));
        ASSERT_FALSE(img.empty());
        EXPECT_EQ(img.width, 128);
        EXPECT_EQ(img.height, 128);
        int clear = 0, white = 0, edge = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const Image::Rgba p = img.at(x, y);
                // The three counts take separate kinds of pixel: fully clear, solid and nearly
                // white, and half clear and dark. Pixels that fit none, such as a grey blend
                // between shape and edge, are left uncounted.
                if (p.a == 0) ++clear;
                // The smallest of the three colours must be above 240, so a bright but tinted
                // pixel does not pass as white. The dark test below uses the largest one for the
                // same reason.
                if (p.a == 255 && std::min({p.r, p.g, p.b}) > 240) ++white;
                if (p.a > 0 && p.a < 255 && std::max({p.r, p.g, p.b}) < 80) ++edge;
            }
        // A fifth of the picture is 3276 of its 16384 pixels. This catches a symbol saved on a
        // solid ground, which would show as a filled square.
        EXPECT_GT(clear, 128 * 128 / 5) << "transparent around the shape";
        EXPECT_GT(white, 300) << "a white shape";
        EXPECT_GT(edge, 0) << "a soft dark edge";
        EXPECT_EQ(img.at(0, 0).a, 0) << "corners stay clear";
    }
}

TEST_F(AssetFiles, StudioBadgeIsASquare512Picture) {
    Image img = load_image(res_path("addons/vemo_core/brand/korveth_512.png"));
    ASSERT_FALSE(img.empty());
    EXPECT_EQ(img.width, 512);
    EXPECT_EQ(img.height, 512);
    // The centre must be solid and the corner clear. In a circle that fills the square the radius
    // is 256, while the corner lies about 362 from the centre, well outside it.
    EXPECT_EQ(img.at(256, 256).a, 255);
    EXPECT_EQ(img.at(0, 0).a, 0) << "round badge: the corners are clear";
}
