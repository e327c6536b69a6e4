/*
 * Creates GL copies of meshes and textures on first use and builds shader programs. The copies
 * live in the surface or texture itself, tagged with the context that made them, and a later call
 * returns them while that tag matches the live context. Textures also compare a version number, so
 * changed pixels are uploaded again, whereas a surface is uploaded once per context.
 */
#include "engine/render/gl_device.h"

#include "engine/render/gl_api.h"

#include <vector>

namespace zul {

namespace {

struct DeviceState {
    uint64_t draw_calls = 0;
};

// The one GL device of the process (there is at most one live context at a time).
DeviceState& device() {
    static DeviceState d;
    return d;
}

}  // namespace

// Returned by reference so that the drawing code can increment it in place.
uint64_t& gl_draw_call_counter() { return device().draw_calls; }

// Names are deleted only in the context that made them, because another context may use the same
// numbers for its own objects. The record is reset either way.
void gl_release_surface(Surface::Gpu& g) {
    if (g.context != 0 && g.context == gl_context_id()) {
        if (g.vao) glDeleteVertexArrays(1, &g.vao);
        if (g.vbo) glDeleteBuffers(1, &g.vbo);
        if (g.ebo) glDeleteBuffers(1, &g.ebo);
        if (g.slot_vbo) glDeleteBuffers(1, &g.slot_vbo);
    }
    g = Surface::Gpu{};
}

void gl_release_texture(Texture::Gpu& g) {
    if (g.context != 0 && g.context == gl_context_id() && g.id) glDeleteTextures(1, &g.id);
    g = Texture::Gpu{};
}

unsigned gl_surface_vao(Surface& s) {
    uint64_t ctx = gl_context_id();
    if (ctx == 0) return 0;
    // Vertices or indices changed after the upload don't reach the GPU while this record stands;
    // release it first.
    if (s.gpu.context == ctx && s.gpu.vao) return s.gpu.vao;
    s.gpu = Surface::Gpu{};  // handles of a dead context are forgotten, not deleted
    s.gpu.context = ctx;
    glGenVertexArrays(1, &s.gpu.vao);
    glGenBuffers(1, &s.gpu.vbo);
    glGenBuffers(1, &s.gpu.ebo);
    glBindVertexArray(s.gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.vertices.size() * sizeof(Vertex)), s.vertices.data(),
                 GL_STATIC_DRAW);
    // The vertex array records this binding, so it must be bound before the index buffer and
    // unbound before that buffer is.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.gpu.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.indices.size() * sizeof(uint32_t)), s.indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
    if (!s.slots.empty()) {
        // The surface index of each vertex of a merged mesh (attribute 3; 0 when absent).
        glGenBuffers(1, &s.gpu.slot_vbo);
        glBindBuffer(GL_ARRAY_BUFFER, s.gpu.slot_vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.slots.size() * sizeof(float)), s.slots.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(float), nullptr);
    } else {
        glDisableVertexAttribArray(3);
        // This constant belongs to the context, not to the vertex array, so meshes without slots
        // rely on attribute 3's constant staying 0 until they are drawn.
        glVertexAttrib1f(3, 0.0f);
    }
    // Unbinding keeps later index buffer or attribute calls from altering this mesh's vertex
    // array.
    glBindVertexArray(0);
    return s.gpu.vao;
}

void gl_upload_mip_chain(const Image& img, int max_level) {
    Image level;
    const Image* src = &img;
    // Runs while either side exceeds 1, as a non-square image reaches 1 on one side first. Each
    // level is made from the one before it, not from the full image.
    for (int l = 1; l <= max_level && (src->width > 1 || src->height > 1); ++l) {
        level = half_size(*src);
        glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     level.pixels.data());
        src = &level;
    }
}

// A cached texture returns without being bound, while an upload leaves it bound to the active
// unit, so callers must bind the name themselves. Repeat, filter and mipmaps are read during an
// upload and take effect with it.
unsigned gl_texture_id(Texture& t) {
    uint64_t ctx = gl_context_id();
    if (ctx == 0 || t.image().empty()) return 0;
    if (t.gpu.context != ctx) t.gpu = Texture::Gpu{};
    if (t.gpu.id && t.gpu.version == t.version()) return t.gpu.id;
    bool fresh = t.gpu.id == 0;
    // A refresh keeps the existing name and replaces its storage, so a name handed out earlier in
    // this context stays valid.
    if (fresh) glGenTextures(1, &t.gpu.id);
    t.gpu.context = ctx;
    glBindTexture(GL_TEXTURE_2D, t.gpu.id);
    const Image& img = t.image();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Image rows are top row first; GL's t = 0 is the first row uploaded, so v = 0 is the top
    // of the picture, as model UVs expect.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    if (t.mipmaps) gl_upload_mip_chain(img);
    GLint wrap = t.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    GLint mag = t.filter ? GL_LINEAR : GL_NEAREST;
    // Nearest mip level with bilinear filtering: half the texel reads of trilinear filtering.
    GLint min = t.filter ? (t.mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR) : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    t.gpu.version = t.version();
    return t.gpu.id;
}

namespace {

// Compiles one stage; 0 and the driver's log, named by the stage, on failure.
unsigned compile(GLenum kind, const std::string& src, std::string* log) {
    unsigned sh = glCreateShader(kind);
    const char* p = src.c_str();
    glShaderSource(sh, 1, &p, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(sh, GL_INFO_LOG_LENGTH, &len);
        // Zero-filled and longer than the reported length, so the text is terminated even when the
        // driver gives no log.
        std::vector<char> buf(static_cast<size_t>(len > 1 ? len : 1) + 1, '\0');
        glGetShaderInfoLog(sh, len, nullptr, buf.data());
        if (log) *log += std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + buf.data();
        glDeleteShader(sh);
        return 0;
    }
    return sh;
}

}  // namespace

unsigned gl_make_program(const std::string& vs_body, const std::string& fs_body, std::string* log) {
    if (gl_context_id() == 0) return 0;
    // GLSL wants the version line first, so the bodies must not carry their own. GLES fragment
    // shaders have no default precision for floats or shadow samplers, hence the extra lines.
    std::string head = gl_is_gles() ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                       "precision highp sampler2DShadow;\n"
                                     : "#version 330 core\n";
    unsigned vs = compile(GL_VERTEX_SHADER, head + vs_body, log);
    unsigned fs = compile(GL_FRAGMENT_SHADER, head + fs_body, log);
    // Both stages are compiled before this test, so one call logs the errors of both.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    unsigned prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    // Attached shaders are only marked for deletion here; GL frees them along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> buf(static_cast<size_t>(len > 1 ? len : 1) + 1, '\0');
        glGetProgramInfoLog(prog, len, nullptr, buf.data());
        if (log) *log += std::string("link: ") + buf.data();
        glDeleteProgram(prog);
        return 0;
    }
    return prog;
}

}  // namespace zul
