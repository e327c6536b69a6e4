// Baked resources: the model templates and fonts under the build's baked/ folder load without
// any import library and give exactly what importing the source files gives (node trees,
// transforms, vertices, materials, clips; glyph advances, kerning, line breaks and distance
// images in both languages), the loaders refuse cut-short or corrupt files, and a baked file
// made from another version of its source is not used.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/bin_io.h"
#include "engine/core/hash.h"
#include "engine/core/json_read.h"
#include "engine/core/res.h"
#include "engine/render/model.h"
#include "engine/render/model_bake.h"
#include "engine/render/model_file.h"
#include "engine/text/font.h"
#include "engine/text/font_bake.h"
#include "engine/text/font_file.h"
#include "engine/text/text_layout.h"
#include "engine/ui/theme.h"

using namespace zul;
namespace fs = std::filesystem;

namespace {

// Sets two routes to the same data side by side: bytes from the build's baked folder go through a
// decoder, the source file goes through the importer or font reader, and the results are compared
// field by field. Further tests spoil encoded bytes or in-memory tables and expect the decoders to
// refuse them with an error text, or write marked baked files into temporary folders to see which
// route a loader took. The resource root, the baked root and the model cache are shared by the
// whole process, so a test that moves the roots restores them afterwards, and paths must be
// resolved while the right root is set. The last test runs the baker as a separate program on
// folders of its own.
const char* const FONT = "assets/fonts/InterVariable.ttf";

// Walks the models folder and its subfolders and returns paths relative to the source root, the
// form baked_path and res_path are given in these tests. Directory iteration has no fixed order,
// so the list is sorted to keep runs comparable. Extensions are matched exactly, in lower case.
std::vector<std::string> model_files() {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(ZUL_SOURCE_DIR) / "assets/models")) {
        const std::string ext = e.path().extension().string();
        if (ext == ".gltf" || ext == ".fbx") out.push_back(fs::relative(e.path(), ZUL_SOURCE_DIR).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The result of the read is dropped here, so callers that need the file assert that the returned
// string is not empty.
std::string read_all(const std::string& path) {
    std::string s;
    read_file_bytes(path, s);
    return s;
}

// The parent folder is made first because an output stream does not create folders. The stream is
// a temporary that closes at the end of its statement, so the bytes are on file before the
// caller's next load. An existing file is replaced.
void write_all(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A baked file of the build: the one the game reads.
std::string build_baked(const std::string& rel, const char* suffix) {
    // This moves the process-wide resource root and leaves it moved. font_pair relies on that: it
    // calls build_baked first, and its later res_path(FONT) then resolves in the source tree. A
    // test with folders of its own must call this before it sets its own root.
    set_res_root(ZUL_SOURCE_DIR);
    return baked_path(rel, suffix);
}

// Floats are compared with exact equality on purpose, since baking must not round. The checks do
// not stop at the first difference, so one run shows each field that differs, and the trace names
// the file and material.
void expect_same_material(const Material& a, const Material& b, const std::string& where) {
    SCOPED_TRACE(where + " material " + a.name);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.shading, b.shading);
    EXPECT_EQ(a.albedo.r, b.albedo.r);
    EXPECT_EQ(a.albedo.g, b.albedo.g);
    EXPECT_EQ(a.albedo.b, b.albedo.b);
    EXPECT_EQ(a.albedo.a, b.albedo.a);
    EXPECT_EQ(a.roughness, b.roughness);
    EXPECT_EQ(a.metalness, b.metalness);
    EXPECT_EQ(a.emission_enabled, b.emission_enabled);
    EXPECT_EQ(a.emission.r, b.emission.r);
    EXPECT_EQ(a.emission.g, b.emission.g);
    EXPECT_EQ(a.emission.b, b.emission.b);
    EXPECT_EQ(a.transparent, b.transparent);
    EXPECT_EQ(bool(a.albedo_texture), bool(b.albedo_texture));
    // The check above does not end the function, so both textures are tested again before either
    // is dereferenced.
    if (a.albedo_texture && b.albedo_texture) {
        EXPECT_EQ(a.albedo_texture->image().pixels, b.albedo_texture->image().pixels);
    }
}

// Everything a model template carries, compared exactly (the baked file keeps every bit).
void expect_same_template(const ModelTemplate& a, const ModelTemplate& b, const std::string& file) {
    // ASSERT in this helper returns from the helper only, so the calling loop goes on to the next
    // model. Counts are asserted rather than expected because the loops run to a's count and index
    // b with the same number.
    SCOPED_TRACE(file);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.roots, b.roots);
    ASSERT_EQ(a.materials.size(), b.materials.size());
    for (size_t i = 0; i < a.materials.size(); ++i) expect_same_material(*a.materials[i], *b.materials[i], file);
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    // The two templates own separate material objects, so a surface's material pointer means
    // nothing across them. Its position in its own template's list does: a surface using the third
    // material gives 2 on both sides. A pointer not in the list gives -1. The lists themselves
    // were compared index by index above.
    auto mat_index = [](const ModelTemplate& t, const MaterialPtr& m) {
        for (size_t i = 0; i < t.materials.size(); ++i)
            if (t.materials[i] == m) return int(i);
        return -1;
    };
    for (size_t i = 0; i < a.nodes.size(); ++i) {
        const ModelNode& x = a.nodes[i];
        const ModelNode& y = b.nodes[i];
        SCOPED_TRACE("node " + x.name);
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.children, y.children);
        EXPECT_EQ(x.position, y.position);
        EXPECT_EQ(x.rotation, y.rotation);
        EXPECT_EQ(x.scale, y.scale);
        // Must stop here on a mismatch: below, only x.mesh is tested for null before both meshes
        // are dereferenced.
        ASSERT_EQ(bool(x.mesh), bool(y.mesh));
        if (!x.mesh) continue;
        EXPECT_EQ(x.mesh->name, y.mesh->name);
        ASSERT_EQ(x.mesh->surfaces.size(), y.mesh->surfaces.size());
        for (size_t s = 0; s < x.mesh->surfaces.size(); ++s) {
            const Surface& p = x.mesh->surfaces[s];
            const Surface& q = y.mesh->surfaces[s];
            ASSERT_EQ(p.vertices.size(), q.vertices.size());
            for (size_t v = 0; v < p.vertices.size(); ++v) {
                EXPECT_EQ(p.vertices[v].pos, q.vertices[v].pos);
                EXPECT_EQ(p.vertices[v].normal, q.vertices[v].normal);
                EXPECT_EQ(p.vertices[v].uv, q.vertices[v].uv);
            }
            EXPECT_EQ(p.indices, q.indices);
            EXPECT_EQ(mat_index(a, p.material), mat_index(b, q.material));
            EXPECT_EQ(p.aabb.position, q.aabb.position);
            EXPECT_EQ(p.aabb.size, q.aabb.size);
        }
    }
    ASSERT_EQ(a.clips.size(), b.clips.size());
    for (size_t c = 0; c < a.clips.size(); ++c) {
        const AnimationClip& x = *a.clips[c];
        const AnimationClip& y = *b.clips[c];
        SCOPED_TRACE("clip " + x.name);
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.length, y.length);
        ASSERT_EQ(x.tracks.size(), y.tracks.size());
        for (size_t t = 0; t < x.tracks.size(); ++t) {
            EXPECT_EQ(x.tracks[t].node, y.tracks[t].node);
            // The three key lists of a track are independent and may differ in length from each
            // other, so each count is asserted before its own loop indexes both sides.
            ASSERT_EQ(x.tracks[t].position.size(), y.tracks[t].position.size());
            ASSERT_EQ(x.tracks[t].rotation.size(), y.tracks[t].rotation.size());
            ASSERT_EQ(x.tracks[t].scale.size(), y.tracks[t].scale.size());
            for (size_t k = 0; k < x.tracks[t].position.size(); ++k) {
                EXPECT_EQ(x.tracks[t].position[k].time, y.tracks[t].position[k].time);
                EXPECT_EQ(x.tracks[t].position[k].value, y.tracks[t].position[k].value);
            }
            for (size_t k = 0; k < x.tracks[t].rotation.size(); ++k) {
                EXPECT_EQ(x.tracks[t].rotation[k].time, y.tracks[t].rotation[k].time);
                EXPECT_EQ(x.tracks[t].rotation[k].value, y.tracks[t].rotation[k].value);
            }
            for (size_t k = 0; k < x.tracks[t].scale.size(); ++k) {
                EXPECT_EQ(x.tracks[t].scale[k].time, y.tracks[t].scale[k].time);
                EXPECT_EQ(x.tracks[t].scale[k].value, y.tracks[t].scale[k].value);
            }
        }
    }
}

