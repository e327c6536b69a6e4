#include "engine/render/renderer.h"

#include "engine/render/gl_api.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <unordered_map>
#include <vector>

#include "engine/core/hash.h"
#include "engine/core/scene_tree.h"
#include "engine/os/display.h"
#include "engine/render/camera.h"
#include "engine/render/environment.h"
#include "engine/render/gl_device.h"
#include "engine/render/light.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/shaders.h"
#include "engine/render/sub_viewport.h"

namespace zul {

namespace {

Renderer* the_renderer = nullptr;
glm::ivec2 the_main_size{0, 0};

constexpr int MAX_OMNI = 8;

constexpr int MAX_SLOTS = 8;
constexpr int RECORD_TEX_WIDTH = 1024;

// The per-surface finish that travels with each instance, so that surfaces and objects that
// differ only in these share one draw.
struct SlotData {
    Color albedo;
    float roughness = 1.0f;
    float metalness = 0.0f;
    glm::vec3 emission{0.0f};
};

SlotData slot_of(const Material& m, const Color& albedo) {
    SlotData d;
    d.albedo = albedo;
    d.roughness = m.roughness;
    d.metalness = m.metalness;
    if (m.emission_enabled) d.emission = glm::vec3(m.emission.r, m.emission.g, m.emission.b) * m.emission_energy;
    return d;
}

// One surface to draw with one material.
struct DrawItem {
    Surface* surf = nullptr;
    const Material* mat = nullptr;
    glm::mat4 model{1.0f};
    int slot_count = 1;
    SlotData slots[MAX_SLOTS];
    bool toon = false;
    float toon_strength = 1.0f;
    bool cast_shadow = true;
    bool overlay = false;
    float depth = 0.0f;   // distance from the camera, for ordering blended surfaces
    uint64_t sig = 0;     // material state that must match to share an instanced draw
    // Where this item's material state and surface first appear in the frame's walk of the tree:
    // the draw order of opaque surfaces, so that it groups instanced draws yet never depends on
    // heap addresses (coplanar faces then resolve the same way on every run).
    size_t sig_rank = 0;
    size_t surf_rank = 0;
    bool large = false;  // spans much of the world: drawn after the other opaque surfaces
};

constexpr float LARGE_SURFACE = 30.0f;  // world units across

struct Omni {
    glm::vec3 pos;
    float range;
    glm::vec3 color;
};

struct WorldScene {
    Camera3D* camera = nullptr;
    const Environment* env = nullptr;
    DirectionalLight3D* sun = nullptr;
    std::vector<Omni> omnis;
    std::vector<DrawItem> items;
};

// What one world's passes share: the collected scene, the camera's matrices, the sun and its
// shadow map, the sorted draw lists and the statistics they add to.
struct WorldFrame {
    explicit WorldFrame(RenderStats& s) : stats(s) {}
    RenderStats& stats;
    int w = 0, h = 0;
    WorldScene scene;
    const Environment* env = nullptr;
    bool transparent = false;  // the target is cleared to transparent and shows no sky
    GLint target_fbo = 0;      // the target to draw into again after the shadow map
    glm::mat4 view{1.0f}, proj{1.0f}, vp{1.0f};
    glm::vec3 cam_pos{0.0f}, cam_fwd{0, 0, -1};
    glm::vec3 sun_dir{0, -1, 0};
    glm::vec3 sun_color{0.0f};
    float shadow_opacity = 1.0f;
    bool shadows = false;
    glm::mat4 light_vp{1.0f};
    float shadow_texel = 0.0f;
    std::vector<DrawItem*> opaque, overlays, blended;
};

// FNV-1a over the material fields that become uniforms (colour and finish are per instance).
uint64_t material_signature(const Material& m, bool toon, float toon_strength) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    };
    int flags = (m.shading == Shading::UNSHADED ? 1 : 0) | (toon ? 2 : 0) | (m.transparent ? 4 : 0) |
                (m.no_depth_test ? 8 : 0) | (m.billboard ? 16 : 0) | (m.cull_back ? 32 : 0) | (m.cast_shadow ? 64 : 0);
    mix(&flags, sizeof(flags));
    const Texture* tex = m.albedo_texture.get();
    mix(&tex, sizeof(tex));
    uint64_t ver = tex ? tex->version() : 0;
    mix(&ver, sizeof(ver));
    float f[] = {m.uv_scale.x, m.uv_scale.y, m.uv_offset.x, m.uv_offset.y, toon ? toon_strength : 0.0f, toon ? m.rim : 0.0f};
    mix(f, sizeof(f));
    mix(&m.render_priority, sizeof(m.render_priority));
    return h;
}

bool is_blended(const Material& m) { return m.transparent || m.no_depth_test; }

}  // namespace

glm::ivec2 main_view_size() { return the_main_size; }
Renderer* current_renderer() { return the_renderer; }

struct Renderer::Impl {
    unsigned mesh_prog = 0, depth_prog = 0, sky_prog = 0;  // mesh_prog: the one in use for this world
    unsigned mesh_progs[2] = {0, 0};                       // without and with point lights
    unsigned record_tex = 0;
    int record_rows = 0;
    unsigned sky_vao = 0;
    unsigned shadow_fbo = 0, shadow_tex = 0, dummy_shadow_tex = 0;
    int shadow_size = 0;
    int shadow_size_wanted = 2048;
    uint64_t context = 0;
    std::vector<float> records;  // RGBA texels of the instance records of one pass

    struct MeshUniforms {
        int view, proj, light_vp, billboard, uv_scale, uv_offset, unshaded, toon, toon_strength, rim, has_tex, tex,
            ambient, sun_dir, sun_color, shadow, shadow_opacity, shadow_texel, shadow_map,
            omni_count, omni_pos, omni_color, cam_pos, exposure, records, record_base, record_stride;
    } mu{}, mus[2]{};
    struct SkyUniforms {
        int inv_vp, top, horizon, ground_horizon, ground_bottom, sky_curve, ground_curve, exposure;
    } su{};
    int depth_light_vp = -1, depth_records = -1, depth_record_base = -1, depth_record_stride = -1;

