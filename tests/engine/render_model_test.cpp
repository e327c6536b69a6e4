// Model import: a tiny glTF written by the test keeps its part names, material names and
// colours, is imported once per path, instances into a node subtree, and plays its clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/res.h"
#include "engine/render/camera.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/model.h"
#include "render_test_util.h"

using namespace zul;
using namespace zul::test;

namespace {

std::string base64(const std::vector<uint8_t>& data) {
    static const char* T = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += T[(v >> 18) & 63];
        out += T[(v >> 12) & 63];
        out += T[(v >> 6) & 63];
        out += T[v & 63];
    }
    if (i + 1 == data.size()) {
        uint32_t v = data[i] << 16;
        out += T[(v >> 18) & 63];
        out += T[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == data.size()) {
        uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
        out += T[(v >> 18) & 63];
        out += T[(v >> 12) & 63];
        out += T[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

template <class T>
void put(std::vector<uint8_t>& buf, const T& v) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
    buf.insert(buf.end(), p, p + sizeof(T));
}

// Writes a glTF with two box parts: "Hull" (material "Main", red) at the origin with a child
// "Tank_Gun" (material "Wheels", blue) at x = 1, and a clip "Drive_Forward" that moves the gun
// from x = 1 to x = 3 in 2 seconds. Returns the file path.
std::string write_test_gltf(const std::string& dir) {
    std::vector<uint8_t> buf;
    // A unit box: 24 vertices (position + normal), 36 indices.
    const float P[6][4][3] = {
        {{-.5f, -.5f, .5f}, {.5f, -.5f, .5f}, {.5f, .5f, .5f}, {-.5f, .5f, .5f}},
        {{.5f, -.5f, -.5f}, {-.5f, -.5f, -.5f}, {-.5f, .5f, -.5f}, {.5f, .5f, -.5f}},
        {{.5f, -.5f, .5f}, {.5f, -.5f, -.5f}, {.5f, .5f, -.5f}, {.5f, .5f, .5f}},
        {{-.5f, -.5f, -.5f}, {-.5f, -.5f, .5f}, {-.5f, .5f, .5f}, {-.5f, .5f, -.5f}},
        {{-.5f, .5f, .5f}, {.5f, .5f, .5f}, {.5f, .5f, -.5f}, {-.5f, .5f, -.5f}},
        {{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, -.5f, .5f}, {-.5f, -.5f, .5f}}};
    const float N[6][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int f = 0; f < 6; ++f)
        for (int v = 0; v < 4; ++v)
            for (int k = 0; k < 3; ++k) put(buf, P[f][v][k]);
    size_t normals_at = buf.size();
    for (int f = 0; f < 6; ++f)
        for (int v = 0; v < 4; ++v)
            for (int k = 0; k < 3; ++k) put(buf, N[f][k]);
    size_t indices_at = buf.size();
    for (int f = 0; f < 6; ++f) {
        uint16_t b = static_cast<uint16_t>(f * 4);
        for (uint16_t i : {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)}) put(buf, i);
    }
    size_t times_at = buf.size();
    put(buf, 0.0f);
    put(buf, 2.0f);
    size_t moves_at = buf.size();
    for (float v : {1.0f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f}) put(buf, v);
    char json[4096];
    std::snprintf(json, sizeof(json), R"({
 "asset": {"version": "2.0"},
 "scene": 0,
 "scenes": [{"nodes": [0]}],
 "nodes": [
  {"name": "Hull", "mesh": 0, "children": [1]},
  {"name": "Tank_Gun", "mesh": 1, "translation": [1, 0, 0], "scale": [0.5, 0.5, 0.5]}
 ],
 "meshes": [
  {"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}, "indices": 2, "material": 0}]},
  {"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}, "indices": 2, "material": 1}]}
 ],
 "materials": [
  {"name": "Main", "pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 1], "metallicFactor": 0.25, "roughnessFactor": 0.5}},
  {"name": "Wheels", "pbrMetallicRoughness": {"baseColorFactor": [0, 0, 1, 1], "metallicFactor": 0, "roughnessFactor": 1}}
 ],
 "animations": [{"name": "Drive_Forward",
   "samplers": [{"input": 3, "output": 4, "interpolation": "LINEAR"}],
   "channels": [{"sampler": 0, "target": {"node": 1, "path": "translation"}}]}],
 "accessors": [
  {"bufferView": 0, "componentType": 5126, "count": 24, "type": "VEC3", "min": [-0.5, -0.5, -0.5], "max": [0.5, 0.5, 0.5]},
  {"bufferView": 1, "componentType": 5126, "count": 24, "type": "VEC3"},
  {"bufferView": 2, "componentType": 5123, "count": 36, "type": "SCALAR"},
  {"bufferView": 3, "componentType": 5126, "count": 2, "type": "SCALAR", "min": [0], "max": [2]},
  {"bufferView": 4, "componentType": 5126, "count": 2, "type": "VEC3"}
 ],
 "bufferViews": [
  {"buffer": 0, "byteOffset": 0, "byteLength": %zu},
  {"buffer": 0, "byteOffset": %zu, "byteLength": %zu},
  {"buffer": 0, "byteOffset": %zu, "byteLength": %zu},
  {"buffer": 0, "byteOffset": %zu, "byteLength": 8},
  {"buffer": 0, "byteOffset": %zu, "byteLength": 24}
 ],
 "buffers": [{"byteLength": %zu, "uri": "data:application/octet-stream;base64,%s"}]
})",
                  normals_at, normals_at, indices_at - normals_at, indices_at, times_at - indices_at, times_at, moves_at,
                  buf.size(), base64(buf).c_str());
    std::filesystem::create_directories(dir);
    std::string path = dir + "/TestTank.gltf";
    std::ofstream(path) << json;
    return path;
}

std::string temp_dir(const char* tag) {
    return (std::filesystem::temp_directory_path() / (std::string("zul_render_") + tag + "_" + std::to_string(::getpid())))
        .string();
}

}  // namespace

TEST(RenderModel, ImportKeepsNamesMaterialsAndClips) {
    clear_model_cache();
    std::string path = write_test_gltf(temp_dir("import"));
    std::string err;
    ModelPtr model = load_model(path, &err);
    ASSERT_TRUE(model) << err;
    EXPECT_EQ(load_model(path).get(), model.get());  // imported once, shared afterwards

    std::unique_ptr<Node3D> inst = instantiate_model(*model);
    EXPECT_EQ(inst->name, "TestTank");
    auto* hull = inst->find_as<MeshInstance3D>("Hull");
    auto* gun = inst->find_as<MeshInstance3D>("Tank_Gun");
    ASSERT_TRUE(hull && gun);
    EXPECT_EQ(hull->parent(), inst.get());  // a top-level part hangs directly under the root
    EXPECT_EQ(gun->parent(), hull);
    ASSERT_EQ(hull->surface_count(), 1u);
    EXPECT_EQ(hull->active_material(0)->name, "Main");
    EXPECT_FLOAT_EQ(hull->active_material(0)->albedo.r, 1.0f);
    EXPECT_FLOAT_EQ(hull->active_material(0)->metalness, 0.25f);
    EXPECT_FLOAT_EQ(hull->active_material(0)->roughness, 0.5f);
    EXPECT_EQ(gun->active_material(0)->name, "Wheels");
    EXPECT_FLOAT_EQ(gun->active_material(0)->albedo.b, 1.0f);
    EXPECT_NEAR(gun->position.x, 1.0f, 1e-5);
    EXPECT_NEAR(gun->scale.x, 0.5f, 1e-5);

    // Two instances share meshes and materials: the template is never copied per instance.
    std::unique_ptr<Node3D> inst2 = instantiate_model(*model);
    EXPECT_EQ(inst2->find_as<MeshInstance3D>("Hull")->mesh.get(), hull->mesh.get());

    // The box of the whole model in the root's frame: hull -0.5..0.5, gun 0.75..1.25 on x.
    Aabb box = subtree_aabb(inst.get(), inst.get());
    EXPECT_NEAR(box.position.x, -0.5f, 1e-4);
    EXPECT_NEAR(box.end().x, 1.25f, 1e-4);

    auto players = find_animation_players(inst.get());
    ASSERT_EQ(players.size(), 1u);
    AnimationPlayer* anim = players[0];
    EXPECT_EQ(anim->get_animation_list(), std::vector<std::string>{"Drive_Forward"});
    EXPECT_FALSE(anim->play("Nope"));
}

TEST(RenderModel, ClipPlaysLoopsPausesAndResumes) {
    clear_model_cache();
    ModelPtr model = load_model(write_test_gltf(temp_dir("clip")));
    ASSERT_TRUE(model);
    SceneTree tree;
    Node3D* inst = tree.root()->add_child(instantiate_model(*model));
    auto* gun = inst->find_as<Node3D>("Tank_Gun");
    AnimationPlayer* anim = find_animation_players(inst)[0];
    anim->set_loop("Drive_Forward", true);
    ASSERT_TRUE(anim->play("Drive_Forward", 2.0));  // twice the file's rate: x moves 2 units per s
    for (int i = 0; i < 5; ++i) tree.frame(0.1);
    EXPECT_NEAR(gun->position.x, 2.0f, 1e-3);  // 0.5 s * 2 = 1 s of clip: halfway from 1 to 3
    anim->pause();
    for (int i = 0; i < 5; ++i) tree.frame(0.1);
    EXPECT_NEAR(gun->position.x, 2.0f, 1e-3);  // stands where it was paused
    anim->play("Drive_Forward", 2.0);
    for (int i = 0; i < 7; ++i) tree.frame(0.1);  // 1.4 s more of clip: 2.4 s wraps to 0.4 s
    EXPECT_NEAR(anim->current_position(), 0.4, 1e-6);
    EXPECT_NEAR(gun->position.x, 1.4f, 1e-3);
    EXPECT_TRUE(anim->is_playing());
}

TEST(RenderModel, MissingFileGivesNothing) {
    std::string err;
    EXPECT_EQ(load_model("/nonexistent/zul/none.gltf", &err), nullptr);
    EXPECT_FALSE(err.empty());
}

TEST(RenderModel, ImportedModelDrawsWithItsMaterialColours) {
    ZUL_REQUIRE_GL(gl, 64, 64);
    clear_model_cache();
    ModelPtr model = load_model(write_test_gltf(temp_dir("draw")));
    ASSERT_TRUE(model);
    SceneTree tree;
    auto* env = tree.root()->make_child<WorldEnvironment>();
    env->environment->ambient_energy = 1.0f;
    env->environment->background_color = Color(0, 0, 0);
    auto* cam = tree.root()->make_child<Camera3D>();
    cam->projection = Projection::ORTHOGONAL;
    cam->size = 4.0f;
    cam->position = {0.5f, 0, 5};
    cam->current = true;
    tree.root()->add_child(instantiate_model(*model));
    Image img = draw_frame(gl, tree, 64, 64);
    ASSERT_FALSE(img.empty());
    // Ortho 4 units across 64 px: x = 0 (hull) at px 24, x = 1 (gun) at px 40.
    Image::Rgba hull = img.at(24, 32), gun = img.at(40, 32);
    EXPECT_GT(hull.r, 200);
    EXPECT_LT(hull.b, 40);
    EXPECT_GT(gun.b, 200);
    EXPECT_LT(gun.r, 40);
}

namespace {

MeshPtr quad_mesh(float x, MaterialPtr mat) {
    auto mesh = std::make_shared<Mesh>();
    std::vector<Vertex> v(4);
    v[0].pos = {x, 0, 0};
    v[1].pos = {x + 1, 0, 0};
    v[2].pos = {x + 1, 1, 0};
    v[3].pos = {x, 1, 0};
    mesh->add_surface(v, {0, 1, 2, 0, 2, 3}, std::move(mat));
    return mesh;
}

}  // namespace

TEST(RenderModel, NodesWithEqualMeshesShareOne) {
    MaterialPtr grey = make_standard_material(Color(0.5f, 0.5f, 0.5f));
    MaterialPtr red = make_standard_material(Color(1, 0, 0));
    ModelTemplate t;
    const MeshPtr wheel = quad_mesh(0, grey);
    t.nodes = {{"wheel1", {}, {}, {1, 1, 1}, wheel, {}},
               {"wheel2", {}, {}, {1, 1, 1}, quad_mesh(0, grey), {}},  // the same, another copy
               {"painted", {}, {}, {1, 1, 1}, quad_mesh(0, red), {}},  // other material
               {"moved", {}, {}, {1, 1, 1}, quad_mesh(0.5f, grey), {}},  // other vertices
               {"empty", {}, {}, {1, 1, 1}, nullptr, {}},
               {"wheel3", {}, {}, {1, 1, 1}, quad_mesh(0, grey), {}}};
    share_identical_meshes(t);
    EXPECT_EQ(t.nodes[1].mesh, wheel);
    EXPECT_EQ(t.nodes[5].mesh, wheel);
    EXPECT_NE(t.nodes[2].mesh, wheel);
    EXPECT_NE(t.nodes[3].mesh, wheel);
    EXPECT_NE(t.nodes[2].mesh, t.nodes[3].mesh);
    EXPECT_EQ(t.nodes[4].mesh, nullptr);
}

TEST(RenderModel, GameTankWheelsAreOneMesh) {
    // The tank files hold every road wheel as its own copy; loaded, the copies are one mesh, so
    // a tank's wheels are drawn as instances of one surface.
    const std::string res = res_root();
    set_res_root(ZUL_SOURCE_DIR);
    clear_model_cache();
    ModelPtr tank = load_model("assets/models/q_tanks/Tank2.fbx");
    ASSERT_TRUE(tank);
    size_t mesh_nodes = 0;
    std::vector<const Mesh*> distinct;
    for (const ModelNode& n : tank->nodes) {
        if (!n.mesh) continue;
        ++mesh_nodes;
        if (std::find(distinct.begin(), distinct.end(), n.mesh.get()) == distinct.end()) distinct.push_back(n.mesh.get());
    }
    EXPECT_LT(distinct.size(), mesh_nodes);
    clear_model_cache();
    set_res_root(res);
}