// The process id keeps test processes running at the same time apart, and the removal clears what
// an earlier process with the same id left behind. Two calls with the same tag in one process give
// the same folder and the second empties it, so each folder in use needs its own tag.
std::string temp_dir(const char* tag) {
    const fs::path p = fs::temp_directory_path() / (std::string("zul_baked_") + tag + "_" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p.string();
}

// Restores the resource and baked roots a test moved.
struct RootsGuard {
    // Both roots are captured when the guard is constructed, so it must be declared before the
    // test moves either of them.
    std::string res = res_root();
    std::string baked = baked_root();
    // Runs on the early return of a failed ASSERT as well. The cache is cleared along with the
    // roots so that a template loaded from a test's temporary folder is not handed to a later
    // test.
    ~RootsGuard() {
        set_res_root(res);
        set_baked_root(baked);
        clear_model_cache();
    }
};

}  // namespace

TEST(BakedModels, EveryModelsBakedTemplateEqualsItsImport) {
    const std::vector<std::string> files = model_files();
    // Without a lower bound an empty listing would skip the loop and the test would pass having
    // compared nothing.
    ASSERT_GT(files.size(), 40u);
    for (const std::string& rel : files) {
        const std::string full = res_path(rel);
        const std::string bytes = read_all(build_baked(rel, MODEL_TEMPLATE_SUFFIX));
        ASSERT_FALSE(bytes.empty()) << "no baked template for " << rel;
        std::string err;
        BakedSource made_from;
        // The decoder also hands back the size and hash of the source that the file was made from.
        // They are checked below against the current source bytes, which separates an outdated
        // bake from a wrong one.
        ModelPtr baked = decode_model_template(bytes, full, &err, &made_from);
        ASSERT_TRUE(baked) << err;
        ModelPtr imported = import_model_file(full, &err);
        ASSERT_TRUE(imported) << err;
        std::string source;
        ASSERT_TRUE(model_source_bytes(full, source));
        EXPECT_EQ(made_from.size, source.size()) << rel;
        EXPECT_EQ(made_from.hash, hash_text(source)) << rel;
        expect_same_template(*imported, *baked, rel);
    }
}

TEST(BakedModels, GltfSourceIncludesItsBufferFile) {
    // Changing only a glTF model's .bin must make its baked template out of date.
    const std::string full = res_path("assets/models/q_icons/Key.gltf");
    std::string with_bin;
    ASSERT_TRUE(model_source_bytes(full, with_bin));
    // Only lengths are compared, which is enough to show that both files are counted in full.
    EXPECT_EQ(with_bin.size(), read_all(full).size() + read_all(res_path("assets/models/q_icons/Key.bin")).size());
}