    bool init(std::string* error);
    void release();
    void ensure_shadow(int size);
    void collect(Node* n, bool top, bool no_toon, const glm::mat4& parent_world, WorldScene& scene);
    // view: the pixel size the world's camera is told it is seen at (the frame's size, even
    // where the 3D scene is drawn at fewer pixels and scaled up).
    void render_world(Node* world_root, int w, int h, glm::ivec2 view, bool transparent_bg, RenderStats& stats);
    void shadow_pass(WorldFrame& f);
    void clear_background(const WorldFrame& f);
    void bind_lighting(const WorldFrame& f);
    void opaque_pass(WorldFrame& f);
    void sky_pass(WorldFrame& f);
    void blended_pass(WorldFrame& f);
    void hash_world(Node* world_root, int w, int h, ByteHasher& out);
    void upload_records();
    void use_records(int base_loc, int stride_loc, int base, int stride);
    void draw_batches(std::vector<DrawItem*>& list, bool blended, RenderStats& stats, bool overlay_pass);
};

bool Renderer::Impl::init(std::string* error) {
    context = gl_context_id();
    if (context == 0) {
        if (error) *error = "no GL context";
        return false;
    }
    std::string log;
    std::string fetch = shaders::RECORD_FETCH;
    mesh_progs[0] = gl_make_program(fetch + shaders::MESH_VS, shaders::MESH_FS, &log);
    mesh_progs[1] = gl_make_program(fetch + shaders::MESH_VS, std::string("#define OMNI_LIGHTS 1\n") + shaders::MESH_FS, &log);
    mesh_prog = mesh_progs[0];
    depth_prog = gl_make_program(fetch + shaders::DEPTH_VS, shaders::DEPTH_FS, &log);
    sky_prog = gl_make_program(shaders::SKY_VS, shaders::SKY_FS, &log);
    if (!mesh_progs[0] || !mesh_progs[1] || !depth_prog || !sky_prog) {
        if (error) *error = "shader build failed: " + log;
        return false;
    }
    for (int k = 0; k < 2; ++k) {
        unsigned prog = mesh_progs[k];
        auto u = [prog](const char* n) { return glGetUniformLocation(prog, n); };
        mus[k] = MeshUniforms{u("u_view"), u("u_proj"), u("u_light_vp"), u("u_billboard"), u("u_uv_scale"), u("u_uv_offset"),
                          u("u_unshaded"), u("u_toon"), u("u_toon_strength"), u("u_rim"), u("u_has_tex"), u("u_tex"),
                          u("u_ambient"), u("u_sun_dir"),
                          u("u_sun_color"), u("u_shadow"), u("u_shadow_opacity"), u("u_shadow_texel"), u("u_shadow_map"),
                          u("u_omni_count"), u("u_omni_pos"), u("u_omni_color"), u("u_cam_pos"), u("u_exposure"),
                          u("u_records"), u("u_record_base"), u("u_record_stride")};
    }
    mu = mus[0];
    auto s = [this](const char* n) { return glGetUniformLocation(sky_prog, n); };
    su = SkyUniforms{s("u_inv_vp"), s("u_top"), s("u_horizon"), s("u_ground_horizon"), s("u_ground_bottom"),
                     s("u_sky_curve"), s("u_ground_curve"), s("u_exposure")};
    depth_light_vp = glGetUniformLocation(depth_prog, "u_light_vp");
    depth_records = glGetUniformLocation(depth_prog, "u_records");
    depth_record_base = glGetUniformLocation(depth_prog, "u_record_base");
    depth_record_stride = glGetUniformLocation(depth_prog, "u_record_stride");
    glGenTextures(1, &record_tex);
    glBindTexture(GL_TEXTURE_2D, record_tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenVertexArrays(1, &sky_vao);
    // A 1x1 depth texture stands in for the shadow map when there is none, so that the shadow
    // sampler always has a depth texture with comparison bound (required by GLES).
    glGenTextures(1, &dummy_shadow_tex);
    glBindTexture(GL_TEXTURE_2D, dummy_shadow_tex);
    float one = 1.0f;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &one);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    return true;
}

void Renderer::Impl::release() {
    if (context == 0 || context != gl_context_id()) return;  // the context is gone with its objects
    for (unsigned p : mesh_progs)
        if (p) glDeleteProgram(p);
    if (depth_prog) glDeleteProgram(depth_prog);
    if (sky_prog) glDeleteProgram(sky_prog);
    if (record_tex) glDeleteTextures(1, &record_tex);
    if (sky_vao) glDeleteVertexArrays(1, &sky_vao);
    if (shadow_fbo) glDeleteFramebuffers(1, &shadow_fbo);
    if (shadow_tex) glDeleteTextures(1, &shadow_tex);
    if (dummy_shadow_tex) glDeleteTextures(1, &dummy_shadow_tex);
}

