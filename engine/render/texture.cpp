#include "engine/render/texture.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "engine/core/res.h"
#include "engine/render/gl_device.h"

namespace zul {

Texture::~Texture() { gl_release_texture(gpu); }

void Texture::set_image(Image img) {
    _image = std::move(img);
    ++_version;
}

std::shared_ptr<Texture> load_texture(const std::string& path) {
    static std::unordered_map<std::string, std::shared_ptr<Texture>> cache;  // resource cache
    std::string full = (!path.empty() && path[0] == '/') ? path : res_path(path);
    auto it = cache.find(full);
    if (it != cache.end()) return it->second;
    Image img = load_image(full);
    if (img.empty()) return nullptr;
    auto tex = std::make_shared<Texture>(std::move(img));
    cache[full] = tex;
    return tex;
}

namespace {

// Integer hash for lattice points (a variant of a well-known 32-bit mixing function).
uint32_t hash3(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// The gradient of every lattice point of one octave (cos and sin of its angle), made once:
// each is shared by the texels of the four cells around it.
struct GradientTable {
    int period = 1;
    std::vector<double> cos_sin;  // period * period pairs, row by row

    GradientTable(int p, uint32_t seed) : period(p), cos_sin(static_cast<size_t>(p) * p * 2) {
        for (int py = 0; py < p; ++py)
            for (int px = 0; px < p; ++px) {
                uint32_t h = hash3(px, py, seed);
                double ang = (h & 0xffff) / 65536.0 * 6.283185307179586;
                size_t i = (static_cast<size_t>(py) * p + px) * 2;
                cos_sin[i] = std::cos(ang);
                cos_sin[i + 1] = std::sin(ang);
            }
    }
};

// Gradient noise on a lattice that repeats every `period` cells, value roughly in [-1, 1].
float periodic_gradient_noise(double x, double y, const GradientTable& g) {
    const int period = g.period;
    int x0 = static_cast<int>(std::floor(x));
    int y0 = static_cast<int>(std::floor(y));
    double fx = x - x0, fy = y - y0;
    auto grad = [&](int ix, int iy, double dx, double dy) {
        int px = ((ix % period) + period) % period;
        int py = ((iy % period) + period) % period;
        const double* cs = &g.cos_sin[(static_cast<size_t>(py) * period + px) * 2];
        return cs[0] * dx + cs[1] * dy;
    };
    auto fade = [](double t) { return t * t * t * (t * (t * 6 - 15) + 10); };
    double n00 = grad(x0, y0, fx, fy);
    double n10 = grad(x0 + 1, y0, fx - 1, fy);
    double n01 = grad(x0, y0 + 1, fx, fy - 1);
    double n11 = grad(x0 + 1, y0 + 1, fx - 1, fy - 1);
    double u = fade(fx), v = fade(fy);
    double nx0 = n00 + (n10 - n00) * u;
    double nx1 = n01 + (n11 - n01) * u;
    return static_cast<float>((nx0 + (nx1 - nx0) * v) * 1.41421356);
}

}  // namespace

NoiseTexture::NoiseTexture(int size, int octaves, double frequency, uint32_t seed) : _size(std::max(1, size)) {
    octaves = std::clamp(octaves, 1, 10);
    int period = std::max(1, static_cast<int>(std::lround(_size * frequency)));
    _noise.assign(static_cast<size_t>(_size) * _size, 0.0f);
    std::vector<GradientTable> tables;
    for (int o = 0, p = period; o < octaves; ++o, p *= 2) tables.emplace_back(p, seed + static_cast<uint32_t>(o) * 101u);
    float lo = 1e9f, hi = -1e9f;
    for (int y = 0; y < _size; ++y) {
        for (int x = 0; x < _size; ++x) {
            double sum = 0.0, amp = 1.0, norm = 0.0;
            int p = period;
            for (int o = 0; o < octaves; ++o) {
                double cells = static_cast<double>(p) / _size;  // cells per texel of this octave
                sum += amp * periodic_gradient_noise(x * cells, y * cells, tables[static_cast<size_t>(o)]);
                norm += amp;
                amp *= 0.5;
                p *= 2;
            }
            float v = static_cast<float>(sum / norm);
            _noise[static_cast<size_t>(y) * _size + x] = v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    // Stretch to [0, 1] so that both ends of the gradient show.
    float span = hi - lo > 1e-6f ? hi - lo : 1.0f;
    for (float& v : _noise) v = (v - lo) / span;
    _image = make_image(_size, _size);
    _remap();
}

float NoiseTexture::noise_at(int x, int y) const {
    if (x < 0 || y < 0 || x >= _size || y >= _size) return 0.0f;
    return _noise[static_cast<size_t>(y) * _size + x];
}

void NoiseTexture::set_gradient(const Color& low, const Color& high) {
    _low = low;
    _high = high;
    _remap();
}

void NoiseTexture::_remap() {
    auto to8 = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (size_t i = 0; i < _noise.size(); ++i) {
        Color c = _low.lerp(_high, _noise[i]);
        _image.pixels[i * 4] = to8(c.r);
        _image.pixels[i * 4 + 1] = to8(c.g);
        _image.pixels[i * 4 + 2] = to8(c.b);
        _image.pixels[i * 4 + 3] = to8(c.a);
    }
    ++_version;
}

}  // namespace zul
