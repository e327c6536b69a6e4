#include "engine/core/object.h"

namespace zul {

namespace {
// The registry of live objects. Only the main thread creates and destroys objects.
std::unordered_map<uint64_t, Object*>& registry() {
    static std::unordered_map<uint64_t, Object*> objects;
    return objects;
}
uint64_t next_object_id = 1;
}  // namespace

Object::Object() : _object_id(next_object_id++) { registry()[_object_id] = this; }

Object::~Object() { registry().erase(_object_id); }

Object* Object::find(uint64_t id) {
    auto& objects = registry();
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : it->second;
}

}  // namespace zul