void Renderer::Impl::ensure_shadow(int size) {
    if (shadow_fbo && shadow_size == size) return;
    if (shadow_fbo) glDeleteFramebuffers(1, &shadow_fbo);
    if (shadow_tex) glDeleteTextures(1, &shadow_tex);
    shadow_size = size;
    glGenTextures(1, &shadow_tex);
    glBindTexture(GL_TEXTURE_2D, shadow_tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadow_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

const Material& default_material() {
    static const Material m;
    return m;
}

// A mesh instance becomes one item per surface, or a single item for the whole mesh (its
// merged surface) when every surface's material shares the same draw state.
void collect_mesh(MeshInstance3D* mi, const glm::mat4& world, bool toon_inst, WorldScene& scene) {
    size_t n = mi->mesh->surfaces.size();
    auto make = [&](const Material* m) {
        DrawItem it;
        it.mat = m;
        it.model = world;
        it.toon = m->is_standard() && (m->toon || toon_inst);
        it.toon_strength = m->toon ? m->toon_strength : mi->toon_strength;
        it.cast_shadow = mi->cast_shadow && m->cast_shadow && !is_blended(*m);
        return it;
    };
    std::vector<const Material*> mats(n);
    for (size_t i = 0; i < n; ++i) {
        MaterialPtr mp = mi->active_material(i);
        mats[i] = mp ? mp.get() : &default_material();
    }
    bool merge = n >= 2 && n <= static_cast<size_t>(MAX_SLOTS);
    uint64_t sig0 = 0;
    for (size_t i = 0; merge && i < n; ++i) {
        DrawItem probe = make(mats[i]);
        uint64_t sig = material_signature(*mats[i], probe.toon, probe.toon_strength);
        if (i == 0) sig0 = sig;
        if (is_blended(*mats[i]) || mats[i]->albedo_texture || sig != sig0) merge = false;
    }
    if (merge) {
        DrawItem it = make(mats[0]);
        it.surf = mi->mesh->merged();
        it.slot_count = static_cast<int>(n);
        for (size_t i = 0; i < n; ++i) it.slots[i] = slot_of(*mats[i], mats[i]->albedo);
        scene.items.push_back(it);
    } else {
        for (size_t i = 0; i < n; ++i) {
            DrawItem it = make(mats[i]);
            it.surf = &mi->mesh->surfaces[i];
            it.slots[0] = slot_of(*mats[i], mats[i]->albedo);
            scene.items.push_back(it);
        }
    }
    if (mi->material_overlay) {
        // The overlay covers the whole mesh with one material: always one merged draw.
        const Material* om = mi->material_overlay.get();
        DrawItem ov = make(om);
        ov.cast_shadow = false;
        ov.overlay = true;
        ov.surf = n >= 2 ? mi->mesh->merged() : &mi->mesh->surfaces[0];
        ov.slot_count = static_cast<int>(std::min(n, static_cast<size_t>(MAX_SLOTS)));
        if (n > static_cast<size_t>(MAX_SLOTS)) {
            ov.surf = nullptr;
        }
        for (int i = 0; i < ov.slot_count; ++i) ov.slots[i] = slot_of(*om, om->albedo);
        if (ov.surf) {
            scene.items.push_back(ov);
        } else {
            for (size_t i = 0; i < n; ++i) {
                DrawItem one = ov;
                one.surf = &mi->mesh->surfaces[i];
                one.slot_count = 1;
                scene.items.push_back(one);
            }
        }
    }
}

// Walks one world, gathering camera, environment, lights and surfaces; off-screen views below
// the top are other worlds and are skipped; invisible branches are skipped whole.
void Renderer::Impl::collect(Node* n, bool top, bool no_toon, const glm::mat4& parent_world, WorldScene& scene) {
    if (!top && dynamic_cast<SubViewport*>(n)) return;
    if (n->has_mark("no_toon")) no_toon = true;
    glm::mat4 world = parent_world;
    if (auto* n3 = dynamic_cast<Node3D*>(n)) {
        if (!n3->visible) return;
        world = parent_world * n3->transform();
        if (auto* mi = dynamic_cast<MeshInstance3D*>(n); mi && mi->mesh) {
            collect_mesh(mi, world, mi->toon_strength > 0.0f && !no_toon, scene);
        } else if (auto* mm = dynamic_cast<MultiMeshInstance3D*>(n); mm && mm->mesh) {
            for (size_t k = 0; k < mm->transforms.size(); ++k) {
                Color c = k < mm->colors.size() ? mm->colors[k] : Color();
                for (Surface& s : mm->mesh->surfaces) {
                    const Material* m = mm->material ? mm->material.get() : (s.material ? s.material.get() : &default_material());
                    DrawItem it;
                    it.surf = &s;
                    it.mat = m;
                    it.model = world * mm->transforms[k];
                    it.slots[0] = slot_of(*m, m->albedo * c);
                    it.toon = m->is_standard() && m->toon;
                    it.toon_strength = m->toon_strength;
                    it.cast_shadow = mm->cast_shadow && m->cast_shadow && !is_blended(*m);
                    scene.items.push_back(it);
                }
            }
        } else if (auto* cam = dynamic_cast<Camera3D*>(n)) {
            if (cam->current && (!scene.camera || !scene.camera->current)) scene.camera = cam;
            if (!scene.camera) scene.camera = cam;
        } else if (auto* sun = dynamic_cast<DirectionalLight3D*>(n)) {
            if (!scene.sun) scene.sun = sun;
        } else if (auto* omni = dynamic_cast<OmniLight3D*>(n)) {
            if (omni->energy > 0.0f && omni->range > 0.0f && scene.omnis.size() < MAX_OMNI)
                scene.omnis.push_back({glm::vec3(world[3]), omni->range,
                                       glm::vec3(omni->color.r, omni->color.g, omni->color.b) * omni->energy});
        }
    } else if (auto* we = dynamic_cast<WorldEnvironment*>(n)) {
        if (!scene.env && we->environment) scene.env = we->environment.get();
        world = glm::mat4(1.0f);
    } else {
        world = glm::mat4(1.0f);  // a plain node starts a new 3D branch, as global_transform() does
    }
    for (const auto& c : n->children()) collect(c.get(), false, no_toon, world, scene);
}

void Renderer::Impl::upload_records() {
    size_t texels = records.size() / 4;
    int rows = static_cast<int>((texels + RECORD_TEX_WIDTH - 1) / RECORD_TEX_WIDTH);
    if (rows < 1) rows = 1;
    records.resize(static_cast<size_t>(rows) * RECORD_TEX_WIDTH * 4, 0.0f);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, record_tex);
    if (rows > record_rows) {
        record_rows = std::max(rows, record_rows * 2);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, RECORD_TEX_WIDTH, record_rows, 0, GL_RGBA, GL_FLOAT, nullptr);
    }
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, RECORD_TEX_WIDTH, rows, GL_RGBA, GL_FLOAT, records.data());
    glActiveTexture(GL_TEXTURE0);
}

void Renderer::Impl::use_records(int base_loc, int stride_loc, int base, int stride) {
    glUniform1i(base_loc, base);
    glUniform1i(stride_loc, stride);
}

namespace {

// Appends an item's record: model matrix, then its slots (colour, finish, emission) unless
// only the model is wanted (shadow pass). Returns the record's first texel.
int push_record(std::vector<float>& out, const DrawItem& it, bool model_only) {
    int first = static_cast<int>(out.size() / 4);
    const float* m = glm::value_ptr(it.model);
    out.insert(out.end(), m, m + 16);
    if (model_only) return first;
    for (int i = 0; i < it.slot_count; ++i) {
        const SlotData& d = it.slots[i];
        out.insert(out.end(), {d.albedo.r, d.albedo.g, d.albedo.b, d.albedo.a, d.roughness, d.metalness, 0.0f, 0.0f,
                               d.emission.x, d.emission.y, d.emission.z, 0.0f});
    }
    return first;
}

// True when the box lies wholly outside one plane of the clip volume.
bool outside_clip(const Aabb& box, const glm::mat4& model, const glm::mat4& vp) {
    if (box.empty) return true;
    glm::mat4 m = vp * model;
    int out[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        glm::vec3 c = box.position + glm::vec3((i & 1) ? box.size.x : 0.0f, (i & 2) ? box.size.y : 0.0f, (i & 4) ? box.size.z : 0.0f);
        glm::vec4 p = m * glm::vec4(c, 1.0f);
        if (p.x < -p.w) ++out[0];
        if (p.x > p.w) ++out[1];
        if (p.y < -p.w) ++out[2];
        if (p.y > p.w) ++out[3];
        if (p.z < -p.w) ++out[4];
        if (p.z > p.w) ++out[5];
    }
    for (int k = 0; k < 6; ++k)
        if (out[k] == 8) return true;
    return false;
}

}  // namespace

