#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ObjectPool.h"
#include "platform/core/Transform.h"

namespace cellkeep::platform {

class Component;
class Scene;
class TypeInfo;

// Decoration objects' ids start above this; the play's objects count from 1 and never reach it.
inline constexpr ObjectId FIRST_DECORATION_ID = ObjectId(1) << 48;

// A node of a scene: name, shown flag, transform and components. Owned by its scene; game code holds
// Ref<SceneObject> handles, never pointers that outlive a call.
class SceneObject {
public:
    SceneObject(Scene& scene, ObjectId id, uint32_t slot, uint32_t generation, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    // Objects live in the object pool, beside the components of their copy.
    static void* operator new(std::size_t size) { return ObjectPool::Allocate(size); }
    static void operator delete(void* block, std::size_t size) noexcept { ObjectPool::Release(block, size); }

    const std::string& Name() const { return name; }
    void SetName(std::string n) { name = std::move(n); }
    ObjectId Id() const { return id; }
    uint32_t Slot() const { return slot; }
    uint32_t Generation() const { return generation; }
    Scene& GetScene() const { return scene; }
    Transform& GetTransform() { return transform; }
    const Transform& GetTransform() const { return transform; }

    // Own flag; an object is shown in the hierarchy when it and every ancestor are shown.
    bool IsShown() const { return shown; }
    bool IsShownInHierarchy() const { return shownInHierarchy; }
    // Shows or hides; components whose object becomes shown in the hierarchy get OnEnabled. A call
    // that changes nothing runs no hook.
    void SetShown(bool value);
    // Marked by Scene::Remove; the object stays usable until the end of the frame.
    bool IsRemoved() const { return removed; }
    // Decoration: drawn, never read by play; its id is from the decoration range (Scene::CreateObject).
    bool IsDecoration() const { return decoration; }
    // The ids of the play's sequence this decoration object uses up when it is made (0 for most).
    uint32_t HeldPlayIds() const { return heldPlayIds; }

    // The component of type T (or derived), the first one if several. Described types are matched by
    // their type description (cheap); interfaces by dynamic_cast.
    template <class T> T* GetComponent() const {
        for (auto& c : components) {
            if constexpr (requires { T::StaticType(); }) {
                if (MatchesType(*c, T::StaticType())) {
                    return static_cast<T*>(c.get());
                }
            } else if (auto* t = dynamic_cast<T*>(c.get())) {
                return t;
            }
        }
        return nullptr;
    }
    template <class T> T* GetComponentInChildren() const;
    Component* GetComponent(const TypeInfo& type) const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }
    // Adds a default component of the type; in a running scene its hooks follow as for creation.
    Component& AddComponent(const TypeInfo& type);
    template <class T> T& AddComponent();

    // The descendant at a relative path "A/B/C" (each step a child's name), or nullptr.
    SceneObject* Find(std::string_view path) const;
    // Names from the root down to this object, joined by '/'.
    std::string Path() const;

private:
    friend class Scene;
    friend class Transform;
    static bool MatchesType(const Component& component, const TypeInfo& type);
    // Recomputes the shown-in-hierarchy flag of this subtree after a change of shown flags or parent.
    void RefreshShown();
    Component& Attach(std::unique_ptr<Component> component);

    // What every frame's passes read (the flags, then the transform's pose) comes first and together;
    // the name and the lists after.
    Scene& scene;
    ObjectId id;
    uint32_t slot;
    uint32_t generation;
    bool shown = true;
    bool shownInHierarchy = true;
    bool removed = false;
    bool decoration = false;
    uint32_t heldPlayIds = 0;
    Transform transform;
    std::string name;
    std::vector<std::unique_ptr<Component>> components;
};

template <class T> T* SceneObject::GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) {
        return t;
    }
    for (SceneObject* child : transform.Children()) {
        if (auto* t = child->GetComponentInChildren<T>()) {
            return t;
        }
    }
    return nullptr;
}

} // namespace cellkeep::platform

namespace cellkeep::platform {
template <class T> T& SceneObject::AddComponent() {
    return static_cast<T&>(AddComponent(T::StaticType()));
}
} // namespace cellkeep::platform