// Cuts start with the empty file and advance by a 997th of the size, at least one byte, so a large
// file gets about a thousand cuts: one of 99,700 bytes is cut at 0, 100, 200 and so on. The full
// length is left out of the loop, because that file is valid.
TEST(BakedModels, CutShortOrCorruptTemplatesAreRefused) {
    const std::string rel = "assets/models/q_tanks/Tank2.fbx";
    const std::string good = read_all(build_baked(rel, MODEL_TEMPLATE_SUFFIX));
    ASSERT_FALSE(good.empty());
    ASSERT_TRUE(decode_model_template(good, rel));
    // Every cut of the file is refused, without reading past its end (the sanitizer build checks).
    for (size_t n = 0; n < good.size(); n += std::max<size_t>(1, good.size() / 997)) {
        std::string err;
        EXPECT_EQ(decode_model_template(std::string_view(good).substr(0, n), rel, &err), nullptr) << n;
        EXPECT_FALSE(err.empty()) << n;
    }
    struct Case {
        const char* what;
        size_t offset;
        std::string bytes;
    };
    // Offsets are counted in the encoded file. The material count follows a name whose length
    // starts at byte 24, with its text at byte 28, so a five-letter name puts the count at 33.
    // Only the lowest byte of the length is used, which holds for names under 256 bytes. The huge
    // count, 0x7fffffff, must be refused rather than used to size a list.
    const Case cases[] = {
        {"magic", 0, "XMDL"},
        {"version", 4, std::string("\x63\x00\x00\x00", 4)},
        {"material count", size_t(4 + 4 + 16 + 4 + uint8_t(good[24])), std::string("\xff\xff\xff\x7f", 4)},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        // Each replacement has the length of what it overwrites, so the file keeps its size and
        // the refusal comes from the changed value, not from a short or long file.
        bad.replace(c.offset, c.bytes.size(), c.bytes);
        std::string err;
        EXPECT_EQ(decode_model_template(bad, rel, &err), nullptr) << c.what;
        EXPECT_FALSE(err.empty()) << c.what;
    }
    EXPECT_EQ(decode_model_template(good + "x", rel), nullptr);  // trailing bytes
}

TEST(BakedModels, TreeIndicesAndVertexIndicesAreChecked) {
    // A template whose node would be its own child, or whose triangle names a vertex it does
    // not have, would loop or read outside the vertices when drawn: both are refused.
    ModelTemplate t;
    t.name = "Bad";
    auto mesh = std::make_shared<Mesh>();
    // Three vertices and one triangle, the smallest mesh in which an index can be just past the
    // end.
    mesh->add_surface(std::vector<Vertex>(3), {0, 1, 2});
    t.nodes.push_back(ModelNode{"A", {}, {1, 0, 0, 0}, {1, 1, 1}, mesh, {}});
    t.nodes.push_back(ModelNode{"B", {}, {1, 0, 0, 0}, {1, 1, 1}, nullptr, {}});
    t.roots = {0};
    t.nodes[0].children = {1};
    // The base template, A with child B, has to decode first. Each variant below copies it and
    // changes one thing, so a refusal can only come from that change. The source given to the
    // encoder is left empty, as decoding alone does not compare it with a file.
    ASSERT_TRUE(decode_model_template(encode_model_template(t, {}), "ok"));

    ModelTemplate loop = t;
    // A lists B and B now lists A, so a walk down the children would never end.
    loop.nodes[1].children = {0};
    EXPECT_FALSE(decode_model_template(encode_model_template(loop, {}), "loop"));
    ModelTemplate two_parents = t;
    // B is now reached twice, as a root and as A's child, though there is no loop.
    two_parents.roots = {0, 1};
    EXPECT_FALSE(decode_model_template(encode_model_template(two_parents, {}), "two parents"));
    ModelTemplate bad_index = t;
    // A new mesh is built because copies of a template share their meshes by pointer: changing the
    // mesh in place would change t as well. Index 3 is the first invalid one for three vertices.
    auto bad_mesh = std::make_shared<Mesh>();
    bad_mesh->add_surface(std::vector<Vertex>(3), {0, 1, 3});
    bad_index.nodes[0].mesh = bad_mesh;
    EXPECT_FALSE(decode_model_template(encode_model_template(bad_index, {}), "bad index"));
}

// Follows the loader through three states of the baked file: matching the source, outdated, and
// unreadable. The model's name tells which route was taken, \"FromBakedFile\" for the baked file
// and \"Key\" for an import.
TEST(BakedModels, LoaderUsesAnUpToDateTemplateAndImportsAChangedFile) {
    RootsGuard guard;
    const std::string res = temp_dir("model_res");
    const std::string baked = temp_dir("model_out");
    for (const char* f : {"Key.gltf", "Key.bin"})
        fs::copy_file(fs::path(ZUL_SOURCE_DIR) / "assets/models/q_icons" / f, fs::path(res) / f);
    set_res_root(res);
    set_baked_root(baked);
    const std::string full = res_path("Key.gltf");
    ModelPtr imported = import_model_file(full);
    ASSERT_TRUE(imported);
    // A baked template with a name of its own shows which one the loader took.
    ModelTemplate marked = *imported;
    marked.name = "FromBakedFile";
    std::string source;
    ASSERT_TRUE(model_source_bytes(full, source));
    // The marked template is stamped with the real source's size and hash, so the loader has to
    // accept it as up to date although its content differs from an import.
    write_all(baked_path("Key.gltf", MODEL_TEMPLATE_SUFFIX), encode_model_template(marked, baked_source_of(source)));
    // The cache outlives changes on disk. Without clearing it before each load, load_model could
    // return an earlier template and the new files would not be tested.
    clear_model_cache();
    ModelPtr m = load_model("Key.gltf");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name, "FromBakedFile");
    // The path is that of the source model even when the content came from the baked file.
    EXPECT_EQ(m->path, full);

    // The buffer file changes (same size): the template is out of date and the file is imported.
    std::string bin = read_all(res + "/Key.bin");
    // Flipping one bit leaves the size as it was, so only the hash of the source can show the
    // change.
    bin[bin.size() / 2] = char(bin[bin.size() / 2] ^ 0x10);
    write_all(res + "/Key.bin", bin);
    clear_model_cache();
    m = load_model("Key.gltf");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name, "Key");

    // A corrupt baked file never stops the native game: it imports the file.
    write_all(baked_path("Key.gltf", MODEL_TEMPLATE_SUFFIX), "ZMDL garbage");
    clear_model_cache();
    m = load_model("Key.gltf");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name, "Key");
    fs::remove_all(res);
    fs::remove_all(baked);
}

