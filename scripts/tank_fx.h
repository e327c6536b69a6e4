// TankFx: the arena's effects node. Makes floating 3D texts (damage, captions, rewards) and
// shells in flight itself, and turns muzzle fire, explosions, debris, coins, dust and stun stars
// into the kit's particle bursts. Every effect is a child that removes itself when it ends.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/node3d.h"

namespace zul {

class Text3D;

class TankFx : public Node3D {
public:
    TankFx() : Node3D("TankFx") {}

    // The floating-text look of a size factor: font size and outline width in font pixels. The
    // outline is a tenth of the font size: thick enough to read over any scene, thin enough
    // that digits keep their holes.
    static int font_px(double size) { return int(96.0 * size); }
    static int outline_px(double size) { return font_px(size) / 10; }
    // Scene units per font pixel of the floating texts.
    static constexpr float PIXEL_SIZE = 0.0055f;
    // Height in scene units of a floating text of that size and line count at full scale.
    static float text_height(double size, int lines) { return float(font_px(size)) * PIXEL_SIZE * 1.2f * float(lines); }
    // The caption above the text, or the text alone.
    static std::string shown_text(const std::string& text, const std::string& sub);
    // Height of a shell's arc between two points.
    static float arc_height(const glm::vec3& from, const glm::vec3& to);

    void enter_tree() override;

    // A text that pops in at pos, rises 1.1 and fades out (0.95 s in all). Texts that start
    // near one another (the numbers over one tank) stack: the older ones are lifted so that
    // each stays clear above the newer one and none covers another.
    Text3D* text3d(const glm::vec3& pos, const std::string& text, const Color& color, double size = 1.0,
                   const std::string& sub = "");
    // One glowing shell flying from one point to another on a low arc.
    Node3D* shell(const glm::vec3& from, const glm::vec3& to, const Color& color, double seconds, bool big);

    void stun_stars(const glm::vec3& pos);
    void muzzle(const glm::vec3& pos, const Color& color);
    void explosion(const glm::vec3& pos, double size, const Color& color);
    void debris(const glm::vec3& pos);
    void coins(const glm::vec3& pos);
    void dust(const glm::vec3& pos);

    // The shared material of shells of one colour (made on first use).
    MaterialPtr shell_material(const Color& color);
    size_t shell_material_count() const { return _shell_mats.size(); }

    // The floating texts alive now, newest last, with the band each covers at full scale.
    struct Floating {
        WeakRef<Text3D> text;
        glm::vec3 start;      // where it started
        float half_w = 0.0f;  // half its width and height at full scale
        float half_h = 0.0f;
        std::shared_ptr<float> lift;  // how far the stack has pushed it up
    };
    const std::vector<Floating>& floating() const { return _floats; }

private:
    void _stack(Floating& fresh);
    std::map<std::string, MaterialPtr> _shell_mats;
    std::vector<Floating> _floats;
};

}  // namespace zul