// Draws a sorted list, merging runs of the same surface and material state into one instanced
// draw. The instance data of the whole list is uploaded once.
void Renderer::Impl::draw_batches(std::vector<DrawItem*>& list, bool blended, RenderStats& stats, bool overlay_pass) {
    if (list.empty()) return;
    records.clear();
    struct Batch {
        DrawItem* first;
        int base;
        int count;
    };
    std::vector<Batch> batches;
    for (DrawItem* it : list) {
        int at = push_record(records, *it, false);
        const DrawItem* f = batches.empty() ? nullptr : batches.back().first;
        if (f && f->surf == it->surf && f->sig == it->sig && f->slot_count == it->slot_count)
            ++batches.back().count;
        else
            batches.push_back({it, at, 1});
    }
    upload_records();
    for (const Batch& b : batches) {
        const DrawItem& it = *b.first;
        const Material& m = *it.mat;
        unsigned vao = gl_surface_vao(*it.surf);
        if (!vao || it.surf->indices.empty()) continue;
        glUniform1i(mu.billboard, m.billboard ? 1 : 0);
        glUniform2f(mu.uv_scale, m.uv_scale.x, m.uv_scale.y);
        glUniform2f(mu.uv_offset, m.uv_offset.x, m.uv_offset.y);
        glUniform1i(mu.unshaded, m.shading == Shading::UNSHADED ? 1 : 0);
        glUniform1i(mu.toon, it.toon ? 1 : 0);
        glUniform1f(mu.toon_strength, it.toon_strength);
        glUniform1f(mu.rim, m.rim);
        unsigned tex = m.albedo_texture ? gl_texture_id(*m.albedo_texture) : 0;
        glUniform1i(mu.has_tex, tex ? 1 : 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex);
        if (m.cull_back && !m.billboard)
            glEnable(GL_CULL_FACE);
        else
            glDisable(GL_CULL_FACE);
        if (blended || overlay_pass) {
            if (m.no_depth_test)
                glDisable(GL_DEPTH_TEST);
            else
                glEnable(GL_DEPTH_TEST);
        }
        use_records(mu.record_base, mu.record_stride, b.base, 4 + 3 * it.slot_count);
        glBindVertexArray(vao);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(it.surf->indices.size()), GL_UNSIGNED_INT, nullptr,
                                b.count);
        ++stats.draw_calls;
        ++gl_draw_call_counter();
        stats.instances += b.count;
        stats.triangles += static_cast<int64_t>(it.surf->indices.size() / 3) * b.count;
    }
    glBindVertexArray(0);
}

namespace {

// The camera's matrices and where it stands; an identity view without a camera.
void frame_camera(WorldFrame& f) {
    if (Camera3D* cam = f.scene.camera) {
        f.view = cam->view_matrix();
        f.proj = cam->projection_matrix(static_cast<float>(f.w) / static_cast<float>(std::max(f.h, 1)));
        glm::mat4 inv = glm::inverse(f.view);
        f.cam_pos = glm::vec3(inv[3]);
        f.cam_fwd = -glm::normalize(glm::vec3(inv[2]));
    }
    f.vp = f.proj * f.view;
}

// The sun's direction and colour, and whether it casts shadows this frame.
void frame_sun(WorldFrame& f) {
    const DirectionalLight3D* sun = f.scene.sun;
    f.shadows = f.scene.camera && sun && sun->shadow_enabled && sun->energy > 0.0f;
    if (!sun) return;
    f.sun_dir = sun->direction();
    f.sun_color = glm::vec3(sun->color.r, sun->color.g, sun->color.b) * sun->energy;
    f.shadow_opacity = sun->shadow_opacity;
}

// Sorts the surfaces the camera can see into the opaque, overlay and blended lists.
void sort_draw_lists(WorldFrame& f) {
    std::unordered_map<uint64_t, size_t> sig_ranks;
    std::unordered_map<const Surface*, size_t> surf_ranks;
    for (DrawItem& it : f.scene.items) {
        if (outside_clip(it.surf->aabb, it.model, f.vp)) continue;
        it.sig = material_signature(*it.mat, it.toon, it.toon_strength);
        it.sig_rank = sig_ranks.emplace(it.sig, sig_ranks.size()).first->second;
        it.surf_rank = surf_ranks.emplace(it.surf, surf_ranks.size()).first->second;
        if (it.overlay)
            f.overlays.push_back(&it);
        else if (is_blended(*it.mat))
            f.blended.push_back(&it);
        else
            f.opaque.push_back(&it);
        if (it.overlay || is_blended(*it.mat)) it.depth = glm::dot(glm::vec3(it.model[3]) - f.cam_pos, f.cam_fwd);
    }
    // Surfaces that span much of the world (ground, road) go after the others, so the pixels
    // that things stand on are mostly hidden by then and never shaded.
    for (DrawItem* it : f.opaque) it->large = it->surf->aabb.transformed(it->model).longest_side() > LARGE_SURFACE;
    auto by_rank = [](const DrawItem* a, const DrawItem* b) {
        if (a->large != b->large) return b->large;
        if (a->sig_rank != b->sig_rank) return a->sig_rank < b->sig_rank;
        return a->surf_rank < b->surf_rank;
    };
    std::stable_sort(f.opaque.begin(), f.opaque.end(), by_rank);
    std::stable_sort(f.overlays.begin(), f.overlays.end(), by_rank);
    // Blended: depth-tested ones first (far to near), then the no-depth ones, each by priority.
    std::stable_sort(f.blended.begin(), f.blended.end(), [](const DrawItem* a, const DrawItem* b) {
        if (a->mat->no_depth_test != b->mat->no_depth_test) return !a->mat->no_depth_test;
        if (a->mat->render_priority != b->mat->render_priority) return a->mat->render_priority < b->mat->render_priority;
        return a->depth > b->depth;
    });
}

}  // namespace

