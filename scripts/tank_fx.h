// TankFx: the arena's effects node. Makes floating 3D texts (damage, captions, rewards) and
// shells in flight itself, and turns muzzle fire, explosions, debris, coins, dust and stun stars
// into the kit's particle bursts. Every effect is a child that removes itself when it ends.
#pragma once
#include <map>
#include <string>

#include <glm/vec3.hpp>

#include "engine/render/material.h"
#include "engine/render/node3d.h"

namespace zul {

class Text3D;

class TankFx : public Node3D {
public:
    TankFx() : Node3D("TankFx") {}

    // The floating-text look of a size factor: font size and outline width in font pixels.
    static int font_px(double size) { return int(96.0 * size); }
    static int outline_px(double size) { return int(28.0 * size); }
    // The caption above the text, or the text alone.
    static std::string shown_text(const std::string& text, const std::string& sub);
    // Height of a shell's arc between two points.
    static float arc_height(const glm::vec3& from, const glm::vec3& to);

    void enter_tree() override;

    // A text that pops in at pos, rises 1.1 and fades out (0.95 s in all).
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

private:
    std::map<std::string, MaterialPtr> _shell_mats;
};

}  // namespace zul
