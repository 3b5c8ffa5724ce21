#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/SceneObject.h"

namespace cellkeep::platform {

class CloneContext;
class Component;
class Engine;
class Template;
class TypeInfo;

// Owns the scene objects of one run (the live scene) or of the templates (a scene that never runs:
// no hooks, no frames). Objects live in slots; a slot's generation grows when its object is freed, so
// handles to it read as none.
class Scene {
public:
    Scene(Engine* engine, bool live);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    bool IsLive() const { return live; }
    Engine& GetEngine() const { return *engine; }

    // A new empty object (no components, no hooks); the loaders build trees with it. A decoration
    // object (one made so, or any object under one) takes its id from the decoration range, so that
    // adding or removing decoration leaves the ids of the play's objects as they were. One made so first
    // uses up heldPlayIds ids of the play's sequence: what it stood for there before it was decoration.
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr, bool decoration = false,
                              uint32_t heldPlayIds = 0);
    // Copies a template under parent (nullptr = root) at a world position and rotation. The copy's
    // OnCreate hooks run inside the call, after every field of the copy is set; then OnEnabled for
    // shown objects; OnStart runs before the copy's first fixed step or frame.
    SceneObject& Create(const Template& source, const glm::vec3& position, const glm::quat& rotation,
                        SceneObject* parent = nullptr);
    SceneObject& Create(const Template& source, SceneObject* parent = nullptr);
    // Copies an object tree of another scene (a template or a scene's staging tree) under parent,
    // keeping local values. Hooks as for Create when runHooks.
    SceneObject& Copy(const SceneObject& source, SceneObject* parent, bool runHooks = true);
    // Copies every root of source into this scene as one batch: references between the roots map to
    // the copies, and every OnCreate of the batch runs before any OnEnabled.
    void CopyScene(const Scene& source);

    // Marks the object and its descendants for removal at the end of the frame, or at the end of the
    // first frame at least delaySeconds of game time later. Until then it exists and works.
    void Remove(SceneObject& object, double delaySeconds = 0);
    // Frees every object at once, running their OnDestroyed hooks first (a scene change).
    void Clear();

    SceneObject* Resolve(uint32_t slot, uint32_t generation) const;
    // Root objects in creation order.
    std::vector<SceneObject*> Roots() const;
    // The object at a path from the roots: "Canvas/Game/BuyButton".
    SceneObject* Find(std::string_view path) const;
    // Every component of type T (or derived) in creation order, shown or not; objects marked for
    // removal are left out. Described types are found through the scene's index by type, at a cost
    // in the number of matching components; other types (interfaces) by a scan of every component.
    template <class T> std::vector<T*> FindAll() const {
        std::vector<T*> found;
        if constexpr (requires { T::StaticType(); }) {
            for (Component* c : Indexed(T::StaticType())) {
                if (!IsGone(c)) {
                    found.push_back(static_cast<T*>(c));
                }
            }
        } else {
            for (const ListEntry& e : components.Entries()) {
                if (e.Item && !IsGone(e.Item)) {
                    if (auto* t = dynamic_cast<T*>(e.Item)) {
                        found.push_back(t);
                    }
                }
            }
        }
        return found;
    }
    template <class T> T* FindFirst() const {
        if constexpr (requires { T::StaticType(); }) {
            for (Component* c : Indexed(T::StaticType())) {
                if (!IsGone(c)) {
                    return static_cast<T*>(c);
                }
            }
        } else {
            for (const ListEntry& e : components.Entries()) {
                if (e.Item && !IsGone(e.Item)) {
                    if (auto* t = dynamic_cast<T*>(e.Item)) {
                        return t;
                    }
                }
            }
        }
        return nullptr;
    }
    size_t ObjectCount() const { return objectCount; }

    // --- Frame steps, called by the engine in its frame order ---
    void RunPendingStarts();
    void FixedStep();
    void FrameStep();
    // Frees the objects whose removal is due at clock (game seconds).
    void FlushRemovals(double clock);

    // Internal: the scene's bookkeeping for components and visibility.
    void Register(Component& component);
    void ObjectBecameShown(SceneObject& object);
    // Keeps the list of roots right when an object leaves or joins the root level.
    void ParentChanged(SceneObject& object, SceneObject* oldParent, SceneObject* newParent);

private:
    // A component in a list kept in creation order; Item is null once the component has left the list.
    struct ListEntry {
        uint64_t Serial;
        Component* Item;
    };
    // Components in creation order. Leaving costs a binary search by creation serial (the entry becomes
    // a hole); holes are compacted away once they outnumber the entries, so a removal costs what it
    // removes, not the size of the scene.
    class ComponentList {
    public:
        void Add(uint64_t serial, Component* component) { entries.push_back({serial, component}); }
        // Leaves the list; a component that is not in it is ignored.
        void Remove(uint64_t serial);
        // Leaves the list by position (the caller iterates it).
        void RemoveAt(size_t index);
        // Drops the holes when they are the majority; never call while the list is iterated.
        void CompactIfSparse();
        const std::vector<ListEntry>& Entries() const { return entries; }
        size_t Size() const { return entries.size(); }
        Component* At(size_t index) const { return entries[index].Item; }
        void Clear() {
            entries.clear();
            holes = 0;
        }

    private:
        std::vector<ListEntry> entries;
        size_t holes = 0;
    };
    struct Slot {
        std::unique_ptr<SceneObject> Object;
        uint32_t Generation = 1;
    };
    struct PendingRemoval {
        SceneObject* Object;
        ObjectId Id;
        double DueAt;
    };
    bool IsGone(const Component* c) const;
    // The components whose type is base or derives from it, in creation order.
    std::vector<Component*> Indexed(const TypeInfo& base) const;
    void RunCreationHooks(const std::vector<Component*>& created);
    SceneObject& CopyTree(const SceneObject& source, SceneObject* parent, CloneContext& map,
                          std::vector<Component*>& created);
    void CollectSubtree(SceneObject& root, std::vector<SceneObject*>& out) const;
    void FreeBatch(std::vector<SceneObject*>& batch);

    Engine* engine;
    bool live;
    // Ids of a scene without an engine count here (with one: the engine).
    ObjectId lastUnownedId = 0, lastUnownedDecorationId = FIRST_DECORATION_ID;
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    std::vector<SceneObject*> roots;
    ComponentList components; // every component
    // The components whose OnFrame / OnFixedStep may be overridden: a component leaves its list the first
    // time the base hook runs, so the steps visit only components that have the hook.
    ComponentList frameHooks, fixedStepHooks;
    std::vector<Component*> pendingStarts;
    std::map<const TypeInfo*, ComponentList> byType; // exact type -> creation order
    // For a base type, the lists of byType whose type is it or derives from it; rebuilt when a new
    // type joins byType (map nodes never move, so the pointers hold).
    mutable std::unordered_map<const TypeInfo*, std::vector<const ComponentList*>> listsOfBase;
    // The starts waiting in pendingStarts may run: something was created or shown since the last pass.
    bool startsMayRun = false;
    std::vector<PendingRemoval> removals;
    size_t objectCount = 0;
    uint64_t lastSerial = 0;
    bool clearing = false;
};

} // namespace cellkeep::platform
