/*
 * Implements a scene tree node: visibility passed down the tree, components attached and looked up
 * by described type, and lookup by path. A change of the own flag recomputes the subtree from the
 * top, and the scene is told of each object that becomes shown. New components are registered with
 * the scene before their hooks run.
 */
#include "platform/core/SceneObject.h"

#include "platform/core/Component.h"
#include "platform/core/Scene.h"

namespace cellkeep::platform {

SceneObject::SceneObject(Scene& scene, ObjectId id, uint32_t slot, uint32_t generation, std::string name)
    : scene(scene), id(id), slot(slot), generation(generation), transform(*this), name(std::move(name)) {}

// Defaulted here because the header only forward-declares Component, and destroying the component
// list needs the complete type.
SceneObject::~SceneObject() = default;

void SceneObject::SetShown(bool value) {
    if (shown == value) {
        return;
    }
    shown = value;
    RefreshShown();
}

void SceneObject::RefreshShown() {
    SceneObject* parent = transform.Parent();
    // Reads the parent's combined flag, so parents must be refreshed before their children: a
    // child with shown true under a hidden parent gets false.
    const bool now = shown && (!parent || parent->shownInHierarchy);
    const bool was = shownInHierarchy;
    shownInHierarchy = now;
    if (now && !was) {
        scene.ObjectBecameShown(*this);
    }
    for (SceneObject* child : transform.Children()) {
        child->RefreshShown();
    }
}

bool SceneObject::MatchesType(const Component& component, const TypeInfo& type) {
    return component.GetType().IsA(type);
}

Component* SceneObject::GetComponent(const TypeInfo& type) const {
    for (auto& c : components) {
        if (c->GetType().IsA(type)) {
            return c.get();
        }
    }
    return nullptr;
}

Component& SceneObject::Attach(std::unique_ptr<Component> component) {
    component->object = this;
    components.push_back(std::move(component));
    // The pointer was moved from, so the reference is taken from the list; it stays valid when the
    // list grows, as only the owning pointers move.
    Component& c = *components.back();
    scene.Register(c);
    return c;
}

Component& SceneObject::AddComponent(const TypeInfo& type) {
    std::unique_ptr<Reflected> made = type.Create();
    // The cast is unchecked: type must describe a Component.
    std::unique_ptr<Component> component(static_cast<Component*>(made.release()));
    Component& c = Attach(std::move(component));
    if (scene.IsLive()) {
        c.created = true;
        c.OnCreate();
        if (shownInHierarchy) {
            c.OnEnabled();
        }
    }
    return c;
}

SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* current = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (SceneObject* child : current->transform.Children()) {
            if (child->name == step && !child->removed) {
                next = child;
                break;
            }
        }
        if (!next) {
            return nullptr;
        }
        current = next;
        // "A/B" leaves "B", and "A" or "A/" leaves nothing, which ends the loop; an empty path
        // returns this object.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(current);
}

std::string SceneObject::Path() const {
    std::string p = name;
    for (SceneObject* a = transform.Parent(); a; a = a->transform.Parent()) {
        p = a->name + "/" + p;
    }
    return p;
}

} // namespace cellkeep::platform
