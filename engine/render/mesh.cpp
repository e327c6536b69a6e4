/*
 * Owns the CPU geometry of meshes and the handles of their GPU copies, and generates the primitive
 * shapes. The make_ functions fill local vertex and index lists and pass them to add_surface,
 * which computes the box and moves the data in. Surfaces can be moved but not copied, so one
 * surface at a time owns a set of GL objects. merged() joins all surfaces into a cached copy that
 * the mesh owns. Front faces are wound counter-clockwise seen from outside.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/render/gl_device.h"

namespace zul {

namespace {
constexpr float PI = 3.14159265358979f;
}

namespace {
// Counting starts at 1, so the field's default of 0 is never handed out as a serial.
uint64_t next_surface_serial = 1;
}

Surface::Surface() : serial(next_surface_serial++) {}

// A moved-from surface arrives here with an empty Gpu, so the handles are released by the surface
// that took them over.
Surface::~Surface() { gl_release_surface(gpu); }

Surface::Surface(Surface&& o) noexcept
    : vertices(std::move(o.vertices)),
      indices(std::move(o.indices)),
      material(std::move(o.material)),
      aabb(o.aabb),
      slots(std::move(o.slots)),
      serial(o.serial),
      gpu(o.gpu) {
    // Without this reset both surfaces would hold the same GL names, and destroying the source
    // would release buffers the new owner still draws with.
    o.gpu = Gpu{};
}

Surface& Surface::operator=(Surface&& o) noexcept {
    if (this != &o) {
        // The old handles must be released before they are overwritten below. The self-assignment
        // check matters here, as a surface moved onto itself would release its own buffers.
        gl_release_surface(gpu);
        vertices = std::move(o.vertices);
        indices = std::move(o.indices);
        material = std::move(o.material);
        aabb = o.aabb;
        slots = std::move(o.slots);
        serial = o.serial;
        gpu = o.gpu;
        o.gpu = Gpu{};
    }
    return *this;
}

// The box is grown from the positions before the vector is moved away. Indices count from 0 within
// this surface and are not checked against the vertex count. Adding a surface may reallocate the
// list, so pointers and references to earlier surfaces do not survive the call.
size_t Mesh::add_surface(std::vector<Vertex> vertices, std::vector<uint32_t> indices, MaterialPtr material) {
    Surface s;
    for (const Vertex& v : vertices) s.aabb.expand(v.pos);
    s.vertices = std::move(vertices);
    s.indices = std::move(indices);
    s.material = std::move(material);
    surfaces.push_back(std::move(s));
    return surfaces.size() - 1;
}

Aabb Mesh::aabb() const {
    Aabb a;
    for (const Surface& s : surfaces) a = a.merged(s.aabb);
    return a;
}

// The cached copy is reused while the total vertex count stays the same, so edits that keep the
// count do not reach it. The mesh owns the result, and a rebuild destroys the surface returned
// before. Its material stays null; the slots tell which surface's material applies to a vertex.
Surface* Mesh::merged() const {
    size_t verts = 0;
    for (const Surface& s : surfaces) verts += s.vertices.size();
    if (_merged && _merged->vertices.size() == verts) return _merged.get();
    _merged = std::make_unique<Surface>();
    for (size_t i = 0; i < surfaces.size(); ++i) {
        const Surface& s = surfaces[i];
        // Taken before the vertices are appended, to shift this surface's indices. With surfaces
        // of 4 and 3 vertices the second has base 4, so its index 2 becomes 6, and the slots read
        // 0, 0, 0, 0, 1, 1, 1.
        uint32_t base = static_cast<uint32_t>(_merged->vertices.size());
        _merged->vertices.insert(_merged->vertices.end(), s.vertices.begin(), s.vertices.end());
        _merged->slots.insert(_merged->slots.end(), s.vertices.size(), static_cast<float>(i));
        for (uint32_t idx : s.indices) _merged->indices.push_back(base + idx);
        _merged->aabb = _merged->aabb.merged(s.aabb);
    }
    return _merged.get();
}

size_t Mesh::triangle_count() const {
    size_t n = 0;
    for (const Surface& s : surfaces) n += s.indices.size() / 3;
    return n;
}

namespace {

// Appends a quad (a, b, c, d counter-clockwise seen from the front) with one flat normal.
void add_quad(std::vector<Vertex>& v, std::vector<uint32_t>& idx, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d,
              glm::vec3 n) {
    // Each quad gets four vertices of its own, so neighbouring faces can meet at a hard edge with
    // different normals.
    uint32_t base = static_cast<uint32_t>(v.size());
    v.push_back({a, n, {0, 1}});
    v.push_back({b, n, {1, 1}});
    v.push_back({c, n, {1, 0}});
    v.push_back({d, n, {0, 0}});
    // Keep the front face counter-clockwise whatever order the corners came in.
    if (glm::dot(glm::cross(b - a, c - a), n) >= 0.0f)
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    else
        idx.insert(idx.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

}  // namespace

MeshPtr make_plane_mesh(glm::vec2 size) {
    auto m = std::make_shared<Mesh>();
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    float hx = size.x * 0.5f, hz = size.y * 0.5f;
    add_quad(v, idx, {-hx, 0, hz}, {hx, 0, hz}, {hx, 0, -hz}, {-hx, 0, -hz}, {0, 1, 0});
    m->add_surface(std::move(v), std::move(idx));
    return m;
}

MeshPtr make_quad_mesh(glm::vec2 size) {
    auto m = std::make_shared<Mesh>();
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    float hx = size.x * 0.5f, hy = size.y * 0.5f;
    add_quad(v, idx, {-hx, -hy, 0}, {hx, -hy, 0}, {hx, hy, 0}, {-hx, hy, 0}, {0, 0, 1});
    m->add_surface(std::move(v), std::move(idx));
    return m;
}

// Six separate quads give 24 vertices and 36 indices, that is 12 triangles; the eight corners are
// each stored three times, once per adjoining face.
MeshPtr make_box_mesh(glm::vec3 size) {
    auto m = std::make_shared<Mesh>();
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    glm::vec3 h = size * 0.5f;
    add_quad(v, idx, {-h.x, -h.y, h.z}, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {0, 0, 1});
    add_quad(v, idx, {h.x, -h.y, -h.z}, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {0, 0, -1});
    add_quad(v, idx, {h.x, -h.y, h.z}, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {1, 0, 0});
    add_quad(v, idx, {-h.x, -h.y, -h.z}, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z}, {-1, 0, 0});
    add_quad(v, idx, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {-h.x, h.y, -h.z}, {0, 1, 0});
    add_quad(v, idx, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z}, {0, -1, 0});
    m->add_surface(std::move(v), std::move(idx));
    return m;
}

// Lays a grid of rings + 1 rows by radial_segments + 1 columns over the ellipsoid. The defaults of
// 64 segments and 32 rings give 33 * 65 = 2145 vertices and 2 * 64 * 31 = 3968 triangles. Smaller
// counts are raised to 3 segments and 2 rings, the least that encloses a volume.
MeshPtr make_sphere_mesh(float radius, float height, int radial_segments, int rings) {
    auto m = std::make_shared<Mesh>();
    radial_segments = std::max(3, radial_segments);
    rings = std::max(2, rings);
    float hy = height * 0.5f;
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    for (int r = 0; r <= rings; ++r) {
        float phi = PI * static_cast<float>(r) / rings;  // 0 at the top pole
        float y = std::cos(phi), ring = std::sin(phi);
        // The last column repeats the first one's positions with u = 1 instead of 0; sharing them
        // would squeeze the whole texture backwards into the last strip.
        for (int s = 0; s <= radial_segments; ++s) {
            float th = 2.0f * PI * static_cast<float>(s) / radial_segments;
            glm::vec3 unit(ring * std::sin(th), y, ring * std::cos(th));
            glm::vec3 p(unit.x * radius, unit.y * hy, unit.z * radius);
            // Normal of the ellipsoid: the unit direction divided by the axes.
            glm::vec3 n = glm::normalize(glm::vec3(unit.x / std::max(radius, 1e-6f), unit.y / std::max(hy, 1e-6f),
                                                   unit.z / std::max(radius, 1e-6f)));
            v.push_back({p, n, {static_cast<float>(s) / radial_segments, static_cast<float>(r) / rings}});
        }
    }
    uint32_t row = static_cast<uint32_t>(radial_segments + 1);
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < radial_segments; ++s) {
            // The corners of one grid cell: a and b on the upper row, c and d below them. With 4
            // segments a row is 5 long, so r = 1, s = 2 gives 7, 8, 12 and 13.
            uint32_t a = r * row + s, b = a + 1, c = a + row, d = c + 1;
            // At the top pole a and b coincide, and at the bottom pole c and d do, so the triangle
            // using both would have no area and is left out.
            if (r != 0) idx.insert(idx.end(), {a, c, b});
            if (r != rings - 1) idx.insert(idx.end(), {b, c, d});
        }
    }
    m->add_surface(std::move(v), std::move(idx));
    return m;
}

MeshPtr make_cylinder_mesh(float top_radius, float bottom_radius, float height, int radial_segments) {
    auto m = std::make_shared<Mesh>();
    radial_segments = std::max(3, radial_segments);
    float hy = height * 0.5f;
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    // The upward tilt of the side normal: how much the radius shrinks per unit of height. A cone
    // with bottom radius 1, top radius 0 and height 2 has slope 0.5, so its normal at angle 0 is
    // (0, 0.5, 1) before normalising.
    float slope = (bottom_radius - top_radius) / std::max(height, 1e-6f);
    for (int s = 0; s <= radial_segments; ++s) {
        float th = 2.0f * PI * static_cast<float>(s) / radial_segments;
        float sx = std::sin(th), cz = std::cos(th);
        glm::vec3 n = glm::normalize(glm::vec3(sx, slope, cz));
        float u = static_cast<float>(s) / radial_segments;
        v.push_back({{sx * top_radius, hy, cz * top_radius}, n, {u, 0}});
        v.push_back({{sx * bottom_radius, -hy, cz * bottom_radius}, n, {u, 1}});
    }
    for (int s = 0; s < radial_segments; ++s) {
        // The side vertices alternate top and bottom, so column s starts at s * 2: a and b are its
        // top and bottom, c and d those of the next column.
        uint32_t a = s * 2, b = a + 1, c = a + 2, d = a + 3;
        idx.insert(idx.end(), {a, b, d, a, d, c});
    }
    // Caps.
    for (int cap = 0; cap < 2; ++cap) {
        float r = cap == 0 ? top_radius : bottom_radius;
        // A cone's pointed end needs no cap.
        if (r <= 0.0f) continue;
        float y = cap == 0 ? hy : -hy;
        glm::vec3 n(0, cap == 0 ? 1.0f : -1.0f, 0);
        // Caps repeat the rim vertices because their normals point along Y, unlike the side's.
        uint32_t centre = static_cast<uint32_t>(v.size());
        v.push_back({{0, y, 0}, n, {0.5f, 0.5f}});
        for (int s = 0; s <= radial_segments; ++s) {
            float th = 2.0f * PI * static_cast<float>(s) / radial_segments;
            v.push_back({{std::sin(th) * r, y, std::cos(th) * r}, n, {0.5f + 0.5f * std::sin(th), 0.5f + 0.5f * std::cos(th)}});
        }
        for (int s = 0; s < radial_segments; ++s) {
            // The rim starts right after the centre vertex. The bottom cap swaps a and b, since
            // the same angular order appears clockwise from below.
            uint32_t a = centre + 1 + s, b = a + 1;
            if (cap == 0)
                idx.insert(idx.end(), {centre, a, b});
            else
                idx.insert(idx.end(), {centre, b, a});
        }
    }
    m->add_surface(std::move(v), std::move(idx));
    return m;
}

MeshPtr make_prism_mesh(glm::vec3 size, float left_to_right) {
    auto m = std::make_shared<Mesh>();
    std::vector<Vertex> v;
    std::vector<uint32_t> idx;
    glm::vec3 h = size * 0.5f;
    // For a width of 2 and left_to_right of 0.25 the apex is at -1 + 2 * 0.25 = -0.5. Values
    // outside 0..1 are clamped, keeping the apex above the base.
    float apex_x = -h.x + size.x * std::clamp(left_to_right, 0.0f, 1.0f);
    glm::vec3 bl(-h.x, -h.y, 0), br(h.x, -h.y, 0), ap(apex_x, h.y, 0);
    // Front and back triangles.
    for (int side = 0; side < 2; ++side) {
        float z = side == 0 ? h.z : -h.z;
        glm::vec3 n(0, 0, side == 0 ? 1.0f : -1.0f);
        uint32_t base = static_cast<uint32_t>(v.size());
        v.push_back({bl + glm::vec3(0, 0, z), n, {0, 1}});
        v.push_back({br + glm::vec3(0, 0, z), n, {1, 1}});
        v.push_back({ap + glm::vec3(0, 0, z), n, {left_to_right, 0}});
        if (side == 0)
            idx.insert(idx.end(), {base, base + 1, base + 2});
        else
            idx.insert(idx.end(), {base, base + 2, base + 1});
    }
    auto side_quad = [&](glm::vec3 a, glm::vec3 b) {  // edge a -> b of the front triangle
        glm::vec3 e = b - a;
        // The edge turned by a quarter in the XY plane is perpendicular to it but may point
        // inwards, so it is compared with the direction from the centroid to the edge's middle.
        // add_quad then picks the winding from this normal.
        glm::vec3 n = glm::normalize(glm::vec3(e.y, -e.x, 0.0f));
        glm::vec3 centroid = (bl + br + ap) / 3.0f;
        if (glm::dot(n, (a + b) * 0.5f - centroid) < 0.0f) n = -n;  // outward
        add_quad(v, idx, a + glm::vec3(0, 0, h.z), a + glm::vec3(0, 0, -h.z), b + glm::vec3(0, 0, -h.z),
                 b + glm::vec3(0, 0, h.z), n);
    };
    side_quad(bl, br);
    side_quad(br, ap);
    side_quad(ap, bl);
    m->add_surface(std::move(v), std::move(idx));
    return m;
}

}  // namespace zul
