/*
 * Turns a model file read by assimp into a ModelTemplate that owns copies of all its data, since
 * the scene belongs to an Importer that is gone when import_model_file returns. Materials are
 * converted first, because meshes look them up by assimp's index. The node tree follows, built by
 * recursion with each node's meshes joined into one Mesh, and the animation clips come last with
 * their times changed to seconds. A scene that cannot be read ends the import with nullptr, while
 * a texture that cannot be read only leaves its material without one.
 */
#include "engine/render/model_bake.h"

#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <filesystem>

#include "engine/core/image.h"

namespace zul {

namespace {

// glm's constructor takes whole columns, so a1, b1, c1, d1 become the first one. The translation
// a4, b4, c4 lands in m[3], where decompose_transform reads it.
glm::mat4 to_glm(const aiMatrix4x4& m) {
    // assimp matrices are row-major; glm is column-major.
    return glm::mat4(m.a1, m.b1, m.c1, m.d1, m.a2, m.b2, m.c2, m.d2, m.a3, m.b3, m.c3, m.d3, m.a4, m.b4, m.c4, m.d4);
}

// The AI_MATKEY macros expand to three arguments (key, type, index), which is why a call passes
// one macro for three parameters. The colour means something only when `found` is true.
Color read_color(const aiMaterial* m, const char* key, unsigned type, unsigned idx, bool& found) {
    aiColor4D c(1, 1, 1, 1);
    found = m->Get(key, type, idx, c) == AI_SUCCESS;
    return Color(c.r, c.g, c.b, c.a);
}

MaterialPtr convert_material(const aiMaterial* am, const aiScene* scene, const std::string& dir) {
    auto m = std::make_shared<Material>();
    aiString name;
    if (am->Get(AI_MATKEY_NAME, name) == AI_SUCCESS) m->name = name.C_Str();
    bool found = false;
    Color base = read_color(am, AI_MATKEY_BASE_COLOR, found);
    // The second read overwrites `found`, so afterwards it is true when either key was present.
    // With neither, the Material's own default albedo stays.
    if (!found) base = read_color(am, AI_MATKEY_COLOR_DIFFUSE, found);  // FBX has only diffuse
    if (found) m->albedo = base;
    float opacity = 1.0f;
    // Opacity multiplies the alpha the colour already has: alpha 0.5 with opacity 0.5 gives 0.25,
    // and the next test then marks the material transparent. The 0.999 limit keeps a value that is
    // just short of 1 through rounding opaque.
    if (am->Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS && opacity < 0.999f) m->albedo.a *= opacity;
    if (m->albedo.a < 0.999f) m->transparent = true;
    float rough = 1.0f;
    if (am->Get(AI_MATKEY_ROUGHNESS_FACTOR, rough) == AI_SUCCESS) m->roughness = rough;
    float metal = 0.0f;
    if (am->Get(AI_MATKEY_METALLIC_FACTOR, metal) == AI_SUCCESS)
        m->metalness = metal;
    else if (am->Get(AI_MATKEY_REFLECTIVITY, metal) == AI_SUCCESS)  // FBX keeps metallic as reflectivity
        m->metalness = metal;
    aiColor3D em(0, 0, 0);
    // A black emissive colour counts as no emission, so the flag is not set for files that merely
    // write the key with zeros.
    if (am->Get(AI_MATKEY_COLOR_EMISSIVE, em) == AI_SUCCESS && (em.r > 0 || em.g > 0 || em.b > 0)) {
        m->emission_enabled = true;
        m->emission = Color(em.r, em.g, em.b);
    }
    aiString tex_path;
    // Only the first texture of a slot is used. The diffuse slot is tried just when the base
    // colour slot has none, so tex_path comes from the one that succeeded.
    if (am->GetTexture(aiTextureType_BASE_COLOR, 0, &tex_path) == AI_SUCCESS ||
        am->GetTexture(aiTextureType_DIFFUSE, 0, &tex_path) == AI_SUCCESS) {
        if (const aiTexture* emb = scene->GetEmbeddedTexture(tex_path.C_Str())) {
            Image img;
            // In assimp a height of 0 marks a compressed image (PNG, JPEG and the like) held as a
            // block of bytes, with mWidth as its length in bytes. Otherwise pcData holds width
            // times height raw texels.
            if (emb->mHeight == 0) {
                img = decode_image(reinterpret_cast<const uint8_t*>(emb->pcData), emb->mWidth);
            } else {
                img = make_image(static_cast<int>(emb->mWidth), static_cast<int>(emb->mHeight));
                // aiTexel keeps its channels in the order b, g, r, a, so they are copied by name
                // into RGBA and not as a block. Texel 2 fills bytes 8 to 11. The cast comes before
                // the multiplication so that the product is not cut to 32 bits.
                for (size_t i = 0; i < static_cast<size_t>(emb->mWidth) * emb->mHeight; ++i) {
                    img.pixels[i * 4] = emb->pcData[i].r;
                    img.pixels[i * 4 + 1] = emb->pcData[i].g;
                    img.pixels[i * 4 + 2] = emb->pcData[i].b;
                    img.pixels[i * 4 + 3] = emb->pcData[i].a;
                }
            }
            if (!img.empty()) m->albedo_texture = std::make_shared<Texture>(std::move(img));
        } else {
            std::string p = tex_path.C_Str();
            std::string full = (std::filesystem::path(dir) / p).string();
            if (auto t = load_texture(full)) m->albedo_texture = t;
        }
    }
    return m;
}

// Assimp splits geometry by material, so one node can refer to several aiMesh objects; each
// becomes a surface of a single Mesh. A mesh used by two nodes is copied for each. The result is
// nullptr when no surface was added.
MeshPtr convert_meshes(const aiNode* n, const aiScene* scene, const std::vector<MaterialPtr>& mats) {
    if (n->mNumMeshes == 0) return nullptr;
    auto mesh = std::make_shared<Mesh>();
    mesh->name = n->mName.C_Str();
    for (unsigned k = 0; k < n->mNumMeshes; ++k) {
        const aiMesh* am = scene->mMeshes[n->mMeshes[k]];
        if (!(am->mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;  // points and lines are not drawn
        std::vector<Vertex> verts(am->mNumVertices);
        for (unsigned v = 0; v < am->mNumVertices; ++v) {
            verts[v].pos = {am->mVertices[v].x, am->mVertices[v].y, am->mVertices[v].z};
            if (am->mNormals) verts[v].normal = {am->mNormals[v].x, am->mNormals[v].y, am->mNormals[v].z};
            // The v coordinate is flipped: 0.25 from assimp is stored as 0.75. Vertices without
            // normals or texture coordinates keep the defaults of Vertex.
            if (am->mTextureCoords[0]) verts[v].uv = {am->mTextureCoords[0][v].x, 1.0f - am->mTextureCoords[0][v].y};
        }
        std::vector<uint32_t> idx;
        idx.reserve(static_cast<size_t>(am->mNumFaces) * 3);
        for (unsigned f = 0; f < am->mNumFaces; ++f) {
            const aiFace& face = am->mFaces[f];
            // Skipping other faces keeps the index count a multiple of three, which
            // decode_model_template insists on.
            if (face.mNumIndices != 3) continue;
            idx.insert(idx.end(), {face.mIndices[0], face.mIndices[1], face.mIndices[2]});
        }
        MaterialPtr mat = am->mMaterialIndex < mats.size() ? mats[am->mMaterialIndex] : nullptr;
        mesh->add_surface(std::move(verts), std::move(idx), mat);
    }
    return mesh->surfaces.empty() ? nullptr : mesh;
}

// Appends n and its whole subtree to t.nodes and returns the index of n. The parent is pushed
// before its children, so a child's index is always the larger one; decode_model_template refuses
// a tree that breaks this. `extra` goes in front of this node's own matrix only, as the children
// already inherit it through their parent.
int add_node(ModelTemplate& t, const aiNode* n, const glm::mat4& extra, const aiScene* scene) {
    ModelNode mn;
    mn.name = n->mName.C_Str();
    decompose_transform(extra * to_glm(n->mTransformation), mn.position, mn.rotation, mn.scale);
    mn.mesh = convert_meshes(n, scene, t.materials);
    int index = static_cast<int>(t.nodes.size());
    t.nodes.push_back(mn);
    for (unsigned c = 0; c < n->mNumChildren; ++c) {
        int ci = add_node(t, n->mChildren[c], glm::mat4(1.0f), scene);
        // The parent is looked up by index again because the recursion grows t.nodes, and a
        // reference taken earlier could dangle. For a node 0 with children A and C, where A has a
        // child B, the indices are A 1, B 2, C 3, and node 0 lists 1 and 3.
        t.nodes[static_cast<size_t>(index)].children.push_back(ci);
    }
    return index;
}

}  // namespace

ModelPtr import_model_file(const std::string& full, std::string* error) {
    Assimp::Importer importer;
    // Never merge nodes or materials: parts are found by node name and materials by name.
    unsigned flags = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals |
                     aiProcess_SortByPType | aiProcess_ValidateDataStructure;
    const aiScene* scene = importer.ReadFile(full, flags);
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        if (error) *error = importer.GetErrorString();
        return nullptr;
    }
    auto t = std::make_shared<ModelTemplate>();
    t->path = full;
    t->name = std::filesystem::path(full).stem().string();
    std::string dir = std::filesystem::path(full).parent_path().string();
    // Exactly one entry is added per scene material, in scene order, so that mMaterialIndex can
    // index this list directly.
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) t->materials.push_back(convert_material(scene->mMaterials[i], scene, dir));
    // assimp adds a root of its own ("ROOT" for glTF, "RootNode" for FBX) above the file's
    // top-level nodes; that one is dropped (its transform carried into its children) so that the
    // file's top-level parts hang directly under the instance root. A file whose scene has a
    // single top node gets that node itself as the assimp root: it is kept as a real part.
    const aiNode* root = scene->mRootNode;
    std::string root_name = root->mName.C_Str();
    // The root must also have no meshes, or dropping it would lose geometry.
    bool synthetic = root->mNumMeshes == 0 && (root_name.empty() || root_name == "ROOT" || root_name == "RootNode");
    if (synthetic) {
        glm::mat4 root_m = to_glm(root->mTransformation);
        for (unsigned c = 0; c < root->mNumChildren; ++c)
            t->roots.push_back(add_node(*t, root->mChildren[c], root_m, scene));
    } else {
        t->roots.push_back(add_node(*t, root, glm::mat4(1.0f), scene));
    }
    for (unsigned a = 0; a < scene->mNumAnimations; ++a) {
        const aiAnimation* an = scene->mAnimations[a];
        auto clip = std::make_shared<AnimationClip>();
        clip->name = an->mName.C_Str();
        // A clip of 60 ticks at 30 ticks per second gets a length of 2 seconds. Without a rate the
        // divisor is 1, so ticks are taken as seconds.
        double tps = an->mTicksPerSecond > 0.0 ? an->mTicksPerSecond : 1.0;  // keys are in ticks
        clip->length = an->mDuration / tps;
        for (unsigned ch = 0; ch < an->mNumChannels; ++ch) {
            const aiNodeAnim* na = an->mChannels[ch];
            AnimationTrack tr;
            tr.node = na->mNodeName.C_Str();
            for (unsigned k = 0; k < na->mNumPositionKeys; ++k) {
                const auto& key = na->mPositionKeys[k];
                tr.position.push_back({key.mTime / tps, {key.mValue.x, key.mValue.y, key.mValue.z}});
            }
            for (unsigned k = 0; k < na->mNumRotationKeys; ++k) {
                const auto& key = na->mRotationKeys[k];
                // The glm::quat constructor takes w first.
                tr.rotation.push_back({key.mTime / tps, glm::quat(key.mValue.w, key.mValue.x, key.mValue.y, key.mValue.z)});
            }
            for (unsigned k = 0; k < na->mNumScalingKeys; ++k) {
                const auto& key = na->mScalingKeys[k];
                tr.scale.push_back({key.mTime / tps, {key.mValue.x, key.mValue.y, key.mValue.z}});
            }
            clip->tracks.push_back(std::move(tr));
        }
        t->clips.push_back(clip);
    }
    return t;
}

}  // namespace zul
