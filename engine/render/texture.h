// Textures: an RGBA image that the renderer uploads on first use (and again after a change),
// and the seamless fractal-noise texture mapped through a two-point colour gradient, whose
// colours can change without regenerating the noise.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/image.h"
#include "engine/render/color.h"

namespace zul {

class Texture {
public:
    Texture() = default;
    explicit Texture(Image img) : _image(std::move(img)) {}
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const Image& image() const { return _image; }
    void set_image(Image img);
    int width() const { return _image.width; }
    int height() const { return _image.height; }
    // Bumped whenever the pixels change, so the GPU copy is refreshed.
    uint64_t version() const { return _version; }
    bool repeat = true;   // wrap (true) or clamp at the edges
    bool filter = true;   // linear (true) or nearest sampling
    bool mipmaps = true;

    // GPU side, managed by the renderer.
    struct Gpu {
        unsigned id = 0;
        uint64_t version = 0;
        uint64_t context = 0;
    };
    Gpu gpu;

protected:
    Image _image;
    uint64_t _version = 1;
};

// Loads an image file (a resource path or an absolute path) as a texture; nullptr on failure.
// Each path is loaded once and shared.
std::shared_ptr<Texture> load_texture(const std::string& path);

class NoiseTexture : public Texture {
public:
    // size x size texels of tiling fractal noise: `octaves` layers, each at twice the frequency
    // and half the weight of the one before; `frequency` is in cycles per texel. The base period
    // is rounded to a whole number of cells across the texture so that it tiles seamlessly.
    NoiseTexture(int size, int octaves, double frequency, uint32_t seed = 0);
    // Maps noise 0 -> low, 1 -> high; regenerates only the pixels, not the noise.
    void set_gradient(const Color& low, const Color& high);
    Color gradient_low() const { return _low; }
    Color gradient_high() const { return _high; }
    // Raw noise value in [0, 1] at a texel.
    float noise_at(int x, int y) const;
    int size() const { return _size; }

private:
    void _remap();
    int _size = 0;
    std::vector<float> _noise;
    Color _low{0, 0, 0, 1};
    Color _high{1, 1, 1, 1};
};

}  // namespace zul
