// Identity of engine objects and weak references to them.
// Every Object gets a unique id, registered while it lives. A WeakRef<T> keeps only the id and
// finds the object again through the registry, so a coroutine that waits across frames can
// notice that the node it held has been freed instead of touching freed memory.
#pragma once
#include <cstdint>
#include <unordered_map>

namespace zul {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint64_t object_id() const { return _object_id; }

    // The live object with this id, or nullptr once it has been destroyed.
    static Object* find(uint64_t id);

private:
    uint64_t _object_id = 0;
};

template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(const T* obj) : _id(obj ? obj->object_id() : 0) {}

    // The object, or nullptr when it no longer exists (or never was set).
    T* get() const {
        if (_id == 0) return nullptr;
        return dynamic_cast<T*>(Object::find(_id));
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    uint64_t id() const { return _id; }
    void reset() { _id = 0; }

private:
    uint64_t _id = 0;
};

}  // namespace zul