// One world into the bound target: its shadow map, the background, the opaque surfaces, the
// sky behind them, then overlays and blended surfaces.
void Renderer::Impl::render_world(Node* world_root, int w, int h, glm::ivec2 view, bool transparent_bg,
                                  RenderStats& stats) {
    ++stats.views;
    WorldFrame f(stats);
    f.w = w;
    f.h = h;
    collect(world_root, true, false, glm::mat4(1.0f), f.scene);
    // The camera learns the size of the view it is seen in, for whoever projects points with it.
    if (f.scene.camera) f.scene.camera->set_viewport_size(glm::vec2(view));
    static const Environment default_env;
    f.env = f.scene.env ? f.scene.env : &default_env;
    f.transparent = transparent_bg || f.env->background == Background::TRANSPARENT;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &f.target_fbo);
    frame_camera(f);
    frame_sun(f);

    if (f.scene.camera) sort_draw_lists(f);
    if (f.shadows) shadow_pass(f);
    clear_background(f);
    if (!f.scene.camera) return;
    bind_lighting(f);
    opaque_pass(f);
    if (!f.transparent && f.env->background == Background::SKY) sky_pass(f);
    blended_pass(f);
}

namespace {

// The side of the shadow map for a frame of w x h pixels: about one texel per pixel across the
// frame's longer side (a power of two), never more than the quality's largest map.
int shadow_size_for(int w, int h, int largest) {
    const int need = std::max(w, h);
    int size = 256;
    while (size < need && size < 8192) size *= 2;
    return std::clamp(std::min(size, largest), 256, 8192);
}

// Where the camera's view meets the shadow receivers, in light space (x, y): rays through a
// grid over the screen, each cut to the shadow distance and to the box around the visible
// opaque surfaces. Empty when no ray meets a receiver.
Aabb visible_receivers_in_light(const WorldFrame& f, const glm::mat4& lview, float dist) {
    Aabb receivers;
    for (const DrawItem* it : f.opaque) receivers = receivers.merged(it->surf->aabb.transformed(it->model));
    Aabb out;
    if (receivers.empty) return out;
    const glm::mat4 inv_vp = glm::inverse(f.vp);
    const glm::vec3 lo = receivers.position, hi = receivers.end();
    constexpr int GRID = 8;
    for (int gy = 0; gy <= GRID; ++gy) {
        for (int gx = 0; gx <= GRID; ++gx) {
            const glm::vec2 ndc(-1.0f + 2.0f * float(gx) / GRID, -1.0f + 2.0f * float(gy) / GRID);
            glm::vec4 a = inv_vp * glm::vec4(ndc, -1.0f, 1.0f);
            glm::vec4 b = inv_vp * glm::vec4(ndc, 1.0f, 1.0f);
            const glm::vec3 p0 = glm::vec3(a) / a.w, p1 = glm::vec3(b) / b.w;
            // The segment's span within the shadow distance (measured along the view).
            const float d0 = glm::dot(p0 - f.cam_pos, f.cam_fwd), d1 = glm::dot(p1 - f.cam_pos, f.cam_fwd);
            float t0 = 0.0f, t1 = 1.0f;
            if (d1 > dist && d1 > d0) t1 = std::clamp((dist - d0) / (d1 - d0), 0.0f, 1.0f);
            const glm::vec3 dir = p1 - p0;
            // Slab test against the receivers' box.
            bool hit = true;
            for (int k = 0; k < 3 && hit; ++k) {
                if (std::abs(dir[k]) < 1e-6f) {
                    if (p0[k] < lo[k] || p0[k] > hi[k]) hit = false;
                    continue;
                }
                float ta = (lo[k] - p0[k]) / dir[k], tb = (hi[k] - p0[k]) / dir[k];
                if (ta > tb) std::swap(ta, tb);
                t0 = std::max(t0, ta);
                t1 = std::min(t1, tb);
                if (t0 > t1) hit = false;
            }
            if (!hit) continue;
            out.expand(glm::vec3(lview * glm::vec4(p0 + dir * t0, 1.0f)));
            out.expand(glm::vec3(lview * glm::vec4(p0 + dir * t1, 1.0f)));
        }
    }
    return out;
}

}  // namespace

