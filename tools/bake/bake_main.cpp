// The resource baker, run by the native build: writes the baked model templates and fonts that
// both the desktop and the browser builds load (they have no model importer or font library at
// run time). Every model under assets/models/ becomes <out>/assets/models/<name>.zmdl; every
// font under assets/fonts/ becomes <out>/assets/fonts/<name>.zfnt with the characters of the
// language files, the data files and the game's own texts, at the weights the game draws.
// A file whose baked form was made from the same input is left as it is, so a build that
// changed no asset bakes nothing; <out>/.stamp lists the baked files and changes only when one
// was baked.
//
//   zul_bake --res=DIR --out=DIR [--quiet]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/file_write.h"
#include "engine/core/hash.h"
#include "engine/core/res.h"
#include "engine/render/model_bake.h"
#include "engine/render/model_file.h"
#include "engine/text/font_bake.h"
#include "engine/text/font_file.h"

using namespace zul;
namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Files under a folder of the resource root with one of the extensions, sorted.
std::vector<std::string> files_under(const std::string& res, const std::string& dir,
                                     const std::vector<std::string>& exts) {
    std::vector<std::string> out;
    std::error_code ec;
    const fs::path root = fs::path(res) / dir;
    if (!fs::is_directory(root, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string ext = lower(it->path().extension().string());
        if (std::find(exts.begin(), exts.end(), ext) == exts.end()) continue;
        out.push_back(fs::relative(it->path(), res, ec).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The one file writer (temporary file, rename): a build stopped half way never leaves a
// cut-short baked file behind.
bool write_atomic(const std::string& path, const std::string& bytes) {
    std::string err;
    if (write_file_atomic(path, bytes, &err, MissingFolder::CREATE)) return true;
    std::fprintf(stderr, "zul_bake: %s\n", err.c_str());
    return false;
}

struct Counts {
    int baked = 0;
    int kept = 0;
    int failed = 0;
    std::vector<std::string> outputs;  // every baked file there is now, relative to the output folder
};

bool model_up_to_date(const std::string& out_path, const std::string& source) {
    std::string bytes;
    if (!read_file_bytes(out_path, bytes)) return false;
    BakedSource made_from;
    if (!decode_model_template(bytes, out_path, nullptr, &made_from)) return false;
    return made_from.size == source.size() && made_from.hash == hash_text(source);
}

// A glTF file's buffers live in .bin files beside it: the template depends on them too, so
// their bytes join the source that identifies the bake.
std::string model_inputs(const std::string& full) {
    std::string bytes;
    model_source_bytes(full, bytes);
    return bytes;
}

void bake_models(const std::string& res, const std::string& out, Counts& n) {
    for (const std::string& rel : files_under(res, "assets/models", {".gltf", ".glb", ".fbx"})) {
        const std::string full = (fs::path(res) / rel).string();
        const std::string target = (fs::path(out) / rel).string() + MODEL_TEMPLATE_SUFFIX;
        const std::string source = model_inputs(full);
        if (model_up_to_date(target, source)) {
            ++n.kept;
            n.outputs.push_back(rel + MODEL_TEMPLATE_SUFFIX);
            continue;
        }
        std::string err;
        ModelPtr m = import_model_file(full, &err);
        if (!m) {
            std::fprintf(stderr, "zul_bake: %s: %s\n", rel.c_str(), err.c_str());
            ++n.failed;
            continue;
        }
        const BakedSource src = baked_source_of(source);
        if (!write_atomic(target, encode_model_template(*m, src))) {
            std::fprintf(stderr, "zul_bake: cannot write %s\n", target.c_str());
            ++n.failed;
            continue;
        }
        ++n.baked;
        n.outputs.push_back(rel + MODEL_TEMPLATE_SUFFIX);
    }
}

// The characters the game can show: printable ASCII, the Vietnamese alphabet, and every character of the language
// files, the data files and the game's source (its fixed texts).
std::vector<uint32_t> game_codepoints(const std::string& res) {
    std::vector<uint32_t> cps = base_codepoints();
    std::vector<std::string> files = files_under(res, "lang", {".json"});
    for (const char* dir : {"data", "scripts", "addons", "engine"}) {
        std::vector<std::string> more = files_under(res, dir, {".json", ".cpp", ".h"});
        files.insert(files.end(), more.begin(), more.end());
    }
    for (const std::string& rel : files) {
        std::string text;
        if (!read_file_bytes((fs::path(res) / rel).string(), text)) continue;
        std::vector<uint32_t> more = drawable_codepoints(text);
        cps.insert(cps.end(), more.begin(), more.end());
    }
    std::sort(cps.begin(), cps.end());
    cps.erase(std::unique(cps.begin(), cps.end()), cps.end());
    return cps;
}

bool font_up_to_date(const std::string& out_path, FontSource& src, const std::vector<uint32_t>& cps) {
    std::string bytes;
    BakedFont old;
    if (!read_file_bytes(out_path, bytes) || !decode_baked_font(bytes, old)) return false;
    if (old.source_size != src.bytes().size() || old.source_hash != hash_bytes(src.bytes())) return false;
    if (old.sdf_em != Font::SDF_EM || old.sdf_spread != Font::SDF_SPREAD) return false;
    // Loading checks only the tables; a damaged image shows when it is unpacked.
    std::vector<uint8_t> pixels;
    for (const BakedWeight& w : old.weights)
        for (size_t b = 0; b < w.blocks.size(); ++b)
            if (!unpack_baked_block(w, b, pixels)) return false;
    std::vector<uint32_t> have;
    for (uint32_t cp : cps)
        if (src.glyph_index(cp) != 0) have.push_back(cp);
    if (have.size() != old.codepoints.size()) return false;
    for (size_t i = 0; i < have.size(); ++i)
        if (have[i] != old.codepoints[i].codepoint) return false;
    std::vector<float> ws;
    for (float w : BAKED_FONT_WEIGHTS) ws.push_back(src.effective_weight(w));
    std::sort(ws.begin(), ws.end());
    ws.erase(std::unique(ws.begin(), ws.end()), ws.end());
    if (ws.size() != old.weights.size()) return false;
    for (size_t i = 0; i < ws.size(); ++i)
        if (ws[i] != old.weights[i].weight) return false;
    return true;
}

void bake_fonts(const std::string& res, const std::string& out, Counts& n, bool quiet) {
    const std::vector<uint32_t> cps = game_codepoints(res);
    for (const std::string& rel : files_under(res, "assets/fonts", {".ttf", ".otf"})) {
        const std::string full = (fs::path(res) / rel).string();
        const std::string target = (fs::path(out) / rel).string() + FONT_BAKED_SUFFIX;
        std::unique_ptr<FontSource> src = FontSource::load(full);
        if (!src) {
            std::fprintf(stderr, "zul_bake: %s: cannot read the font\n", rel.c_str());
            ++n.failed;
            continue;
        }
        if (font_up_to_date(target, *src, cps)) {
            ++n.kept;
            n.outputs.push_back(rel + FONT_BAKED_SUFFIX);
            continue;
        }
        BakedFont baked;
        if (!bake_font(*src, cps, BAKED_FONT_WEIGHTS, baked)) {
            std::fprintf(stderr, "zul_bake: %s: the font cannot be baked (too many glyphs or fractional kerning)\n",
                         rel.c_str());
            ++n.failed;
            continue;
        }
        const std::string bytes = encode_baked_font(baked);
        if (!write_atomic(target, bytes)) {
            std::fprintf(stderr, "zul_bake: cannot write %s\n", target.c_str());
            ++n.failed;
            continue;
        }
        if (!quiet) {
            size_t kerns = 0;
            for (const BakedWeight& w : baked.weights) kerns += w.kerning.size();
            std::printf("zul_bake: %s: %zu characters, %zu weights, %zu kerning pairs, %zu bytes\n", rel.c_str(),
                        baked.codepoints.size(), baked.weights.size(), kerns, bytes.size());
        }
        ++n.baked;
        n.outputs.push_back(rel + FONT_BAKED_SUFFIX);
    }
}

// The stamp (<out>/.stamp) lists the baked files. It is rewritten only when a file was baked or
// the list changed, so what packs the baked folder (the browser build) repacks only then; the
// build runs the baker every time (nothing to do costs it about 60 ms), so a baked file that was
// deleted, damaged or made from other inputs is made again.
bool write_stamp(const std::string& out, const std::vector<std::string>& outputs, bool baked_any) {
    std::string list;
    for (const std::string& rel : outputs) list += rel + "\n";
    const std::string path = (fs::path(out) / ".stamp").string();
    std::string old;
    if (!baked_any && read_file_bytes(path, old) && old == list) return true;
    return write_atomic(path, list);
}

}  // namespace

int main(int argc, char** argv) {
    std::string res;
    std::string out;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--res=", 0) == 0) {
            res = a.substr(6);
        } else if (a.rfind("--out=", 0) == 0) {
            out = a.substr(6);
        } else if (a == "--quiet") {
            quiet = true;
        } else {
            std::fprintf(stderr, "zul_bake: unknown option %s\nusage: zul_bake --res=DIR --out=DIR [--quiet]\n",
                         a.c_str());
            return 2;
        }
    }
    if (res.empty() || out.empty()) {
        std::fprintf(stderr, "usage: zul_bake --res=DIR --out=DIR [--quiet]\n");
        return 2;
    }
    set_res_root(res);
    const auto t0 = std::chrono::steady_clock::now();
    Counts models;
    Counts fonts;
    bake_models(res, out, models);
    bake_fonts(res, out, fonts, quiet);
    std::vector<std::string> outputs = models.outputs;
    outputs.insert(outputs.end(), fonts.outputs.begin(), fonts.outputs.end());
    const bool stamped = write_stamp(out, outputs, models.baked + fonts.baked > 0);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!quiet)
        std::printf("zul_bake: models %d baked, %d up to date; fonts %d baked, %d up to date; %.0f ms\n", models.baked,
                    models.kept, fonts.baked, fonts.kept, ms);
    return models.failed + fonts.failed == 0 && stamped ? 0 : 1;
}
