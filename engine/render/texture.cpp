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

// Where one texel coordinate falls on an octave's lattice: the two lattice lines around it
// (wrapped to the period), its fraction past the first and that fraction's fade. The same for
// x and y, so one table per octave serves both axes.
struct LatticeStep {
    size_t i0 = 0, i1 = 0;
    double f = 0.0, fade = 0.0;
};

std::vector<LatticeStep> lattice_steps(int size, int period) {
    std::vector<LatticeStep> out(static_cast<size_t>(size));
    const double cells = static_cast<double>(period) / size;  // cells per texel of this octave
    auto wrap = [period](int i) { return static_cast<size_t>(((i % period) + period) % period); };
    for (int c = 0; c < size; ++c) {
        const double x = c * cells;
        const int x0 = static_cast<int>(std::floor(x));
        LatticeStep& st = out[static_cast<size_t>(c)];
        st.i0 = wrap(x0);
        st.i1 = wrap(x0 + 1);
        st.f = x - x0;
        const double t = st.f;
        st.fade = t * t * t * (t * (t * 6 - 15) + 10);
    }
    return out;
}

// Gradient noise on a lattice that repeats every `period` cells, value roughly in [-1, 1], at
// the texel whose column and row fall at sx and sy.
float periodic_gradient_noise(const LatticeStep& sx, const LatticeStep& sy, const GradientTable& g) {
    const size_t period = static_cast<size_t>(g.period);
    auto grad = [&](size_t px, size_t py, double dx, double dy) {
        const double* cs = &g.cos_sin[(py * period + px) * 2];
        return cs[0] * dx + cs[1] * dy;
    };
    const double fx = sx.f, fy = sy.f;
    double n00 = grad(sx.i0, sy.i0, fx, fy);
    double n10 = grad(sx.i1, sy.i0, fx - 1, fy);
    double n01 = grad(sx.i0, sy.i1, fx, fy - 1);
    double n11 = grad(sx.i1, sy.i1, fx - 1, fy - 1);
    double u = sx.fade, v = sy.fade;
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
    std::vector<std::vector<LatticeStep>> steps;
    for (int o = 0, p = period; o < octaves; ++o, p *= 2) {
        tables.emplace_back(p, seed + static_cast<uint32_t>(o) * 101u);
        steps.push_back(lattice_steps(_size, p));
    }
    float lo = 1e9f, hi = -1e9f;
    for (int y = 0; y < _size; ++y) {
        for (int x = 0; x < _size; ++x) {
            double sum = 0.0, amp = 1.0, norm = 0.0;
            for (size_t o = 0; o < tables.size(); ++o) {
                sum += amp * periodic_gradient_noise(steps[o][static_cast<size_t>(x)], steps[o][static_cast<size_t>(y)], tables[o]);
                norm += amp;
                amp *= 0.5;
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