// Fits the light's box to the part of the shadow receivers the camera shows (within the sun's
// shadow distance) and draws the shadow casters' depth into a map sized to the frame, then
// binds the frame's target again. Depth only: casters whose material culls back faces draw
// only their faces turned away from the light (a closed mesh casts the same shadow, a ground
// facing the sun draws nothing, and lit faces never shadow themselves); two-sided ones draw both.
void Renderer::Impl::shadow_pass(WorldFrame& f) {
    ensure_shadow(shadow_size_for(f.w, f.h, shadow_size_wanted));
    const float dist = std::max(f.scene.sun->shadow_max_distance, 1.0f);
    const glm::vec3 up = std::abs(f.sun_dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::mat4 lview = glm::lookAt(glm::vec3(0.0f), f.sun_dir, up);
    // The old fit, a box around the view's first `dist` units, bounds the fitted one.
    const float radius = dist * 0.5f;
    const glm::vec3 centre = glm::vec3(lview * glm::vec4(f.cam_pos + f.cam_fwd * radius, 1.0f));
    glm::vec2 lo(centre.x - radius, centre.y - radius), hi(centre.x + radius, centre.y + radius);
    const Aabb seen = visible_receivers_in_light(f, lview, dist);
    if (!seen.empty) {
        lo = glm::max(lo, glm::vec2(seen.position));
        hi = glm::min(hi, glm::vec2(seen.end()));
    }
    // Whole steps of a quarter unit, so that the box (and with it the shadows' texels) does not
    // creep while the view stands nearly still; at least a unit across.
    constexpr float STEP = 0.25f;
    lo = glm::floor(lo / STEP) * STEP;
    hi = glm::max(glm::ceil(hi / STEP) * STEP, lo + glm::vec2(1.0f));
    const float texel_world = std::max(hi.x - lo.x, hi.y - lo.y) / static_cast<float>(shadow_size);
    const float depth_range = dist * 2.0f + 60.0f;
    glm::mat4 lproj = glm::ortho(lo.x, hi.x, lo.y, hi.y, -centre.z - depth_range, -centre.z + depth_range);
    f.light_vp = lproj * lview;
    f.shadow_texel = texel_world;
    f.stats.shadow_map = std::max(f.stats.shadow_map, shadow_size);
    std::vector<DrawItem*> casters;
    for (DrawItem& it : f.scene.items) {
        if (!it.cast_shadow || it.overlay || it.mat->billboard) continue;
        if (outside_clip(it.surf->aabb, it.model, f.light_vp)) continue;
        casters.push_back(&it);
    }
    auto two_sided = [](const DrawItem* it) { return !it->mat->cull_back; };
    std::sort(casters.begin(), casters.end(), [&](const DrawItem* a, const DrawItem* b) {
        if (two_sided(a) != two_sided(b)) return two_sided(b);
        return a->surf < b->surf;
    });
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glViewport(0, 0, shadow_size, shadow_size);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(depth_prog);
    glUniformMatrix4fv(depth_light_vp, 1, GL_FALSE, glm::value_ptr(f.light_vp));
    glUniform1i(depth_records, 2);
    records.clear();
    for (DrawItem* it : casters) push_record(records, *it, true);
    upload_records();
    glVertexAttrib4f(3, 0.0f, 0.0f, 0.0f, 1.0f);
    glCullFace(GL_FRONT);
    // Casters of the same surface (and sidedness) are one instanced draw.
    for (size_t i = 0; i < casters.size();) {
        size_t j = i + 1;
        while (j < casters.size() && casters[j]->surf == casters[i]->surf && two_sided(casters[j]) == two_sided(casters[i]))
            ++j;
        unsigned vao = gl_surface_vao(*casters[i]->surf);
        if (vao && !casters[i]->surf->indices.empty()) {
            if (two_sided(casters[i]))
                glDisable(GL_CULL_FACE);
            else
                glEnable(GL_CULL_FACE);
            use_records(depth_record_base, depth_record_stride, static_cast<int>(i) * 4, 4);
            glBindVertexArray(vao);
            glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(casters[i]->surf->indices.size()),
                                    GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
            ++f.stats.draw_calls;
            ++f.stats.shadow_draw_calls;
            ++gl_draw_call_counter();
        }
        i = j;
    }
    glCullFace(GL_BACK);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(f.target_fbo));
}

// Clears the target to the environment's background: transparent, kept, or its colour (the
// sky is drawn later, behind the opaque surfaces).
void Renderer::Impl::clear_background(const WorldFrame& f) {
    glViewport(0, 0, f.w, f.h);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearDepthf(1.0f);
    if (f.transparent) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (f.env->background == Background::KEEP || (f.env->background == Background::SKY && f.scene.camera)) {
        // The sky pass fills every pixel the surfaces leave, so its colour needs no clear.
        glClear(GL_DEPTH_BUFFER_BIT);
    } else {
        const Color& bg = f.env->background_color;
        glClearColor(bg.r, bg.g, bg.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
}

// Picks the mesh program (with point lights or without) and sets the frame's camera, light,
// shadow and environment uniforms on it.
void Renderer::Impl::bind_lighting(const WorldFrame& f) {
    const std::vector<Omni>& omnis = f.scene.omnis;
    int with_omni = omnis.empty() ? 0 : 1;
    mesh_prog = mesh_progs[with_omni];
    mu = mus[with_omni];
    glUseProgram(mesh_prog);
    glUniformMatrix4fv(mu.view, 1, GL_FALSE, glm::value_ptr(f.view));
    glUniformMatrix4fv(mu.proj, 1, GL_FALSE, glm::value_ptr(f.proj));
    glUniformMatrix4fv(mu.light_vp, 1, GL_FALSE, glm::value_ptr(f.light_vp));
    glUniform3f(mu.cam_pos, f.cam_pos.x, f.cam_pos.y, f.cam_pos.z);
    const Environment& env = *f.env;
    glm::vec3 amb = glm::vec3(env.ambient_color.r, env.ambient_color.g, env.ambient_color.b) * env.ambient_energy;
    glUniform3f(mu.ambient, amb.x, amb.y, amb.z);
    glUniform1f(mu.exposure, env.exposure);
    glUniform3f(mu.sun_dir, f.sun_dir.x, f.sun_dir.y, f.sun_dir.z);
    glUniform3f(mu.sun_color, f.sun_color.x, f.sun_color.y, f.sun_color.z);
    glUniform1i(mu.shadow, f.shadows ? 1 : 0);
    glUniform1f(mu.shadow_opacity, f.shadow_opacity);
    glUniform1f(mu.shadow_texel, f.shadow_texel);
    glUniform1i(mu.tex, 0);
    glUniform1i(mu.shadow_map, 1);
    glUniform1i(mu.records, 2);
    glVertexAttrib4f(3, 0.0f, 0.0f, 0.0f, 1.0f);  // surface index 0 for surfaces that are not merged
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, f.shadows ? shadow_tex : dummy_shadow_tex);
    glActiveTexture(GL_TEXTURE0);
    float opos[MAX_OMNI * 4] = {};
    float ocol[MAX_OMNI * 4] = {};
    for (size_t i = 0; i < omnis.size(); ++i) {
        opos[i * 4] = omnis[i].pos.x;
        opos[i * 4 + 1] = omnis[i].pos.y;
        opos[i * 4 + 2] = omnis[i].pos.z;
        opos[i * 4 + 3] = omnis[i].range;
        ocol[i * 4] = omnis[i].color.x;
        ocol[i * 4 + 1] = omnis[i].color.y;
        ocol[i * 4 + 2] = omnis[i].color.z;
    }
    glUniform1i(mu.omni_count, static_cast<int>(omnis.size()));
    glUniform4fv(mu.omni_pos, MAX_OMNI, opos);
    glUniform4fv(mu.omni_color, MAX_OMNI, ocol);
}

void Renderer::Impl::opaque_pass(WorldFrame& f) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    draw_batches(f.opaque, false, f.stats, false);
}

