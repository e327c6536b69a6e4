// The interface's images by name (IconSet), shared by the interface, its widget builders and
// its popups.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/core/image.h"

namespace zul {

// The interface's images by name: the baked icons and the "ic_" symbols. Each is decoded from
// its file the first time something shows it or asks for it, so a start-up (and every headless
// run) pays only for the icons on screen. A name whose file is missing holds no file (its
// control shows nothing). Looked up like a map; every name looked up is kept in `asked`, which
// lets tests check that each icon a screen names was loaded.
struct IconSet {
    struct Icon {
        std::shared_ptr<const LazyImage> file;  // null: no file
        // The decoded picture (decoding it now if it was not yet); null when it cannot be read.
        std::shared_ptr<const Image> image() const { return file ? file->get() : nullptr; }
        explicit operator bool() const { return file && file->get(); }
    };
    using Map = std::map<std::string, Icon>;
    Map images;
    mutable std::set<std::string> asked;

    Map::const_iterator find(const std::string& name) const {
        asked.insert(name);
        return images.find(name);
    }
    Map::const_iterator end() const { return images.end(); }
    // The picture under a name (null when unknown), without noting the name as asked for.
    std::shared_ptr<const Image> at(const std::string& name) const {
        auto it = images.find(name);
        return it == images.end() ? nullptr : it->second.image();
    }
    // The icon file under a name for a control to decode when it shows it (null when unknown
    // or missing); notes the name as asked for.
    std::shared_ptr<const LazyImage> lazy(const std::string& name) const {
        auto it = find(name);
        return it == images.end() ? nullptr : it->second.file;
    }
    void add(const std::string& name, std::shared_ptr<const LazyImage> file) { images[name] = Icon{std::move(file)}; }
};

}  // namespace zul
