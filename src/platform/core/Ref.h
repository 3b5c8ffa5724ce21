#pragma once
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/core/Reflection.h"
#include "platform/core/SceneObject.h"

namespace cellkeep::platform {

class Scene;

// Handle to a scene object: slot index + generation. Reads as none once the object is freed (at the
// end of the frame it was removed in) or its scene was replaced.
struct ObjectHandle {
    Scene* Owner = nullptr;
    uint32_t Slot = 0;
    uint32_t Generation = 0;
    SceneObject* Get() const;
    bool operator==(const ObjectHandle&) const = default;
};

// Handle to a scene object (T = SceneObject) or to one of its components. Copyable; never owns.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }

    T* Get() const { return handle.Get() ? target : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }
    void Reset(T* t = nullptr) {
        target = t;
        if (!t) {
            handle = {};
            return;
        }
        SceneObject* o;
        if constexpr (std::is_same_v<T, SceneObject>) {
            o = t;
        } else {
            o = &t->Object();
        }
        handle = ObjectHandle{&o->GetScene(), o->Slot(), o->Generation()};
    }
    const ObjectHandle& Handle() const { return handle; }

private:
    ObjectHandle handle;
    T* target = nullptr;
};

} // namespace cellkeep::platform
