/*
 * Frees the view's render target with the node and exposes its picture.
 */
#include "engine/render/sub_viewport.h"

namespace zul {

SubViewport::~SubViewport() { target_release(target); }

Image SubViewport::capture() const { return target_read(target); }

unsigned SubViewport::texture_id() const { return target.color_tex; }

}  // namespace zul
