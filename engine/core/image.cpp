/*
 * Turns encoded pictures into four-channel byte images and back, with pixel access, halving and
 * row reversal in between. Decoding, from a path or from memory, ends in one helper that copies
 * stb's buffer into the image and frees it. Encoding gathers stb's output in a string first, and
 * the file writers pass that string to write_file_atomic only once the encoder has succeeded.
 * Failures come back as an empty image, an empty string or false, so callers test the result. The
 * inflate routine stands apart and checks raw zlib data against its own checksum.
 */
#include "engine/core/image.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "engine/core/file_write.h"
#include "engine/core/hash.h"

// The stb implementations are compiled here as file-local (static) functions so that no other
// library that also carries stb can clash with them at link time.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace zul {

Image::Rgba Image::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height || pixels.empty()) return {};
    // The cast comes before the multiplication so that a large image does not overflow int. With
    // width 10, pixel (3, 2) is number 23 and starts at byte 92.
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
}

void Image::set(int x, int y, Rgba c) {
    // A write outside the image is dropped, so callers may draw across the edges without clipping
    // first.
    if (x < 0 || y < 0 || x >= width || y >= height || pixels.empty()) return;
    uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

Image half_size(const Image& img) {
    Image out;
    if (img.empty()) return out;
    out.width = std::max(1, img.width / 2);
    out.height = std::max(1, img.height / 2);
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * 4);
    const size_t stride = static_cast<size_t>(img.width) * 4;
    for (int y = 0; y < out.height; ++y) {
        // The clamp to the last row matters when the height is 1: the output still has one row,
        // and r0 and r1 both read row 0. The columns below do the same for a width of 1.
        const uint8_t* r0 = img.pixels.data() + static_cast<size_t>(std::min(2 * y, img.height - 1)) * stride;
        const uint8_t* r1 = img.pixels.data() + static_cast<size_t>(std::min(2 * y + 1, img.height - 1)) * stride;
        uint8_t* o = out.pixels.data() + static_cast<size_t>(y) * out.width * 4;
        for (int x = 0; x < out.width; ++x) {
            const size_t a = static_cast<size_t>(std::min(2 * x, img.width - 1)) * 4;
            const size_t b = static_cast<size_t>(std::min(2 * x + 1, img.width - 1)) * 4;
            // Adding 2 before dividing by 4 rounds to nearest: 0, 0, 1, 1 sum to 2 and give 1, not
            // 0. The sum is an int, so four times 255 does not wrap.
            for (int c = 0; c < 4; ++c)
                o[x * 4 + c] = static_cast<uint8_t>((r0[a + c] + r0[b + c] + r1[a + c] + r1[b + c] + 2) / 4);
        }
    }
    return out;
}

Image make_image(int width, int height, Image::Rgba fill) {
    Image img;
    // A refused size leaves width and height at 0 as well, so the result counts as empty.
    if (width <= 0 || height <= 0) return img;
    img.width = width;
    img.height = height;
    img.pixels.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < img.pixels.size(); i += 4) {
        img.pixels[i] = fill.r;
        img.pixels[i + 1] = fill.g;
        img.pixels[i + 2] = fill.b;
        img.pixels[i + 3] = fill.a;
    }
    return img;
}

namespace {

// Takes ownership of data, which must come from stb and hold four bytes per pixel. Null, stb's
// sign of failure, gives an empty image.
Image from_stb(uint8_t* data, int w, int h) {
    Image img;
    if (!data) return img;
    img.width = w;
    img.height = h;
    img.pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return img;
}

std::string lower_ext(const std::string& path) {
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos) return "";
    std::string ext = path.substr(dot + 1);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes of a UTF-8 name can be where char is signed.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

Image load_image(const std::string& path) {
    int w = 0, h = 0, n = 0;
    // The last argument makes stb convert every picture to four channels, the layout from_stb
    // copies; n only receives the file's own channel count.
    uint8_t* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    return from_stb(data, w, h);
}

Image decode_image(const uint8_t* data, size_t size) {
    if (!data || size == 0) return {};
    int w = 0, h = 0, n = 0;
    uint8_t* px = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &n, 4);
    return from_stb(px, w, h);
}

