// Little-endian binary writing and bounds-checked reading for the game's own baked resource
// files (model templates, font atlases). The reader never reads past its end: once a read
// fails every later read fails too and returns zeros, so a loader checks ok() once at the end.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace zul {

class ByteWriter {
public:
    void u8(uint8_t v) { _out.push_back(char(v)); }
    void u16(uint16_t v) { _le(v, 2); }
    void i16(int16_t v) { _le(uint16_t(v), 2); }
    void u32(uint32_t v) { _le(v, 4); }
    void u64(uint64_t v) { _le(v, 8); }
    void f32(float v) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void f64(double v) {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        u64(bits);
    }
    // A length (u32) and the bytes.
    void str(std::string_view s) {
        u32(uint32_t(s.size()));
        _out.append(s.data(), s.size());
    }
    void raw(const void* p, size_t n) { _out.append(static_cast<const char*>(p), n); }
    const std::string& bytes() const { return _out; }
    std::string take() { return std::move(_out); }

private:
    void _le(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) _out.push_back(char((v >> (8 * i)) & 0xFF));
    }
    std::string _out;
};

class ByteReader {
public:
    explicit ByteReader(std::string_view data) : _data(data) {}
    bool ok() const { return _ok; }
    size_t remaining() const { return _ok ? _data.size() - _pos : 0; }
    bool at_end() const { return _ok && _pos == _data.size(); }

    uint8_t u8() { return uint8_t(_le(1)); }
    uint16_t u16() { return uint16_t(_le(2)); }
    int16_t i16() { return int16_t(uint16_t(_le(2))); }
    uint32_t u32() { return uint32_t(_le(4)); }
    uint64_t u64() { return _le(8); }
    float f32() {
        const uint32_t bits = u32();
        float v = 0.0f;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    double f64() {
        const uint64_t bits = u64();
        double v = 0.0;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    std::string str() {
        const uint32_t n = u32();
        if (!_take(n)) return {};
        return std::string(_data.substr(_pos - n, n));
    }
    // A view of the next n bytes (empty and failed when fewer remain).
    std::string_view raw(size_t n) {
        if (!_take(n)) return {};
        return _data.substr(_pos - n, n);
    }
    // A count of items that each take at least `min_item_bytes`: fails (0) when the rest of the
    // data cannot hold that many, so a corrupt count never makes a loader reserve gigabytes.
    uint32_t count(size_t min_item_bytes) {
        const uint32_t n = u32();
        if (!_ok) return 0;
        if (min_item_bytes > 0 && uint64_t(n) * min_item_bytes > remaining()) {
            _ok = false;
            return 0;
        }
        return n;
    }
    void fail() { _ok = false; }

private:
    bool _take(size_t n) {
        if (!_ok || n > _data.size() - _pos) {
            _ok = false;
            return false;
        }
        _pos += n;
        return true;
    }
    uint64_t _le(int n) {
        if (!_take(size_t(n))) return 0;
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= uint64_t(uint8_t(_data[_pos - size_t(n) + size_t(i)])) << (8 * i);
        return v;
    }
    std::string_view _data;
    size_t _pos = 0;
    bool _ok = true;
};

}  // namespace zul
