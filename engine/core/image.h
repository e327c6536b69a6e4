// RGBA8 images in memory: PNG loading, PNG and JPEG writing, and row flipping.
// Rows are stored top row first; GL reads bottom row first, so captures flip once with
// flip_rows before writing. Loading and writing never throw: they return false / empty.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zul {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes, RGBA, top row first

    bool empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
    // The RGBA of one pixel (x from the left, y from the top); zeros outside the image.
    struct Rgba {
        uint8_t r = 0, g = 0, b = 0, a = 0;
    };
    Rgba at(int x, int y) const;
    void set(int x, int y, Rgba c);
};

// A picture made the first time something wants it and kept from then on: a program can name
// many pictures at start-up and pay only for those it shows (a headless run shows none). The
// loader runs at most once, on the first `get`; it returns null when the picture cannot be made.
// Not for use from several threads at once.
class LazyImage {
public:
    using Loader = std::function<std::shared_ptr<const Image>()>;
    explicit LazyImage(Loader load) : _load(std::move(load)) {}
    const std::shared_ptr<const Image>& get() const {
        if (!_tried) {
            _tried = true;
            if (_load) _image = _load();
            _load = nullptr;
        }
        return _image;
    }
    // Whether the loader has run (whatever it returned).
    bool loaded() const { return _tried; }

private:
    mutable Loader _load;
    mutable bool _tried = false;
    mutable std::shared_ptr<const Image> _image;
};

// A blank image of that size filled with one colour.
Image make_image(int width, int height, Image::Rgba fill = {});
// The next smaller mip level: half the width and height (at least 1 each), every pixel the
// rounded mean of the 2 x 2 pixels it covers (of the last row or column where a size is odd).
// Mip chains are made with this on the processor: the software GL driver's own mipmap
// generation costs a shader build on its first use, a large part of the first frame.
Image half_size(const Image& img);
// Loads a PNG (or any format stb_image reads) from a file path as RGBA8; empty on failure.
Image load_image(const std::string& path);
// Decodes an image held in memory; empty on failure.
Image decode_image(const uint8_t* data, size_t size);
// PNG bytes of an RGBA image in memory; empty on failure. Used by the baked resource files.
std::string encode_png(const Image& img);
// Inflates a zlib stream (the baked files' packed data) into a buffer that it must fill exactly;
// false when it does not, or when the stream's checksum differs from what came out.
bool zlib_decompress(const uint8_t* data, size_t size, uint8_t* out, size_t out_size);
// Reverses the order of the rows in place (GL bottom-up <-> image top-down).
void flip_rows(Image& img);
void flip_rows(uint8_t* pixels, int width, int height, int channels);
// Writes a PNG; false when the file cannot be written.
bool write_png(const Image& img, const std::string& path);
// Writes a JPEG; quality is a fraction from 0 to 1 (0.88 for screenshots). Alpha is dropped.
bool write_jpeg(const Image& img, const std::string& path, double quality);
// Writes PNG or JPEG by the file's extension (".jpg"/".jpeg" -> JPEG at quality, else PNG).
bool write_image(const Image& img, const std::string& path, double jpeg_quality = 0.88);

}  // namespace zul