void flip_rows(uint8_t* pixels, int width, int height, int channels) {
    if (!pixels || width <= 0 || height <= 1) return;
    size_t row = static_cast<size_t>(width) * channels;
    std::vector<uint8_t> tmp(row);
    // Each pass swaps a row with its mirror, so stopping at half the height keeps rows from being
    // swapped back. With 5 rows, 0 and 4 then 1 and 3 change places and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = pixels + row * y;
        uint8_t* b = pixels + row * (height - 1 - y);
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

void flip_rows(Image& img) {
    if (img.empty()) return;
    flip_rows(img.pixels.data(), img.width, img.height, 4);
}

namespace {

// The encoders write into memory; the file is then replaced whole by the one file writer, so a
// reader (or a crash) never meets half an image.
void append_bytes(void* context, void* data, int size) {
    // stb may call this several times for one picture, so each piece is added after the earlier
    // ones.
    if (size > 0) static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
}

}  // namespace

std::string encode_png(const Image& img) {
    std::string out;
    if (img.empty()) return out;
    if (stbi_write_png_to_func(append_bytes, &out, img.width, img.height, 4, img.pixels.data(), img.width * 4) == 0)
        out.clear();
    return out;
}

bool zlib_decompress(const uint8_t* data, size_t size, uint8_t* out, size_t out_size) {
    // stb takes both sizes as int, so larger ones are refused before the casts below could change
    // them.
    if (!data || !out || size == 0 || size > size_t(INT32_MAX) || out_size > size_t(INT32_MAX)) return false;
    if (size < 6) return false;  // a two-byte header and the four-byte checksum at least
    const int n = stbi_zlib_decode_buffer(reinterpret_cast<char*>(out), int(out_size), reinterpret_cast<const char*>(data),
                                          int(size));
    // stb returns the number of bytes it wrote, or -1 on failure, so this one test covers both a
    // broken stream and a short one. The buffer may already be partly filled when false is
    // returned.
    if (n != int(out_size)) return false;
    // stb's inflate does not check the stream's Adler-32 (its last four bytes, big-endian): a
    // damaged stream that still inflates to the right size is caught here.
    const uint8_t* tail = data + size - 4;
    // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would not
    // fit a signed int. For the single byte 97 both Adler sums are 98, so the tail is 00 62 00 62.
    const uint32_t want = (uint32_t(tail[0]) << 24) | (uint32_t(tail[1]) << 16) | (uint32_t(tail[2]) << 8) | uint32_t(tail[3]);
    return adler32(std::string_view(reinterpret_cast<const char*>(out), out_size)) == want;
}

bool write_png(const Image& img, const std::string& path) {
    if (img.empty()) return false;
    std::string bytes;
    if (stbi_write_png_to_func(append_bytes, &bytes, img.width, img.height, 4, img.pixels.data(), img.width * 4) == 0)
        return false;
    // A missing folder makes the write fail instead of being created.
    return write_file_atomic(path, bytes, nullptr, MissingFolder::REFUSE);
}

bool write_jpeg(const Image& img, const std::string& path, double quality) {
    if (img.empty()) return false;
    // Adding 0.5 rounds to the nearest whole step: 0.88 becomes 88.5 and is cut to 88.
    int q = static_cast<int>(std::clamp(quality, 0.0, 1.0) * 100.0 + 0.5);
    // The lower bound is 1 because stb takes a quality of 0 as a request for its default, not as
    // the lowest.
    q = std::clamp(q, 1, 100);
    // JPEG has no alpha: write RGB so viewers do not show garbage in the fourth channel.
    std::vector<uint8_t> rgb(static_cast<size_t>(img.width) * img.height * 3);
    for (size_t i = 0, j = 0; i < img.pixels.size(); i += 4, j += 3) {
        rgb[j] = img.pixels[i];
        rgb[j + 1] = img.pixels[i + 1];
        rgb[j + 2] = img.pixels[i + 2];
    }
    std::string bytes;
    if (stbi_write_jpg_to_func(append_bytes, &bytes, img.width, img.height, 3, rgb.data(), q) == 0) return false;
    return write_file_atomic(path, bytes, nullptr, MissingFolder::REFUSE);
}

bool write_image(const Image& img, const std::string& path, double jpeg_quality) {
    std::string ext = lower_ext(path);
    if (ext == "jpg" || ext == "jpeg") return write_jpeg(img, path, jpeg_quality);
    // Any other extension, or none, still gets PNG bytes under the name given, and jpeg_quality is
    // then ignored.
    return write_png(img, path);
}

}  // namespace zul
