// Shared pieces of the fuzz targets: a private folder, whole-file writes, and a check that stops
// the run (libFuzzer then keeps the input as a crasher) when a promise of the program is broken.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace zul::fuzz {

// A folder of this process's own, made once.
inline const std::string& scratch_dir() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/zul_fuzz_XXXXXX";
        const char* made = mkdtemp(tmpl);
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

inline void write_bytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Stops the run when a promise does not hold.
inline void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz: broken promise: %s\n", what);
    std::abort();
}

// A refusal is one line of text.
inline void require_one_line(const std::string& message, const char* what) {
    require(!message.empty() && message.find('\n') == std::string::npos && message.size() < 2000, what);
}

}  // namespace zul::fuzz
