// The GL device: the few calls that touch OpenGL directly (through libepoxy), written to the
// GLES 3.0 subset so that the same code runs on GL 3.3 core and GLES 3.0 contexts.
// GPU copies of meshes and textures carry the id of the context that made them; when that
// context is gone the handles are simply forgotten, so nothing here calls GL without a context
// (headless runs never reach any of it).
#pragma once
#include <cstdint>
#include <string>

#include "engine/os/gl_context.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace zul {

// Which context is live (gl_context_id, gl_is_gles) comes from the display that made it.

// Uploads a surface (once per context) and returns its vertex array; 0 without a context.
unsigned gl_surface_vao(Surface& s);
// Uploads or refreshes a texture and returns its GL name; 0 without a context.
unsigned gl_texture_id(Texture& t);
// Uploads the mip levels 1..max_level of an RGBA8 image (made with half_size, down to 1 x 1 at
// most) to the bound 2D texture, whose level 0 holds the image.
void gl_upload_mip_chain(const Image& img, int max_level = 1000);
void gl_release_surface(Surface::Gpu& g);
void gl_release_texture(Texture::Gpu& g);

// The one place programs are built (the 3D renderer's and the interface's): compiles and links a
// program from GLSL bodies, adding the version line and precision lines for the context (330
// core or 300 es). Returns 0 on failure and appends the driver's log to `log`, each part named by
// its step ("vertex shader: ", "fragment shader: ", "link: "); 0 with nothing logged without a
// live context.
unsigned gl_make_program(const std::string& vs_body, const std::string& fs_body, std::string* log);

// Total draw calls since start (counted by the renderer's drawing helpers).
uint64_t& gl_draw_call_counter();

}  // namespace zul
