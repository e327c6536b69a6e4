// Checks generated model files the way the game's importer reads them (assimp), used by
// make_all.sh after the Blender export. Built on the fly by that script; not part of the game.
//   check_models dump FILE           prints nodes, meshes, materials, clips and the bounding box
//   check_models tank FILE...        each must hold Tank_Turret, Tank_Gun, the five recolour
//                                    materials and a clip ending in "Forward"; < 3000 triangles
//   check_models prop FILE...        each must load, have meshes and stand on its origin; < 800 triangles
//   check_models icon FILE...        each must load and have meshes; < 800 triangles
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr unsigned IMPORT_FLAGS = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                  aiProcess_GenSmoothNormals | aiProcess_SortByPType |
                                  aiProcess_ValidateDataStructure;

struct Box {
    aiVector3D lo{FLT_MAX, FLT_MAX, FLT_MAX};
    aiVector3D hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    bool empty() const { return lo.x > hi.x; }
    void add(const aiVector3D& p) {
        lo.x = std::min(lo.x, p.x); lo.y = std::min(lo.y, p.y); lo.z = std::min(lo.z, p.z);
        hi.x = std::max(hi.x, p.x); hi.y = std::max(hi.y, p.y); hi.z = std::max(hi.z, p.z);
    }
};

struct Stats {
    Box box;
    unsigned triangles = 0;
    std::set<std::string> nodes;
};

// Walks the node tree, carrying each mesh into the root frame for the box.
void walk(const aiScene* sc, const aiNode* n, const aiMatrix4x4& parent, Stats& st, int depth, bool print) {
    const aiMatrix4x4 world = parent * n->mTransformation;
    st.nodes.insert(n->mName.C_Str());
    if (print) {
        aiVector3D scale, pos;
        aiQuaternion rot;
        n->mTransformation.Decompose(scale, rot, pos);
        std::printf("%*s%s  pos(%.3f %.3f %.3f) rot(%.3f %.3f %.3f %.3f) scale(%.3f %.3f %.3f) meshes=%u\n",
                    depth * 2, "", n->mName.C_Str(), pos.x, pos.y, pos.z, rot.w, rot.x, rot.y, rot.z,
                    scale.x, scale.y, scale.z, n->mNumMeshes);
    }
    for (unsigned i = 0; i < n->mNumMeshes; ++i) {
        const aiMesh* m = sc->mMeshes[n->mMeshes[i]];
        st.triangles += m->mNumFaces;
        for (unsigned v = 0; v < m->mNumVertices; ++v) st.box.add(world * m->mVertices[v]);
    }
    for (unsigned c = 0; c < n->mNumChildren; ++c) walk(sc, n->mChildren[c], world, st, depth + 1, print);
}

std::vector<std::string> material_names(const aiScene* sc) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < sc->mNumMaterials; ++i) {
        aiString name;
        sc->mMaterials[i]->Get(AI_MATKEY_NAME, name);
        out.push_back(name.C_Str());
    }
    return out;
}

bool has_forward_clip(const aiScene* sc) {
    for (unsigned i = 0; i < sc->mNumAnimations; ++i) {
        const std::string name = sc->mAnimations[i]->mName.C_Str();
        if (name.size() >= 7 && name.compare(name.size() - 7, 7, "Forward") == 0) return true;
    }
    return false;
}

// Returns the number of problems found in one file (0 = good).
int check(const std::string& kind, const std::string& path) {
    Assimp::Importer imp;
    const aiScene* sc = imp.ReadFile(path, IMPORT_FLAGS);
    if (sc == nullptr || sc->mRootNode == nullptr) {
        std::printf("FAIL %s: %s\n", path.c_str(), imp.GetErrorString());
        return 1;
    }
    Stats st;
    walk(sc, sc->mRootNode, aiMatrix4x4(), st, 0, kind == "dump");
    const std::vector<std::string> mats = material_names(sc);
    if (kind == "dump") {
        for (const std::string& m : mats) std::printf("material %s\n", m.c_str());
        for (unsigned i = 0; i < sc->mNumAnimations; ++i) {
            const aiAnimation* a = sc->mAnimations[i];
            std::printf("clip %s  %.1f ticks at %.1f/s, %u channels\n", a->mName.C_Str(), a->mDuration,
                        a->mTicksPerSecond, a->mNumChannels);
        }
        std::printf("box (%.3f %.3f %.3f)..(%.3f %.3f %.3f)  triangles %u\n", st.box.lo.x, st.box.lo.y,
                    st.box.lo.z, st.box.hi.x, st.box.hi.y, st.box.hi.z, st.triangles);
        return 0;
    }
    std::vector<std::string> problems;
    if (st.box.empty()) problems.push_back("no meshes");
    const unsigned budget = kind == "tank" ? 3000u : 800u;
    if (st.triangles >= budget) problems.push_back("too many triangles: " + std::to_string(st.triangles));
    if (kind == "tank") {
        for (const char* node : {"Tank_Turret", "Tank_Gun"})
            if (st.nodes.count(node) == 0) problems.push_back(std::string("missing node ") + node);
        for (const char* mat : {"Main", "Main_Light", "Main_Dark", "Main_Details", "Wheels"})
            if (std::find(mats.begin(), mats.end(), mat) == mats.end())
                problems.push_back(std::string("missing material ") + mat);
        if (!has_forward_clip(sc)) problems.push_back("no clip ending in Forward");
        const float len = st.box.hi.x - st.box.lo.x;
        if (len < 2.0f || len > 3.4f) problems.push_back("length along x out of range");
    }
    if (kind == "prop" && !st.box.empty() && std::fabs(st.box.lo.y) > 0.01f)
        problems.push_back("does not stand on its origin (lowest y " + std::to_string(st.box.lo.y) + ")");
    if (!st.box.empty() && st.box.hi.y - st.box.lo.y < 0.01f) problems.push_back("flat: no height");
    for (const std::string& p : problems) std::printf("FAIL %s: %s\n", path.c_str(), p.c_str());
    if (problems.empty())
        std::printf("ok   %-44s %5u tris  %.2f x %.2f x %.2f\n", path.c_str(), st.triangles,
                    st.box.hi.x - st.box.lo.x, st.box.hi.y - st.box.lo.y, st.box.hi.z - st.box.lo.z);
    return static_cast<int>(problems.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: check_models dump|tank|prop|icon FILE...\n");
        return 2;
    }
    const std::string kind = argv[1];
    int bad = 0;
    for (int i = 2; i < argc; ++i) bad += check(kind, argv[i]) != 0 ? 1 : 0;
    return bad == 0 ? 0 : 1;
}
