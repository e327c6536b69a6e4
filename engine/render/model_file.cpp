/*
 * Writes a ModelTemplate as one flat run of bytes and reads it back, and computes the size and
 * hash that tie those bytes to their source file. Encoder and decoder are mirror images with no
 * field tags, so a change to the order or width of a field must be made on both sides and needs a
 * new MODEL_TEMPLATE_VERSION. Materials come before nodes because surfaces refer to them by index,
 * and nodes come before the roots that name them. The decoder notes failures in the ByteReader and
 * checks it after each section, so nothing half read is returned.
 */
#include "engine/render/model_file.h"

#include <filesystem>

#include "engine/core/bin_io.h"
#include "engine/core/hash.h"
#include "engine/core/image.h"
#include "engine/core/json_read.h"
#include "engine/core/res.h"

namespace zul {

namespace fs = std::filesystem;

namespace {

constexpr char MAGIC[4] = {'Z', 'M', 'D', 'L'};

void put_color(ByteWriter& w, const Color& c) {
    w.f32(c.r);
    w.f32(c.g);
    w.f32(c.b);
    w.f32(c.a);
}

Color get_color(ByteReader& r) {
    Color c;
    c.r = r.f32();
    c.g = r.f32();
    c.b = r.f32();
    c.a = r.f32();
    return c;
}

void put_vec3(ByteWriter& w, const glm::vec3& v) {
    w.f32(v.x);
    w.f32(v.y);
    w.f32(v.z);
}

glm::vec3 get_vec3(ByteReader& r) {
    glm::vec3 v;
    v.x = r.f32();
    v.y = r.f32();
    v.z = r.f32();
    return v;
}

void put_quat(ByteWriter& w, const glm::quat& q) {
    w.f32(q.w);
    w.f32(q.x);
    w.f32(q.y);
    w.f32(q.z);
}

glm::quat get_quat(ByteReader& r) {
    const float qw = r.f32();
    const float qx = r.f32();
    const float qy = r.f32();
    const float qz = r.f32();
    return glm::quat(qw, qx, qy, qz);
}

// The field order here must match get_material exactly.
void put_material(ByteWriter& w, const Material& m) {
    w.str(m.name);
    w.u8(uint8_t(m.shading));
    put_color(w, m.albedo);
    // A texture with an empty image is written as no texture, because get_material treats an image
    // it cannot decode as an error.
    const bool has_tex = m.albedo_texture && !m.albedo_texture->image().empty();
    w.u8(has_tex ? 1 : 0);
    if (has_tex) {
        w.u8(m.albedo_texture->repeat ? 1 : 0);
        w.u8(m.albedo_texture->filter ? 1 : 0);
        w.str(encode_png(m.albedo_texture->image()));
    }
    w.f32(m.uv_scale.x);
    w.f32(m.uv_scale.y);
    w.f32(m.uv_offset.x);
    w.f32(m.uv_offset.y);
    w.f32(m.roughness);
    w.f32(m.metalness);
    w.u8(m.emission_enabled ? 1 : 0);
    put_color(w, m.emission);
    w.f32(m.emission_energy);
    w.u8(m.toon ? 1 : 0);
    w.f32(m.toon_strength);
    w.f32(m.rim);
    w.u8(m.transparent ? 1 : 0);
    w.u8(m.no_depth_test ? 1 : 0);
    // A negative priority survives the trip through unsigned: -1 is written as 0xFFFFFFFF and
    // get_material casts it back through int32_t.
    w.u32(uint32_t(m.render_priority));
    w.u8(m.billboard ? 1 : 0);
    w.u8(m.cull_back ? 1 : 0);
    w.u8(m.cast_shadow ? 1 : 0);
}

// A failure does not return early; it is recorded in r, and the caller must check r.ok() before it
// uses the material. `error` is set only when there is a more exact reason than data cut short.
MaterialPtr get_material(ByteReader& r, std::string& error) {
    auto m = std::make_shared<Material>();
    m->name = r.str();
    const uint8_t shading = r.u8();
    // A byte above UNSHADED is not a valid Shading. The test takes UNSHADED as the highest value,
    // so an enumerator added after it would be refused until this line changes.
    if (shading > uint8_t(Shading::UNSHADED)) r.fail();
    m->shading = Shading(shading);
    m->albedo = get_color(r);
    if (r.u8() != 0) {
        const bool repeat = r.u8() != 0;
        const bool filter = r.u8() != 0;
        const std::string png = r.str();
        Image img = decode_image(reinterpret_cast<const uint8_t*>(png.data()), png.size());
        // The texture is blamed only while the reader is still good; if the bytes ran out, the
        // empty image is just a result of that, and the caller reports the cut instead.
        if (r.ok() && img.empty()) {
            error = "a material's texture cannot be decoded";
            r.fail();
        }
        if (r.ok()) {
            auto tex = std::make_shared<Texture>(std::move(img));
            tex->repeat = repeat;
            tex->filter = filter;
            m->albedo_texture = tex;
        }
    }
    m->uv_scale.x = r.f32();
    m->uv_scale.y = r.f32();
    m->uv_offset.x = r.f32();
    m->uv_offset.y = r.f32();
    m->roughness = r.f32();
    m->metalness = r.f32();
    m->emission_enabled = r.u8() != 0;
    m->emission = get_color(r);
    m->emission_energy = r.f32();
    m->toon = r.u8() != 0;
    m->toon_strength = r.f32();
    m->rim = r.f32();
    m->transparent = r.u8() != 0;
    m->no_depth_test = r.u8() != 0;
    m->render_priority = int(int32_t(r.u32()));
    m->billboard = r.u8() != 0;
    m->cull_back = r.u8() != 0;
    m->cast_shadow = r.u8() != 0;
    return m;
}

// Materials are matched by pointer, not by content, so a surface must share the very object in
// t.materials. The -1 for no match is stored as 0xFFFFFFFF, which the decoder reads as no
// material.
int material_index(const ModelTemplate& t, const MaterialPtr& m) {
    for (size_t i = 0; i < t.materials.size(); ++i)
        if (t.materials[i] == m) return int(i);
    return -1;
}

void put_vec_keys(ByteWriter& w, const std::vector<VecKey>& keys) {
    w.u32(uint32_t(keys.size()));
    for (const VecKey& k : keys) {
        w.f64(k.time);
        put_vec3(w, k.value);
    }
}

std::vector<VecKey> get_vec_keys(ByteReader& r) {
    // One key takes 20 bytes: 8 for the time and 4 for each of the three floats. The number has to
    // follow any change in put_vec_keys.
    std::vector<VecKey> keys(r.count(20));
    for (VecKey& k : keys) {
        k.time = r.f64();
        k.value = get_vec3(r);
    }
    return keys;
}

}  // namespace

// The bytes of the buffer files are appended in the order the glTF lists them, so the hash taken
// from `out` changes with any of them. Only an unreadable model file gives false; a buffer that
// cannot be read simply adds nothing.
bool model_source_bytes(const std::string& full_path, std::string& out) {
    out.clear();
    if (!read_file_bytes(full_path, out)) return false;
    const fs::path p(full_path);
    std::string ext = p.extension().string();
    // The cast to unsigned char is needed because std::tolower has undefined behaviour for
    // negative values, which a plain char can hold for non-ASCII names.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".gltf") return true;
    Json doc;
    if (!json_parse(out, doc)) return true;  // the importer reports a broken file itself
    const Json& buffers = json_at(doc, "buffers");
    if (!buffers.is_array()) return true;
    for (const Json& b : buffers) {
        const std::string uri = json_text_at(b, "uri");
        // Only plain file names beside the model: embedded data is already in the bytes, and a
        // name that climbs out of the folder is not followed.
        if (uri.empty() || uri.rfind("data:", 0) == 0 || uri.find("..") != std::string::npos || uri[0] == '/')
            continue;
        std::string more;
        if (read_file_bytes((p.parent_path() / uri).string(), more)) out += more;
    }
    return true;
}

BakedSource baked_source_of(const std::string& bytes) { return BakedSource{bytes.size(), hash_text(bytes)}; }

// Expects each node to stand before its children in t.nodes, as add_node lays them out; the
// decoder refuses any other order.
std::string encode_model_template(const ModelTemplate& t, const BakedSource& source) {
    ByteWriter w;
    w.raw(MAGIC, 4);
    w.u32(MODEL_TEMPLATE_VERSION);
    w.u64(source.size);
    w.u64(source.hash);
    w.str(t.name);
    w.u32(uint32_t(t.materials.size()));
    // A null material is written as a default one and not skipped, so that the later ones keep the
    // positions that the surfaces refer to.
    for (const MaterialPtr& m : t.materials) put_material(w, m ? *m : Material());
    w.u32(uint32_t(t.nodes.size()));
    for (const ModelNode& n : t.nodes) {
        w.str(n.name);
        put_vec3(w, n.position);
        put_quat(w, n.rotation);
        put_vec3(w, n.scale);
        w.u8(n.mesh ? 1 : 0);
        if (n.mesh) {
            w.str(n.mesh->name);
            w.u32(uint32_t(n.mesh->surfaces.size()));
            for (const Surface& s : n.mesh->surfaces) {
                w.u32(uint32_t(material_index(t, s.material)));
                w.u32(uint32_t(s.vertices.size()));
                for (const Vertex& v : s.vertices) {
                    put_vec3(w, v.pos);
                    put_vec3(w, v.normal);
                    w.f32(v.uv.x);
                    w.f32(v.uv.y);
                }
                w.u32(uint32_t(s.indices.size()));
                for (uint32_t i : s.indices) w.u32(i);
            }
        }
        w.u32(uint32_t(n.children.size()));
        for (int c : n.children) w.u32(uint32_t(c));
    }
    w.u32(uint32_t(t.roots.size()));
    for (int r : t.roots) w.u32(uint32_t(r));
    w.u32(uint32_t(t.clips.size()));
    for (const auto& clip : t.clips) {
        w.str(clip->name);
        w.f64(clip->length);
        w.u32(uint32_t(clip->tracks.size()));
        for (const AnimationTrack& tr : clip->tracks) {
            w.str(tr.node);
            put_vec_keys(w, tr.position);
            w.u32(uint32_t(tr.rotation.size()));
            for (const QuatKey& k : tr.rotation) {
                w.f64(k.time);
                put_quat(w, k.value);
            }
            put_vec_keys(w, tr.scale);
        }
    }
    return w.take();
}

// Checks the magic and version before anything else, because the rest can be understood only in
// the current layout. After that each section ends with a check of r.ok(), which lets the message
// name the section that failed.
ModelPtr decode_model_template(std::string_view bytes, const std::string& path, std::string* error,
                               BakedSource* source) {
    auto fail = [&](const std::string& why) -> ModelPtr {
        if (error) *error = path + ": " + why;
        return nullptr;
    };
    ByteReader r(bytes);
    const std::string_view magic = r.raw(4);
    if (!r.ok() || magic != std::string_view(MAGIC, 4)) return fail("not a baked model template");
    const uint32_t version = r.u32();
    if (version != MODEL_TEMPLATE_VERSION) return fail("baked with another format version (" + std::to_string(version) + ")");
    BakedSource src;
    src.size = r.u64();
    src.hash = r.u64();
    // This is filled before the body is read, so the caller has the source's size and hash even
    // when a later section fails.
    if (source) *source = src;

    auto t = std::make_shared<ModelTemplate>();
    t->path = path;
    t->name = r.str();
    std::string why;
    // The number given to count is no more than the bytes one item needs: even a material without
    // name or texture takes 85, above the 60 here. A node takes at least 49, against 46 below.
    const uint32_t n_mat = r.count(60);
    t->materials.reserve(n_mat);
    for (uint32_t i = 0; i < n_mat && r.ok(); ++i) t->materials.push_back(get_material(r, why));
    if (!r.ok()) return fail(why.empty() ? "the materials are cut short" : why);

    const uint32_t n_nodes = r.count(46);
    t->nodes.resize(n_nodes);
    // Marks the nodes already claimed by a parent or, further down, by the root list.
    std::vector<uint8_t> has_parent(n_nodes, 0);
    for (uint32_t i = 0; i < n_nodes && r.ok(); ++i) {
        ModelNode& n = t->nodes[i];
        n.name = r.str();
        n.position = get_vec3(r);
        n.rotation = get_quat(r);
        n.scale = get_vec3(r);
        if (r.u8() != 0) {
            auto mesh = std::make_shared<Mesh>();
            mesh->name = r.str();
            const uint32_t n_surf = r.count(12);
            for (uint32_t s = 0; s < n_surf && r.ok(); ++s) {
                const uint32_t mat = r.u32();
                // A vertex is 32 bytes: two vectors of 12 and a uv pair of 8.
                std::vector<Vertex> verts(r.count(32));
                for (Vertex& v : verts) {
                    v.pos = get_vec3(r);
                    v.normal = get_vec3(r);
                    v.uv.x = r.f32();
                    v.uv.y = r.f32();
                }
                std::vector<uint32_t> idx(r.count(4));
                for (uint32_t& k : idx) {
                    k = r.u32();
                    // With 4 vertices the valid indices are 0 to 3.
                    if (k >= verts.size()) r.fail();  // a corrupt index would read outside the vertices
                }
                if (idx.size() % 3 != 0) r.fail();
                if (mat != UINT32_MAX && mat >= t->materials.size()) r.fail();
                // Leaving here keeps a bad material index from being used on the next line and a
                // bad surface out of the mesh.
                if (!r.ok()) break;
                MaterialPtr m = mat == UINT32_MAX ? nullptr : t->materials[mat];
                mesh->add_surface(std::move(verts), std::move(idx), m);
            }
            n.mesh = mesh;
        }
        const uint32_t n_children = r.count(4);
        for (uint32_t c = 0; c < n_children && r.ok(); ++c) {
            const uint32_t ci = r.u32();
            // Children come after their parent and have one parent: the tree has no cycles.
            if (ci <= i || ci >= n_nodes || has_parent[ci]) {
                r.fail();
                break;
            }
            has_parent[ci] = 1;
            n.children.push_back(int(ci));
        }
    }
    if (!r.ok()) return fail("the node tree is cut short or corrupt");
    const uint32_t n_roots = r.count(4);
    for (uint32_t i = 0; i < n_roots && r.ok(); ++i) {
        const uint32_t ri = r.u32();
        // Sharing has_parent with the child check means a node cannot be both a child and a root,
        // nor be listed as a root twice.
        if (ri >= n_nodes || has_parent[ri]) {
            r.fail();
            break;
        }
        has_parent[ri] = 1;
        t->roots.push_back(int(ri));
    }
    if (!r.ok()) return fail("the root list is corrupt");

    const uint32_t n_clips = r.count(16);
    for (uint32_t i = 0; i < n_clips && r.ok(); ++i) {
        auto clip = std::make_shared<AnimationClip>();
        clip->name = r.str();
        clip->length = r.f64();
        clip->tracks.resize(r.count(16));
        for (AnimationTrack& tr : clip->tracks) {
            tr.node = r.str();
            tr.position = get_vec_keys(r);
            tr.rotation.resize(r.count(24));
            for (QuatKey& k : tr.rotation) {
                k.time = r.f64();
                k.value = get_quat(r);
            }
            tr.scale = get_vec_keys(r);
        }
        t->clips.push_back(clip);
    }
    if (!r.ok()) return fail("the clips are cut short or corrupt");
    // Leftover bytes mean that the writer and this reader disagree about the layout, even if every
    // section seemed to read well.
    if (!r.at_end()) return fail("unexpected bytes after the clips");
    return t;
}

}  // namespace zul