// Drawn after the opaque surfaces at the far plane, so only uncovered pixels are shaded. Leaves
// the mesh program bound for the blended surfaces.
void Renderer::Impl::sky_pass(WorldFrame& f) {
    static const ProceduralSkyMaterial default_sky;
    const ProceduralSkyMaterial& sky = f.env->sky ? *f.env->sky : default_sky;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(sky_prog);
    glm::mat4 inv_vp = glm::inverse(f.vp);
    glUniformMatrix4fv(su.inv_vp, 1, GL_FALSE, glm::value_ptr(inv_vp));
    glUniform3f(su.top, sky.sky_top_color.r, sky.sky_top_color.g, sky.sky_top_color.b);
    glUniform3f(su.horizon, sky.sky_horizon_color.r, sky.sky_horizon_color.g, sky.sky_horizon_color.b);
    glUniform3f(su.ground_horizon, sky.ground_horizon_color.r, sky.ground_horizon_color.g, sky.ground_horizon_color.b);
    glUniform3f(su.ground_bottom, sky.ground_bottom_color.r, sky.ground_bottom_color.g, sky.ground_bottom_color.b);
    glUniform1f(su.sky_curve, sky.sky_curve);
    glUniform1f(su.ground_curve, sky.ground_curve);
    glUniform1f(su.exposure, f.env->exposure);
    glBindVertexArray(sky_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    ++f.stats.draw_calls;
    ++gl_draw_call_counter();
    glDepthMask(GL_TRUE);
    glUseProgram(mesh_prog);
}

// Overlays, then blended surfaces, without writing depth; ends with the GL state the next
// world or the interface expects.
void Renderer::Impl::blended_pass(WorldFrame& f) {
    // Blending keeps the target's alpha meaningful for transparent captures.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    draw_batches(f.overlays, true, f.stats, true);
    draw_batches(f.blended, true, f.stats, false);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glUseProgram(0);
}

std::unique_ptr<Renderer> Renderer::create(std::string* error) {
    std::unique_ptr<Renderer> r(new Renderer());
    r->_impl = std::make_unique<Impl>();
    if (!r->_impl->init(error)) {
        r->_impl->release();
        return nullptr;
    }
    the_renderer = r.get();
    return r;
}

Renderer::~Renderer() {
    target_release(_frame);
    target_release(_scene);
    if (_impl) _impl->release();
    if (the_renderer == this) the_renderer = nullptr;
}

static void hash_color(ByteHasher& h, const Color& c) {
    const float f[] = {c.r, c.g, c.b, c.a};
    h.add(f);
}

// Everything render_world reads from the world, in the order it is collected.
void Renderer::Impl::hash_world(Node* world_root, int w, int h, ByteHasher& out) {
    WorldScene scene;
    collect(world_root, true, false, glm::mat4(1.0f), scene);
    out.add(w);
    out.add(h);
    if (scene.camera) {
        out.add(scene.camera);
        out.add(scene.camera->view_matrix());
        out.add(scene.camera->projection_matrix(static_cast<float>(w) / static_cast<float>(std::max(h, 1))));
    }
    if (const Environment* env = scene.env) {
        out.add(env->background);
        hash_color(out, env->background_color);
        hash_color(out, env->ambient_color);
        out.add(env->ambient_energy);
        out.add(env->exposure);
        if (const ProceduralSkyMaterial* sky = env->sky.get()) {
            hash_color(out, sky->sky_top_color);
            hash_color(out, sky->sky_horizon_color);
            hash_color(out, sky->ground_bottom_color);
            hash_color(out, sky->ground_horizon_color);
            out.add(sky->sky_curve);
            out.add(sky->ground_curve);
        }
    }
    if (const DirectionalLight3D* sun = scene.sun) {
        out.add(sun->direction());
        hash_color(out, sun->color);
        out.add(sun->energy);
        out.add(sun->shadow_enabled);
        out.add(sun->shadow_max_distance);
        out.add(sun->shadow_opacity);
    }
    for (const Omni& o : scene.omnis) {
        out.add(o.pos);
        out.add(o.range);
        out.add(o.color);
    }
    for (const DrawItem& it : scene.items) {
        out.add(it.surf);
        out.add(it.surf->serial);
        out.add(it.mat);
        out.add(material_signature(*it.mat, it.toon, it.toon_strength));
        out.add(it.model);
        out.add(it.slot_count);
        for (int i = 0; i < it.slot_count && i < MAX_SLOTS; ++i) {
            hash_color(out, it.slots[i].albedo);
            out.add(it.slots[i].roughness);
            out.add(it.slots[i].metalness);
            out.add(it.slots[i].emission);
        }
        const int flags = (it.toon ? 1 : 0) | (it.cast_shadow ? 2 : 0) | (it.overlay ? 4 : 0);
        out.add(flags);
    }
}

namespace {

// Every off-screen view under n, deepest first, so a view that shows another is drawn after it.
void find_views(Node* n, std::vector<SubViewport*>& out) {
    for (const auto& c : n->children()) find_views(c.get(), out);
    if (auto* v = dynamic_cast<SubViewport*>(n)) out.push_back(v);
}

}  // namespace

void Renderer::_add_fresh_work() {
    if (!_work.take_fresh()) return;
    const GpuWork& g = _work.last();
    ++_work_totals.frames;
    _work_totals.fragments = g.fragments < 0 || _work_totals.fragments < 0 ? -1 : _work_totals.fragments + g.fragments;
    _work_totals.samples = g.samples < 0 || _work_totals.samples < 0 ? -1 : _work_totals.samples + g.samples;
}

void Renderer::collect_work() {
    _work.collect();
    _add_fresh_work();
}

namespace {

// Copies the colour of one target's resolved picture onto another, scaled to fill it.
void copy_color(const RenderTarget& from, const RenderTarget& to) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.fbo);
    const bool same = from.w == to.w && from.h == to.h;
    glBlitFramebuffer(0, 0, from.w, from.h, 0, 0, to.w, to.h, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, to.fbo);
}

}  // namespace