// The test creates none of these folders, so the mapping has to work on paths that do not exist.
// An empty result means that the resource lies outside the resource root and has no baked
// counterpart.
TEST(BakedPaths, MapResourcesUnderTheBakedRootOnly) {
    RootsGuard guard;
    set_res_root("/games/zul");
    set_baked_root("/games/zul/build/baked");
    struct Case {
        const char* in;
        const char* out;
    };
    // \"/games/zulu\" begins with the same letters as the root but is another folder, so a plain
    // text prefix test would wrongly accept it. Dot segments are resolved before the comparison:
    // \"./assets/../assets/b.gltf\" becomes \"assets/b.gltf\", while \"../outside.fbx\" leaves the
    // root.
    const Case cases[] = {
        {"assets/models/a.fbx", "/games/zul/build/baked/assets/models/a.fbx.zmdl"},
        {"/games/zul/assets/models/a.fbx", "/games/zul/build/baked/assets/models/a.fbx.zmdl"},
        {"/games/zul/./assets/../assets/b.gltf", "/games/zul/build/baked/assets/b.gltf.zmdl"},
        {"/tmp/elsewhere/a.fbx", ""},
        {"/games/zulu/a.fbx", ""},
        {"../outside.fbx", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(baked_path(c.in, ".zmdl"), c.out) << c.in;
    // A root written with a trailing slash must give the same mapping as one without.
    set_res_root("/games/zul/");
    EXPECT_EQ(baked_path("/games/zul/a.fbx", ".zmdl"), "/games/zul/build/baked/a.fbx.zmdl");
}

namespace {

// The same font read both ways. Either pointer may be null after a failure, so tests assert the
// ones they use before going on.
struct FontPair {
    std::shared_ptr<Font> baked;
    std::unique_ptr<FontSource> source;
};

// The order matters: build_baked sets the resource root that res_path needs for the source font.
// The decoded tables are moved into the font, so b is not used after that.
FontPair font_pair() {
    FontPair p;
    BakedFont b;
    std::string err;
    const std::string bytes = read_all(build_baked(FONT, FONT_BAKED_SUFFIX));
    EXPECT_TRUE(decode_baked_font(bytes, b, &err)) << err;
    p.baked = Font::from_baked(std::move(b));
    p.source = FontSource::load(res_path(FONT));
    return p;
}

// Every text of both language files, with its format markers as they are.
std::vector<std::string> lang_texts() {
    // Paths go through res_path, so the root must already be the source tree; the tests call
    // font_pair first, which sees to that. Values that are not strings are skipped.
    std::vector<std::string> out;
    for (const char* f : {"lang/en.json", "lang/vi.json"}) {
        Json doc;
        EXPECT_TRUE(json_read_file(res_path(f), doc)) << f;
        for (const auto& [key, value] : doc.items())
            if (value.is_string()) out.push_back(value.get<std::string>());
    }
    return out;
}

}  // namespace

TEST(BakedFonts, ShapingMatchesTheFontFileForEveryLanguageText) {
    FontPair f = font_pair();
    ASSERT_TRUE(f.baked && f.source);
    std::vector<std::string> texts = lang_texts();
    ASSERT_GT(texts.size(), 200u);
    // Adds what the language files may lack: Latin pairs that are usually kerned, stacked
    // Vietnamese accents, digits with signs and symbols, and a tab next to a double space.
    texts.insert(texts.end(), {"AV Ta To Wa yo LT", "ĐƯỜNG ỐNG Tiếng Việt ữ ợ ỹ", "1,250,000 ×3 → ∞", "a\tb  c"});
    std::vector<ShapedGlyph> a, b;
    int kerned = 0;
    for (float weight : {700.0f, 800.0f, 900.0f}) {
        for (const std::string& text : texts) {
            f.baked->shape(text, weight, a);
            f.source->shape(text, weight, b);
            // Must stop on different counts, since the loop indexes both lists by a's size.
            ASSERT_EQ(a.size(), b.size()) << text << " @" << weight;
            for (size_t i = 0; i < a.size(); ++i) {
                EXPECT_EQ(a[i].glyph, b[i].glyph) << text << " @" << weight << " glyph " << i << " ["
                                                  << text.substr(b[i].cluster > 2 ? b[i].cluster - 2 : 0, 6) << "]";
                EXPECT_EQ(a[i].cluster, b[i].cluster) << text << " @" << weight << " glyph " << i;
                EXPECT_NEAR(a[i].advance, b[i].advance, 1e-6f) << text << " @" << weight << " glyph " << i;
                EXPECT_NEAR(a[i].x_offset, b[i].x_offset, 1e-6f) << text;
                EXPECT_NEAR(a[i].y_offset, b[i].y_offset, 1e-6f) << text;
                // Counts glyphs whose shaped advance differs from their plain advance, which is
                // how a kerning adjustment shows. The last glyph is left out because no glyph
                // follows it to form a pair.
                if (i + 1 < a.size() && std::abs(b[i].advance - f.source->advance(b[i].glyph, weight)) > 1e-6f) ++kerned;
            }
        }
    }
    EXPECT_GT(kerned, 100);  // the table has kerned pairs in it, not only plain advances
}

TEST(BakedFonts, LayoutMatchesTheFontFileInBothLanguages) {
    FontPair f = font_pair();
    ASSERT_TRUE(f.baked && f.source);
    // Wraps the source font's shaping so that the same layout code can run on it. It captures f by
    // reference and must not outlive it.
    const LineShaper source_shape = [&](std::string_view line, float weight, std::vector<ShapedGlyph>& out) {
        f.source->shape(line, weight, out);
    };
    EXPECT_EQ(f.baked->ascent(), f.source->ascent());
    EXPECT_EQ(f.baked->line_height(), f.source->line_height());
    struct Case {
        float size;
        float weight;
        float wrap;
        HAlign align;
    };
    // The wrap widths matter most here: breaks depend on summed advances, so a small error in one
    // glyph could move a word to the next line and change the line count.
    const Case cases[] = {{34, 700, 0, HAlign::LEFT},   {34, 700, 420, HAlign::CENTER}, {48, 800, 300, HAlign::LEFT},
                          {129, 800, 0, HAlign::CENTER}, {60, 900, 600, HAlign::RIGHT}, {28, 700, 160, HAlign::LEFT}};
    for (const std::string& text : lang_texts()) {
        for (const Case& c : cases) {
            TextParams p;
            p.size = c.size;
            p.weight = c.weight;
            p.wrap_width = c.wrap;
            p.align = c.align;
            const TextLayout x = layout_text(*f.baked, text, p);
            const TextLayout y = layout_text_with(source_shape, f.source->ascent(), f.source->line_height(), text, p);
            ASSERT_EQ(x.line_count(), y.line_count()) << text << " wrap " << c.wrap;
            ASSERT_EQ(x.glyphs.size(), y.glyphs.size()) << text;
            for (int l = 0; l < x.line_count(); ++l)
                EXPECT_NEAR(x.line_widths[size_t(l)], y.line_widths[size_t(l)], 0.01f) << text;
            for (size_t i = 0; i < x.glyphs.size(); ++i) {
                EXPECT_EQ(x.glyphs[i].glyph, y.glyphs[i].glyph) << text;
                EXPECT_NEAR(x.glyphs[i].x, y.glyphs[i].x, 0.01f) << text << " glyph " << i;
                // Vertical positions are compared exactly, as both layouts start from the equal
                // ascent and line height checked above. Horizontal ones add up many advances, so
                // they get a small tolerance.
                EXPECT_EQ(x.glyphs[i].y, y.glyphs[i].y) << text << " glyph " << i;
            }
            EXPECT_NEAR(x.width, y.width, 0.01f) << text;
            EXPECT_EQ(x.height, y.height) << text;
        }
    }
}

TEST(BakedFonts, DistanceImagesMatchTheFontFile) {
    FontPair f = font_pair();
    ASSERT_TRUE(f.baked && f.source);
    GlyphSdf a, b;
    // Goes through the baked tables themselves, so each glyph at each baked weight is compared,
    // including those no language text uses.
    for (const BakedWeight& w : f.baked->baked().weights) {
        int drawn = 0;
        for (const BakedGlyph& g : w.glyphs) {
            const bool ha = f.baked->render_sdf(g.glyph, w.weight, a);
            const bool hb = f.source->render_sdf(g.glyph, w.weight, b);
            // Having no image is a valid result, but both fonts must agree on it. The count of
            // drawn glyphs below keeps the test from passing when neither font draws anything.
            ASSERT_EQ(ha, hb) << "glyph " << g.glyph << " @" << w.weight;
            if (!ha) continue;
            ++drawn;
            EXPECT_EQ(a.width, b.width);
            EXPECT_EQ(a.height, b.height);
            EXPECT_EQ(a.left, b.left);
            EXPECT_EQ(a.top, b.top);
            EXPECT_EQ(a.pixels, b.pixels) << "glyph " << g.glyph << " @" << w.weight;
        }
        EXPECT_GT(drawn, 200) << w.weight;
    }
}

TEST(BakedFonts, GameWeightsAreBakedAndOthersUseTheNearest) {
    FontPair f = font_pair();
    ASSERT_TRUE(f.baked);
    EXPECT_EQ(f.baked->weights(), (std::vector<float>{700.0f, 800.0f, 900.0f}));
    // The interface's and the floating texts' own weights are among them.
    const Theme theme;
    // Getting the same number back means that the weight is baked exactly; any other weight would
    // come back as its nearest neighbour.
    EXPECT_EQ(f.baked->baked_weight(theme.font_weight), theme.font_weight);
    EXPECT_EQ(f.baked->baked_weight(theme.button_font_weight), theme.button_font_weight);
    struct Case {
        float asked;
        float used;
    };
    // 740 is 40 from 700 and 60 from 800, so it gives 700; 851 is 49 from 900 and 51 from 800, so
    // it gives 900. Weights beyond either end take the end. NaN compares false with every number,
    // so it needs a defined answer, the first weight.
    const Case cases[] = {{400, 700}, {300, 700}, {740, 700}, {760, 800}, {851, 900},
                          {2000, 900}, {-5, 700}, {NAN, 700}};
    for (const Case& c : cases) EXPECT_EQ(f.baked->baked_weight(c.asked), c.used) << c.asked;
}

// Glyph index 0 is the font format's missing-glyph entry, so a result other than 0 means that the
// character has a glyph of its own.
TEST(BakedFonts, EveryLanguageCharacterIsBaked) {
    FontPair f = font_pair();
    ASSERT_TRUE(f.baked);
    for (const std::string& text : lang_texts())
        for (uint32_t cp : drawable_codepoints(text)) EXPECT_NE(f.baked->glyph_index(cp), 0u) << "U+" << std::hex << cp;
    // And the whole Vietnamese alphabet, for texts that come from outside.
    for (uint32_t cp : base_codepoints()) EXPECT_NE(f.baked->glyph_index(cp), 0u) << "U+" << std::hex << cp;
}

TEST(BakedFonts, CutShortOrCorruptFontsAreRefused) {
    const std::string good = read_all(build_baked(FONT, FONT_BAKED_SUFFIX));
    BakedFont out;
    ASSERT_TRUE(decode_baked_font(good, out));
    // Cuts near the front (the tables) and all through the packed images.
    std::vector<size_t> cuts;
    // The first 2000 bytes are cut every 37 bytes, the rest in steps of a fortieth of the file,
    // and last with a single byte missing. Each cut decompresses or checks part of a large file,
    // so trying every length would be slow.
    for (size_t n = 0; n < 2000 && n < good.size(); n += 37) cuts.push_back(n);
    for (size_t n = 2000; n < good.size(); n += good.size() / 40) cuts.push_back(n);
    cuts.push_back(good.size() - 1);
    for (size_t n : cuts) {
        std::string err;
        EXPECT_FALSE(decode_baked_font(std::string_view(good).substr(0, n), out, &err)) << n;
        EXPECT_FALSE(err.empty());
        // out still holds the good font from the first decode on the first pass, so this shows
        // that a refusal also empties the caller's object.
        EXPECT_TRUE(out.weights.empty());
    }
    // Damaged bytes in the tables: the checksum refuses them.
    for (size_t at : {size_t(12), size_t(40), good.size() / 8}) {
        // Byte 12 is the first byte of the tables, after eight leading bytes and a four-byte size.
        // Looking for \"damaged\" in the error makes sure that the checksum caught the change and
        // not a later check of the values.
        std::string bad = good;
        bad[at] = char(bad[at] ^ 0x20);
        std::string err;
        EXPECT_FALSE(decode_baked_font(bad, out, &err)) << at;
        EXPECT_NE(err.find("damaged"), std::string::npos) << at << ": " << err;
    }
}

TEST(BakedFonts, InconsistentTablesAreRefused) {
    BakedFont good;
    ASSERT_TRUE(decode_baked_font(read_all(build_baked(FONT, FONT_BAKED_SUFFIX)), good));
    ASSERT_GE(good.weights.size(), 2u);
    // The glyph whose image ends the last block.
    auto last_image = [](BakedWeight& w) -> BakedGlyph& {
        // An image that ends exactly at the end of the last block leaves no slack: one more row,
        // or an offset one higher, goes outside the block.
        for (BakedGlyph& g : w.glyphs)
            if (g.has_image && g.block + 1 == w.blocks.size() &&
                g.offset + uint32_t(g.width * g.height) == w.blocks[g.block].unpacked)
                return g;
        // The function has to return a reference, so the first glyph stands in after the failure
        // is recorded.
        ADD_FAILURE() << "no glyph ends the last block";
        return w.glyphs.front();
    };
    struct Case {
        const char* what;
        std::function<void(BakedFont&)> damage;
        const char* reason;
    };
    // Each entry damages one rule of the tables and names a word its error must contain. The
    // encoder writes a checksum that fits the damaged tables, so the decoder gets as far as the
    // rule itself. A repeated kerning pair is refused as unsorted, which means that the keys must
    // strictly increase.
    const Case cases[] = {
        {"image in a block that does not exist",
         [&](BakedFont& f) { last_image(f.weights[0]).block = uint32_t(f.weights[0].blocks.size()); }, "outside"},
        {"image past its block's end",
         [&](BakedFont& f) {
             // Example: with a block of 1000 bytes and an image of 10 by 12, the last valid offset
             // is 880. This sets 881, so the image would end one byte past the block.
             BakedGlyph& g = last_image(f.weights[1]);
             g.offset = f.weights[1].blocks[g.block].unpacked - uint32_t(g.width * g.height) + 1;
         },
         "outside"},
        {"image taller than its block", [&](BakedFont& f) { last_image(f.weights[0]).height += 1; }, "outside"},
        {"image without pixels", [&](BakedFont& f) { last_image(f.weights[0]).width = 0; }, "empty"},
        {"block larger than a reader allocates",
         [](BakedFont& f) { f.weights[0].blocks[0].unpacked = BAKED_FONT_MAX_BLOCK + 1; }, "too large"},
        {"blocks that add up past the packed images", [](BakedFont& f) { f.weights[2].packed.pop_back(); }, "size"},
        {"kerning out of order", [](BakedFont& f) { std::swap(f.weights[0].kerning[3], f.weights[0].kerning[4]); },
         "sorted"},
        {"kerning pair twice", [](BakedFont& f) { f.weights[1].kerning[8] = f.weights[1].kerning[7]; }, "sorted"},
        {"glyphs out of order", [](BakedFont& f) { std::swap(f.weights[0].glyphs[1], f.weights[0].glyphs[2]); },
         "sorted"},
        {"advance not a number", [](BakedFont& f) { f.weights[0].glyphs[5].advance = NAN; }, "advance"},
        {"weights out of order", [](BakedFont& f) { std::swap(f.weights[0], f.weights[1]); }, "sorted"},
        {"no kerning unit", [](BakedFont& f) { f.kern_units_per_em = 0; }, "metrics"},
        {"code points out of order", [](BakedFont& f) { std::swap(f.codepoints[0], f.codepoints[1]); }, "sorted"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so damage does not add up from case to case.
        BakedFont bad = good;
        c.damage(bad);
        BakedFont out;
        std::string err;
        EXPECT_FALSE(decode_baked_font(encode_baked_font(bad), out, &err)) << c.what;
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.what << ": " << err;
        EXPECT_TRUE(out.weights.empty()) << c.what;
    }
    // The unchanged font still encodes to a file that decodes (the cases above fail for their own reason).
    BakedFont again;
    EXPECT_TRUE(decode_baked_font(encode_baked_font(good), again));
}

TEST(BakedFonts, DamagedImagesAreNotDrawnAndTheRestAre) {
    BakedFont b;
    ASSERT_TRUE(decode_baked_font(read_all(build_baked(FONT, FONT_BAKED_SUFFIX)), b));
    BakedWeight& w = b.weights[0];
    ASSERT_GE(w.blocks.size(), 3u);
    // Damage block 1 in its compressed body and block 2 in its checksum (the stream's last byte):
    // both still inflate without error to the right size, only the checksum tells.
    const BakedImageBlock b1 = w.blocks[1];
    // Each record gives its block's start and size within the weight's packed bytes. Those bytes
    // are changed directly below, while the records stay correct.
    const BakedImageBlock b2 = w.blocks[2];
    w.packed[b1.start + b1.size / 2] = char(w.packed[b1.start + b1.size / 2] ^ 0x01);
    w.packed[b2.start + b2.size - 1] = char(w.packed[b2.start + b2.size - 1] ^ 0x01);
    std::vector<uint8_t> pixels;
    // Block 0 must still unpack although its neighbours are damaged: each block is compressed and
    // checked on its own.
    EXPECT_TRUE(unpack_baked_block(w, 0, pixels));
    EXPECT_EQ(pixels.size(), w.blocks[0].unpacked);
    EXPECT_FALSE(unpack_baked_block(w, 1, pixels));
    // The buffer still held block 0's pixels, so a refused block has to clear it.
    EXPECT_TRUE(pixels.empty());
    EXPECT_FALSE(unpack_baked_block(w, 2, pixels));
    // The block count is the first index past the end and is refused like a damaged block.
    EXPECT_FALSE(unpack_baked_block(w, w.blocks.size(), pixels));
    // A font made from it draws the glyphs of whole blocks and refuses the others (again on a second ask).
    const float weight = w.weight;
    std::shared_ptr<Font> f = Font::from_baked(std::move(b));
    ASSERT_TRUE(f);
    int drawn = 0, refused = 0;
    GlyphSdf sdf;
    // The second pass asks for the same glyphs again, so a block that failed once must not be
    // taken as good later. Both counts cover both passes.
    for (int pass = 0; pass < 2; ++pass) {
        for (const BakedGlyph& g : f->baked().weights[0].glyphs) {
            if (!g.has_image) continue;
            const bool ok = f->render_sdf(g.glyph, weight, sdf);
            EXPECT_EQ(ok, g.block != 1 && g.block != 2) << "glyph " << g.glyph << " in block " << g.block;
            (ok ? drawn : refused) += 1;
        }
    }
    EXPECT_GT(drawn, 100);
    EXPECT_GT(refused, 4);
}

TEST(BakedFonts, DamagedTablesWithAGoodChecksumAreRefusedOrSafeToUse) {
    // Damage the checksum cannot see (it is made again after the damage), one byte at a time all
    // through the tables: either the font is refused, or drawing with it stays inside its data
    // (the sanitizer build runs this too).
    const std::string good = read_all(build_baked(FONT, FONT_BAKED_SUFFIX));
    // Layout used here: eight bytes, a four-byte table size, the tables, then a four-byte
    // checksum. That makes 16 bytes besides the tables, hence the size check below.
    ByteReader head(good);
    head.raw(8);
    const uint32_t tables_size = head.u32();
    ASSERT_TRUE(head.ok() && 16 + size_t(tables_size) <= good.size());
    struct Damage {
        size_t at;
        uint8_t flip;
    };
    std::vector<Damage> damages;
    // The first 80 bytes get three damages each, 240 in all: the lowest bit, the highest bit and
    // all bits flipped.
    for (size_t at = 0; at < 80; ++at)  // the metrics and the first code points, three ways each
        for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) damages.push_back({at, flip});
    // The tables are long, so from here one byte in 251 is damaged.
    for (size_t at = 80; at < tables_size; at += 251) damages.push_back({at, uint8_t(0xFF)});  // then all through
    int refused = 0, used = 0;
    std::vector<ShapedGlyph> shaped;
    GlyphSdf sdf;
    std::string bad = good;
    for (const Damage& d : damages) {
        // Puts back only the tables, which undoes the previous damage without copying the whole
        // file for each round. The old checksum needs no restoring, as it is overwritten below.
        std::copy_n(good.begin() + 12, tables_size, bad.begin() + 12);
        bad[12 + d.at] = char(uint8_t(bad[12 + d.at]) ^ d.flip);
        const uint32_t sum = adler32(std::string_view(bad).substr(12, tables_size));
        // Stored lowest byte first: a sum of 0x11223344 is written as 44 33 22 11.
        for (int i = 0; i < 4; ++i) bad[12 + tables_size + size_t(i)] = char((sum >> (8 * i)) & 0xFF);
        BakedFont b;
        if (!decode_baked_font(bad, b)) {
            ++refused;
            continue;
        }
        ++used;
        std::shared_ptr<Font> f = Font::from_baked(std::move(b));
        if (!f) continue;
        for (float weight : f->weights()) {
            f->shape("AV Tiếng Việt 1-1", weight, shaped);
            // Two images (each unpacks a block: the costly part under the sanitizers).
            for (uint32_t cp : {uint32_t('A'), uint32_t(U'ệ')}) {
                // Damage may have changed the character table, so a glyph that cannot be drawn is
                // accepted. What is drawn must have as many pixels as its width times its height.
                if (!f->render_sdf(f->glyph_index(cp), weight, sdf)) continue;
                EXPECT_EQ(sdf.pixels.size(), size_t(sdf.width) * size_t(sdf.height)) << "byte " << d.at;
            }
        }
    }
    EXPECT_GT(refused, 100);  // the checks see most damages of counts, sizes and order
    EXPECT_GT(used, 100);     // and values such as advances stay usable, harmlessly
}

TEST(BakedFonts, LoaderUsesAnUpToDateBakeAndRebakesAChangedFont) {
    RootsGuard guard;
    BakedFont b;
    // Read before the roots are moved, while the baked path still leads to the build's folder.
    ASSERT_TRUE(decode_baked_font(read_all(build_baked(FONT, FONT_BAKED_SUFFIX)), b));
    const std::string res = temp_dir("font_res");
    const std::string baked = temp_dir("font_out");
    // The copy has another name but the same bytes, so the bake stamped for the original still
    // counts as up to date: the match is by content, not by name.
    fs::copy_file(res_path(FONT), fs::path(res) / "Font.ttf");
    set_res_root(res);
    set_baked_root(baked);
    // 0.625 is five eighths, exact in binary, so it can be compared with exact equality after
    // encoding and decoding.
    b.ascent = 0.625f;  // a mark of the baked file
    write_all(baked_path("Font.ttf", FONT_BAKED_SUFFIX), encode_baked_font(b));
    std::shared_ptr<Font> f = Font::load(res_path("Font.ttf"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->ascent(), 0.625f);
    // Loading the baked file by its own path works too (the browser's packed data).
    f = Font::load(baked_path("Font.ttf", FONT_BAKED_SUFFIX));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->ascent(), 0.625f);

    // Another font file under the same name: the baked file is not used, the file is baked now.
    b.source_hash ^= 1;
    write_all(baked_path("Font.ttf", FONT_BAKED_SUFFIX), encode_baked_font(b));
    // The same path as in the first load, now with another result expected, so Font::load must not
    // hand back the font it gave before.
    f = Font::load(res_path("Font.ttf"));
    ASSERT_TRUE(f);
    EXPECT_NE(f->ascent(), 0.625f);
    EXPECT_NE(f->glyph_index(U'ế'), 0u);
    EXPECT_FALSE(Font::load(res + "/missing.ttf"));
    fs::remove_all(res);
    fs::remove_all(baked);
}

namespace {

// Runs the baker; its exit status and what it printed.
struct BakeRun {
    // Stays -1 if the program could not be started or did not exit normally, so it cannot be
    // mistaken for success.
    int status = -1;
    std::string out;
};

BakeRun run_baker(const std::string& res, const std::string& out) {
    BakeRun r;
    // Error output is joined to normal output so that the baker's messages appear in the test's
    // failure text.
    const std::string cmd = "'" ZUL_BAKE "' --res='" + res + "' --out='" + out + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    // A line longer than the buffer arrives in pieces, which the appending joins again.
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r.out += buf;
    // Called after the output has been read to its end; it waits for the program and returns a
    // wait status, from which the exit code still has to be taken.
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace

TEST(Baker, MakesMissingOrDamagedFilesAgainAndRestampsOnlyThen) {
    const std::string res = temp_dir("baker_res");
    const std::string out = temp_dir("baker_out");
    fs::create_directories(fs::path(res) / "assets/models/q");
    fs::create_directories(fs::path(res) / "assets/fonts");
    for (const char* f : {"Key.gltf", "Key.bin"})
        fs::copy_file(res_path(std::string("assets/models/q_icons/") + f), fs::path(res) / "assets/models/q" / f);
    fs::copy_file(res_path(FONT), fs::path(res) / "assets/fonts/Font.ttf");
    const std::string model = out + "/assets/models/q/Key.gltf" + MODEL_TEMPLATE_SUFFIX;
    const std::string font = out + "/assets/fonts/Font.ttf" + FONT_BAKED_SUFFIX;
    const std::string stamp = out + "/.stamp";

    BakeRun r = run_baker(res, out);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("models 1 baked, 0 up to date; fonts 1 baked"), std::string::npos) << r.out;
    const std::string model_bytes = read_all(model);
    const std::string font_bytes = read_all(font);
    ASSERT_FALSE(model_bytes.empty());
    ASSERT_FALSE(font_bytes.empty());
    // The stamp lists the baked files relative to the output folder, models before fonts, each
    // ended by a newline. It is compared as a whole, so order matters too.
    const std::string listing = std::string("assets/models/q/Key.gltf") + MODEL_TEMPLATE_SUFFIX + "\n" +
                                "assets/fonts/Font.ttf" + FONT_BAKED_SUFFIX + "\n";
    EXPECT_EQ(read_all(stamp), listing);

    // Nothing changed: nothing baked, the stamp left alone (what packs the folder does not repack).
    const auto stamped = fs::last_write_time(stamp);
    r = run_baker(res, out);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("models 0 baked, 1 up to date; fonts 0 baked, 1 up to date"), std::string::npos) << r.out;
    EXPECT_EQ(fs::last_write_time(stamp), stamped);

    // Baked files deleted or damaged by hand are made again, the same as before, and restamped.
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* expect;
    };
    // The cases run in order on the same folders, and each run must repair the damage before the
    // next case starts. In the last one nothing is baked, yet the stamp has to be written again.
    const Case cases[] = {
        {"model deleted", [&] { fs::remove(model); }, "models 1 baked, 0 up to date; fonts 0 baked, 1 up to date"},
        {"font deleted", [&] { fs::remove(font); }, "models 0 baked, 1 up to date; fonts 1 baked, 0 up to date"},
        {"font's last image damaged",
         [&] {
             std::string b = font_bytes;
             // The table checksum does not cover the packed images, so the baker has to check
             // those as well before it calls the font up to date.
             b[b.size() - 9] = char(b[b.size() - 9] ^ 0x04);
             write_all(font, b);
         },
         "models 0 baked, 1 up to date; fonts 1 baked, 0 up to date"},
        {"stamp deleted", [&] { fs::remove(stamp); }, "models 0 baked, 1 up to date; fonts 0 baked, 1 up to date"},
    };
    for (const Case& c : cases) {
        c.spoil();
        // An hour old, so that a rewrite shows whatever the clock's resolution.
        const auto aged = fs::file_time_type::clock::now() - std::chrono::hours(1);
        // The last case has deleted the stamp, and setting the time of a missing file would throw
        // without an error code to receive the failure.
        std::error_code no_stamp;
        fs::last_write_time(stamp, aged, no_stamp);
        r = run_baker(res, out);
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.out;
        EXPECT_NE(r.out.find(c.expect), std::string::npos) << c.what << ": " << r.out;
        // Files made again must match the first bake byte for byte, so baking the same source has
        // to give the same result each time.
        EXPECT_EQ(read_all(model), model_bytes) << c.what;
        EXPECT_EQ(read_all(font), font_bytes) << c.what;
        EXPECT_GT(fs::last_write_time(stamp), aged) << c.what;
        EXPECT_EQ(read_all(stamp), listing) << c.what;
    }
    fs::remove_all(res);
    fs::remove_all(out);
}