void Renderer::_render_views(Node* root) {
    std::vector<SubViewport*> views;
    find_views(root, views);
    for (SubViewport* v : views) {
        if (!v->active || v == root) continue;
        if (!target_ensure(v->target, std::max(1, v->width), std::max(1, v->height), v->msaa_4x)) continue;
        target_bind_draw(v->target);
        if (v->draw_background) {
            glClearColor(0, 0, 0, v->transparent_bg ? 0.0f : 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            v->draw_background(v->width, v->height);
            glViewport(0, 0, v->target.w, v->target.h);
        }
        _impl->render_world(v, v->target.w, v->target.h, {v->target.w, v->target.h}, v->transparent_bg, _stats);
        if (v->draw_overlay) v->draw_overlay(v->width, v->height);
        target_resolve(v->target);
        ++v->_frames;
    }
}

void Renderer::render_frame(Node* root, int w, int h) {
    _stats = RenderStats{};
    const bool have_hint = _have_hint;
    _have_hint = false;
    if (!root || !_impl || _impl->context != gl_context_id()) return;
    if (measure_work) {
        _work.begin();
        _add_fresh_work();
    }
    _impl->shadow_size_wanted = shadow_map_size;
    w = std::max(1, w);
    h = std::max(1, h);
    const float scale = std::clamp(render_scale, 0.1f, 1.0f);
    const int sw = std::max(1, static_cast<int>(std::lround(w * scale)));
    const int sh = std::max(1, static_cast<int>(std::lround(h * scale)));
    // The 3D scene goes into a target of its own when it is drawn at fewer pixels than the
    // frame or multisampled; the interface then draws over its copy at the frame's full size.
    const bool own_target = sw != w || sh != h || msaa_4x;
    if (!target_ensure(_frame, w, h, false)) {
        if (measure_work) _work.end();
        return;
    }
    // A world that is the same as the one kept in the scene target is not drawn again.
    const bool known = have_hint && _hint_known;
    const bool same_world = known && _scene_valid && _hint_sig == _scene_sig && _scene.fbo && _scene.w == sw &&
                            _scene.h == sh && _scene.msaa == msaa_4x;
    if (same_world) {
        copy_color(_scene, _frame);
        _stats.world_kept = true;
    } else if (own_target) {
        _render_views(root);
        if (target_ensure(_scene, sw, sh, msaa_4x)) {
            target_bind_draw(_scene);
            _impl->render_world(root, sw, sh, {w, h}, false, _stats);
            target_resolve(_scene);
            copy_color(_scene, _frame);
            _scene_sig = _hint_sig;
            _scene_valid = known;
        }
    } else {
        _render_views(root);
        target_bind_draw(_frame);
        _impl->render_world(root, w, h, {w, h}, false, _stats);
        // A world drawn twice alike is likely to stand still (a paused game, the scene behind a
        // still popup): keep a copy, so that the frames after it only draw the interface.
        _scene_valid = false;
        if (known && _prev_known && _hint_sig == _prev_sig && target_ensure(_scene, w, h, false)) {
            copy_color(_frame, _scene);
            _scene_sig = _hint_sig;
            _scene_valid = true;
        }
    }
    _prev_sig = _hint_sig;
    _prev_known = known;
    _stats.render_scale = static_cast<float>(sw) / static_cast<float>(w);
    _stats.msaa_samples = msaa_4x ? 4 : 1;
    if (same_world) {
        _stats.shadow_map = _kept_shadow_map;
    } else {
        _kept_shadow_map = _stats.shadow_map;
    }
    target_bind_draw(_frame);
    the_main_size = {_frame.w, _frame.h};
    if (draw_overlay) {
        glViewport(0, 0, _frame.w, _frame.h);
        draw_overlay(_frame.w, _frame.h);
    }
    if (measure_work) _work.end();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

uint64_t Renderer::world_signature(Node* root, int w, int h, bool& known) {
    known = root && _impl;
    ByteHasher hash;
    if (!known) return 0;
    hash.add(msaa_4x);
    hash.add(shadow_map_size);
    hash.add(render_scale);
    std::vector<SubViewport*> views;
    find_views(root, views);
    for (SubViewport* v : views) {
        if (!v->active || v == root) continue;
        // A view's own 2D layers draw whatever they like: such a frame is never "the same".
        if (v->draw_background || v->draw_overlay) known = false;
        hash.add(v);
        hash.add(v->msaa_4x);
        hash.add(v->transparent_bg);
        _impl->hash_world(v, v->width, v->height, hash);
    }
    _impl->hash_world(root, w, h, hash);
    return hash.value;
}

uint64_t Renderer::frame_signature(Node* root, int w, int h, bool& known) {
    ByteHasher hash;
    hash.add(world_signature(root, w, h, known));
    if (!known) return 0;
    if (draw_overlay) {
        if (overlay_signature)
            hash.add(overlay_signature(w, h));
        else
            known = false;
    }
    return hash.value;
}

void Renderer::blit_to_window(int window_w, int window_h) {
    if (!_frame.fbo || window_w <= 0 || window_h <= 0) return;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, window_w, window_h);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Fit the frame inside the window keeping its aspect ratio, centred.
    double sx = static_cast<double>(window_w) / _frame.w, sy = static_cast<double>(window_h) / _frame.h;
    double s = std::min(sx, sy);
    int dw = static_cast<int>(_frame.w * s), dh = static_cast<int>(_frame.h * s);
    int dx = (window_w - dw) / 2, dy = (window_h - dh) / 2;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _frame.fbo);
    glBlitFramebuffer(0, 0, _frame.w, _frame.h, dx, dy, dx + dw, dy + dh, GL_COLOR_BUFFER_BIT,
                      (dw == _frame.w && dh == _frame.h) ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Image Renderer::capture_frame() const { return target_read(_frame); }

void Renderer::finish() { glFinish(); }

void Renderer::detach(SceneTree& tree) { tree.draw = nullptr; }

void Renderer::attach(SceneTree& tree, Display& display) {
    SceneTree* t = &tree;
    Display* d = &display;
    tree.draw = [this, t, d]() {
        const int w = d->content_width(), h = d->content_height();
        // A frame like the last drawn one is not drawn again (a paused game, a still popup);
        // the window keeps its picture unless the display lost it.
        const bool redraw = d->take_redraw_request();
        bool known = false;
        const uint64_t sig = skip_unchanged_frames ? frame_signature(t->root(), w, h, known) : 0;
        if (known && !redraw && _have_last && _frame.fbo && sig == _last_signature) return false;
        // What the 3D part of this frame is, so that a world that did not move is not drawn again.
        if (skip_unchanged_frames) {
            _hint_sig = world_signature(t->root(), w, h, _hint_known);
            _have_hint = true;
        }
        render_frame(t->root(), w, h);
        blit_to_window(d->width(), d->height());
        _last_signature = sig;
        _have_last = known;
        return true;
    };
}

}  // namespace zul
