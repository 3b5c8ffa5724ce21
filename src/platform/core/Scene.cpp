// Sections: creating objects · component lists and the type index · copying trees, templates and
// scenes · creation hooks and showing · starts, fixed steps and frame steps · removal and freeing ·
// clearing, lookup and handles.
#include "platform/core/Scene.h"

#include <algorithm>
#include <unordered_map>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Template.h"

namespace cellkeep::platform {

namespace {
// Maps the objects of a copied tree to their copies.
class TreeMap : public CloneContext {
public:
    // Source object to copy, for every tree of one batch. CopyScene shares one map over all roots,
    // so a lookup also works from one tree into another.
    std::unordered_map<const SceneObject*, SceneObject*> Copies;
    // An object outside the copied trees has no entry and maps to itself, so a reference to it can
    // stay as it is.
    SceneObject* Map(SceneObject* source) override {
        auto it = Copies.find(source);
        return it == Copies.end() ? source : it->second;
    }
};
} // namespace

// engine may be null: ids then come from the scene's own counters and removals count from clock 0.
// With live false, Copy, CopyScene and Create run no creation hooks, and FreeBatch runs no
// OnDestroyed.
Scene::Scene(Engine* engine, bool live) : engine(engine), live(live) {}

Scene::~Scene() {
    // Run here, while every member still exists, because the destruction hooks and FreeBatch use
    // the slots and lists.
    Clear();
}

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent, bool decoration,
                                 uint32_t heldPlayIds) {
    // True only when the caller asked for a decoration, not when it is inherited from the parent,
    // so that the reserved ids are skipped once, at the top of the decoration.
    const bool marked = decoration;
    decoration = decoration || (parent && parent->decoration);
    if (marked) {
        if (engine) {
            engine->SkipObjectIds(heldPlayIds);
        } else {
            // Leaves a gap in the ordinary ids. With lastUnownedId at 10 and heldPlayIds at 3, the
            // next ordinary object gets 14.
            lastUnownedId += heldPlayIds;
        }
    }
    ObjectId id;
    if (engine) {
        id = decoration ? engine->NextDecorationId() : engine->NextObjectId();
    } else {
        // Decorations count on their own counter, so adding one does not shift the ids of ordinary
        // objects beyond the gap above.
        id = decoration ? ++lastUnownedDecorationId : ++lastUnownedId;
    }
    uint32_t slot;
    // The slot freed last is reused first. FreeBatch has already raised its generation, so handles
    // to the former occupant do not resolve to the new one.
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        slot = uint32_t(slots.size());
        slots.emplace_back();
    }
    slots[slot].Object =
        std::make_unique<SceneObject>(*this, id, slot, slots[slot].Generation, std::move(name));
    SceneObject& object = *slots[slot].Object;
    object.decoration = decoration;
    // Kept so that CopyTree can reserve the same number for a copy. It is 0 on objects that merely
    // inherit the decoration, so copying a whole tree counts the gap once.
    object.heldPlayIds = marked ? heldPlayIds : 0;
    ++objectCount;
    if (parent) {
        object.transform.parent = parent;
        parent->transform.children.push_back(&object);
        object.shownInHierarchy = parent->shownInHierarchy;
    } else {
        roots.push_back(&object);
    }
    return object;
}

// --- Component lists ---

void Scene::ComponentList::Remove(uint64_t serial) {
    // Register appends with rising serials, and compaction keeps the order, so a binary search
    // finds the entry. The entry is only emptied, which keeps the indices of a running step valid.
    // The check of Item keeps a repeated removal from counting the same hole twice.
    auto it = std::lower_bound(entries.begin(), entries.end(), serial,
                               [](const ListEntry& e, uint64_t s) { return e.Serial < s; });
    if (it != entries.end() && it->Serial == serial && it->Item) {
        it->Item = nullptr;
        ++holes;
    }
}

void Scene::ComponentList::RemoveAt(size_t index) {
    if (entries[index].Item) {
        entries[index].Item = nullptr;
        ++holes;
    }
}

void Scene::ComponentList::CompactIfSparse() {
    // With 40 entries, 20 holes stay (40 is not more than 40) and 21 are dropped. Up to 16 holes
    // are left whatever the size. This moves entries, so it must not run on a list that is being
    // visited by index.
    if (holes > 16 && holes * 2 > entries.size()) {
        std::erase_if(entries, [](const ListEntry& e) { return e.Item == nullptr; });
        holes = 0;
    }
}

void Scene::Register(Component& component) {
    // Serials only rise and are not reused, so they give the creation order by which every list is
    // sorted and searched.
    component.serial = ++lastSerial;
    components.Add(component.serial, &component);
    // A type without its own hook never joins that step's list: a hidden object's components (which
    // never start) would otherwise stay in it, visited at every step.
    const TypeInfo& type = component.GetType();
    if (type.MayHaveFrameHook) {
        frameHooks.Add(component.serial, &component);
    }
    if (type.MayHaveFixedStepHook) {
        fixedStepHooks.Add(component.serial, &component);
    }
    auto [list, added] = byType.try_emplace(&type);
    if (added) {
        // The cache holds, for each base, pointers to the matching lists. Only a new type can add
        // a list to such a set; a further component of a known type shows up through the pointer
        // already cached.
        listsOfBase.clear();
    }
    list->second.Add(component.serial, &component);
}

// Returns a snapshot in serial order of the components whose type is base or derives from it. The
// caller may create or remove components while walking it, as the result does not follow the
// lists.
std::vector<Component*> Scene::Indexed(const TypeInfo& base) const {
    std::vector<Component*> found;
    auto cached = listsOfBase.find(&base);
    if (cached == listsOfBase.end()) {
        std::vector<const ComponentList*> matching;
        for (const auto& [type, list] : byType) {
            if (type->IsA(base)) {
                matching.push_back(&list);
            }
        }
        // An empty result is cached too, and holds until Register meets a type it has not seen.
        cached = listsOfBase.emplace(&base, std::move(matching)).first;
    }
    int lists = 0;
    for (const ComponentList* list : cached->second) {
        if (list->Size() == 0) {
            continue;
        }
        for (const ListEntry& e : list->Entries()) {
            if (e.Item) {
                found.push_back(e.Item);
            }
        }
        ++lists;
    }
    // Each list is sorted already, so a single one needs no sort. Two lists with serials 1, 4 and
    // 2 are joined as 1, 4, 2 and must be sorted to 1, 2, 4.
    if (lists > 1) {
        std::sort(found.begin(), found.end(),
                  [](const Component* a, const Component* b) { return a->serial < b->serial; });
    }
    return found;
}

// Builds the objects and their components but copies no component fields and runs no hooks. The
// new components are appended to created in the order in which CollectComponents lists the
// sources; the callers pair the two by index.
SceneObject& Scene::CopyTree(const SceneObject& source, SceneObject* parent, CloneContext& context,
                             std::vector<Component*>& created) {
    // The cast is unchecked: context must be a TreeMap.
    TreeMap& map = static_cast<TreeMap&>(context);
    std::vector<std::pair<const SceneObject*, SceneObject*>> order;
    // Objects first (depth first, in child order), so that references inside the tree can be mapped.
    std::vector<std::pair<const SceneObject*, SceneObject*>> stack{{&source, parent}};
    while (!stack.empty()) {
        // Taken by value, since the stack entry is gone after the pop and the pushes below may
        // move the storage.
        auto [from, under] = stack.back();
        stack.pop_back();
        SceneObject& copy = CreateObject(from->Name(), under, from->decoration, from->heldPlayIds);
        copy.shown = from->shown;
        // A parent is popped before its children are pushed, so its flag is final here. The flags
        // are written directly, without ObjectBecameShown, because the components do not exist
        // yet.
        copy.shownInHierarchy = from->shown && (!under || under->shownInHierarchy);
        copy.transform.SetLocalPosition(from->transform.localPosition);
        copy.transform.SetLocalRotation(from->transform.localRotation);
        copy.transform.SetLocalScale(from->transform.localScale);
        map.Copies[from] = &copy;
        order.emplace_back(from, &copy);
        const auto& children = from->transform.Children();
        // Pushed in reverse so that the first child is popped first: with children A and B, A and
        // its whole subtree are copied before B, and the copy keeps the child order.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            stack.emplace_back(*it, &copy);
        }
    }
    for (auto& [from, copy] : order) {
        for (auto& c : from->components) {
            std::unique_ptr<Reflected> made = c->GetType().Create();
            std::unique_ptr<Component> component(static_cast<Component*>(made.release()));
            created.push_back(&copy->Attach(std::move(component)));
        }
    }
    // Fields are copied by the caller once every tree of the batch exists.
    return *map.Copies[&source];
}

namespace {
// sources[i] and created[i] must be a component and its copy, hence of the same type. Both vectors
// come from walks in the same order.
void CopyBatchFields(const std::vector<const Component*>& sources, const std::vector<Component*>& created,
                     CloneContext& map) {
    for (size_t i = 0; i < sources.size(); ++i) {
        CopyFields(sources[i]->GetType(), created[i], sources[i], map);
    }
}

// This walk must visit objects and components in the same order as CopyTree; changing one alone
// would copy fields between unrelated components.
void CollectComponents(const SceneObject& root, std::vector<const Component*>& out) {
    std::vector<const SceneObject*> stack{&root};
    while (!stack.empty()) {
        const SceneObject* o = stack.back();
        stack.pop_back();
        for (auto& c : o->Components()) {
            out.push_back(c.get());
        }
        const auto& children = o->GetTransform().Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            stack.push_back(*it);
        }
    }
}
} // namespace

// With runHooks false the caller must run the creation hooks itself, as the placing overload of
// Create does after setting the position.
SceneObject& Scene::Copy(const SceneObject& source, SceneObject* parent, bool runHooks) {
    TreeMap map;
    std::vector<Component*> created;
    SceneObject& copy = CopyTree(source, parent, map, created);
    std::vector<const Component*> sources;
    CollectComponents(source, sources);
    CopyBatchFields(sources, created, map);
    if (runHooks && live) {
        RunCreationHooks(created);
    }
    return copy;
}

void Scene::CopyScene(const Scene& source) {
    TreeMap map;
    std::vector<Component*> created;
    std::vector<const Component*> sources;
    // Every root is copied before any field, so a reference from one root's tree into another
    // finds its copy in the map.
    for (SceneObject* root : source.roots) {
        CopyTree(*root, nullptr, map, created);
        CollectComponents(*root, sources);
    }
    CopyBatchFields(sources, created, map);
    if (live) {
        RunCreationHooks(created);
    }
}

SceneObject& Scene::Create(const Template& source, const glm::vec3& position, const glm::quat& rotation,
                           SceneObject* parent) {
    // Place the root before the hooks run, so OnCreate sees where it stands.
    SceneObject& copy = Copy(*source.Root, parent, false);
    // Replaces the position and rotation copied from the template's root; its scale is kept.
    copy.transform.SetPosition(position);
    copy.transform.SetRotation(rotation);
    if (live) {
        std::vector<Component*> created;
        std::vector<SceneObject*> tree;
        // Copy does not hand out its list of new components, so they are gathered again.
        // CollectSubtree goes level by level: for a root R with children A and B, and C under A,
        // the hooks run in the order R, A, B, C, whereas the other overload runs R, A, C, B.
        CollectSubtree(copy, tree);
        for (SceneObject* o : tree) {
            for (auto& c : o->components) {
                created.push_back(c.get());
            }
        }
        RunCreationHooks(created);
    }
    return copy;
}

SceneObject& Scene::Create(const Template& source, SceneObject* parent) {
    SceneObject& copy = Copy(*source.Root, parent, true);
    return copy;
}

void Scene::RunCreationHooks(const std::vector<Component*>& created) {
    // Creation hooks of the whole batch first, then the enable hooks: every component of a copy
    // exists and is initialised before any of them is enabled.
    std::vector<ObjectHandle> handles;
    for (Component* c : created) {
        // Set before the hook. ObjectBecameShown and FreeBatch read it to leave out components
        // whose creation hook has not begun.
        c->created = true;
        c->OnCreate();
    }
    for (Component* c : created) {
        // A component of a hidden object gets OnEnabled later, from ObjectBecameShown. Its start
        // is queued below all the same and waits there.
        if (!c->object->removed && c->object->shownInHierarchy) {
            c->OnEnabled();
        }
        c->startPending = true;
        pendingStarts.push_back(c);
        startsMayRun = true;
    }
}

void Scene::ObjectBecameShown(SceneObject& object) {
    if (!live) {
        return;
    }
    startsMayRun = true; // a start that waited for this object may run now
    for (auto& c : object.components) {
        if (c->created) {
            c->OnEnabled();
        }
    }
}

void Scene::RunPendingStarts() {
    // What waits here otherwise is hidden, and stays so until an object is shown.
    if (!startsMayRun) {
        return;
    }
    startsMayRun = false; // set again by whatever the starts below create or show
    // Starts may create objects, whose starts join the list and run in the same pass.
    for (size_t i = 0; i < pendingStarts.size(); ++i) {
        Component* c = pendingStarts[i];
        if (!c || !c->startPending) {
            continue;
        }
        if (!c->object->shownInHierarchy) {
            continue; // waits until shown
        }
        c->startPending = false;
        c->started = true;
        // The entry is emptied rather than erased, so the positions of the others hold during the
        // loop. This and the flags come before the hook, and c is not read after it.
        pendingStarts[i] = nullptr;
        c->OnStart();
    }
    std::erase(pendingStarts, nullptr);
}

void Scene::FixedStep() {
    fixedStepHooks.CompactIfSparse();
    // Components created by a hook join the list's end and wait for their start.
    const size_t count = fixedStepHooks.Size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = fixedStepHooks.At(i);
        // Empty entries, components still waiting for their start and components of hidden objects
        // are passed over but keep their place for later steps.
        if (!c || !c->started || !c->object->shownInHierarchy) {
            continue;
        }
        if (c->hooks & Component::FIXED_STEP_HOOK) {
            c->OnFixedStep();
        }
        // Read c only while its entry stands: a hook that cleared the scene freed it (and emptied
        // the entry, as lists compact only before a step).
        if (fixedStepHooks.At(i) == c && !(c->hooks & Component::FIXED_STEP_HOOK)) {
            fixedStepHooks.RemoveAt(i); // the base hook ran: nothing to call again
        }
    }
}

void Scene::FrameStep() {
    frameHooks.CompactIfSparse();
    const size_t count = frameHooks.Size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = frameHooks.At(i);
        if (!c || !c->started || !c->object->shownInHierarchy) {
            continue;
        }
        // The bit is read before and after the call, as it may change during the hook. Once it is
        // clear the entry is dropped, so later frames do not visit a component that has nothing to
        // run.
        if (c->hooks & Component::FRAME_HOOK) {
            c->OnFrame();
        }
        if (frameHooks.At(i) == c && !(c->hooks & Component::FRAME_HOOK)) {
            frameHooks.RemoveAt(i);
        }
    }
}

// Only marks and queues; the objects are freed by FlushRemovals. Without a delay the whole subtree
// is marked at once. With a delay nothing is marked until it is due: at clock 10 with a delay of
// 2.5, that is 12.5.
void Scene::Remove(SceneObject& object, double delaySeconds) {
    if (object.removed || clearing) {
        return;
    }
    const double clock = engine ? engine->GetClock().Time() : 0.0;
    if (delaySeconds <= 0) {
        std::vector<SceneObject*> tree;
        CollectSubtree(object, tree);
        for (SceneObject* o : tree) {
            o->removed = true;
        }
    }
    removals.push_back(PendingRemoval{&object, object.Id(), clock + std::max(0.0, delaySeconds)});
}

void Scene::CollectSubtree(SceneObject& root, std::vector<SceneObject*>& out) const {
    out.push_back(&root);
    // Starts at the root just added, so out may already hold other subtrees. The loop reads the
    // size again as children are appended, which makes the walk breadth first with parents ahead
    // of their children.
    for (size_t i = out.size() - 1; i < out.size(); ++i) {
        for (SceneObject* child : out[i]->transform.Children()) {
            out.push_back(child);
        }
    }
}

void Scene::FlushRemovals(double clock) {
    // Hooks of a batch may remove more objects; those go in a further batch of the same flush.
    for (int round = 0; round < 64 && !removals.empty(); ++round) {
        std::vector<SceneObject*> batch;
        std::vector<PendingRemoval> later;
        for (auto& r : removals) {
            SceneObject* o = Resolve(r.Object->Slot(), r.Object->Generation());
            if (!o || o->Id() != r.Id) {
                continue; // freed meanwhile with an ancestor
            }
            // An object already marked goes now, whatever its due time. The tolerance absorbs
            // rounding in the clock.
            if (r.DueAt > clock + 1e-7 && !o->removed) {
                later.push_back(r);
                continue;
            }
            CollectSubtree(*o, batch);
        }
        // Replaced before any hook runs, so that removals requested by the hooks are appended to
        // the new list and seen by the next round.
        removals = std::move(later);
        if (batch.empty()) {
            break;
        }
        // An object and its ancestor can both be queued, which lists the shared subtree twice.
        // Duplicates are dropped so nothing is freed twice, and FreeBatch needs the order by
        // address for its binary searches.
        std::sort(batch.begin(), batch.end());
        batch.erase(std::unique(batch.begin(), batch.end()), batch.end());
        for (SceneObject* o : batch) {
            // Remove marked only the undelayed ones; delayed subtrees are marked here, before
            // their destruction hooks run.
            o->removed = true;
        }
        std::sort(batch.begin(), batch.end());
        FreeBatch(batch);
        if (std::none_of(removals.begin(), removals.end(), [&](const PendingRemoval& r) {
                return r.DueAt <= clock + 1e-7 || r.Object->removed;
            })) {
            break;
        }
    }
}

// The batch must be sorted by address, free of duplicates, made of whole subtrees and marked as
// removed.
void Scene::FreeBatch(std::vector<SceneObject*>& batch) {
    // Every destruction hook of the batch runs before anything is freed, in creation order.
    std::vector<Component*> dying;
    for (SceneObject* o : batch) {
        for (auto& c : o->components) {
            dying.push_back(c.get());
        }
    }
    std::sort(dying.begin(), dying.end(), [](Component* a, Component* b) { return a->serial < b->serial; });
    if (live) {
        for (Component* c : dying) {
            if (c->created) {
                c->OnDestroyed();
            }
        }
    }
    if (engine) {
        // One pass over the routines for the whole batch, and none when no dying component owns one.
        std::vector<const void*> owners;
        for (Component* c : dying) {
            if (c->startedRoutines) {
                owners.push_back(c);
            }
        }
        // Stopping destroys coroutine frames and so runs the destructors of their locals, which is
        // why the components must still exist here.
        engine->Routines().StopAllOf(owners);
    }
    for (Component* c : dying) {
        c->lifetime.End();
    }
    if (engine) {
        for (SceneObject* o : batch) {
            engine->ObjectRemoved(o->Id());
        }
    }
    // Detach subtree roots from surviving parents, then free: one pass over each list that loses
    // members (the batch is sorted by address), however many it loses.
    const auto inBatch = [&](SceneObject* o) { return std::binary_search(batch.begin(), batch.end(), o); };
    std::vector<SceneObject*> losingChildren;
    bool losingRoots = false;
    for (SceneObject* o : batch) {
        SceneObject* parent = o->transform.parent;
        if (!parent) {
            losingRoots = true;
        } else if (!(parent->removed && inBatch(parent))) {
            losingChildren.push_back(parent);
        }
    }
    std::sort(losingChildren.begin(), losingChildren.end());
    losingChildren.erase(std::unique(losingChildren.begin(), losingChildren.end()), losingChildren.end());
    for (SceneObject* parent : losingChildren) {
        std::erase_if(parent->transform.children, inBatch);
    }
    if (losingRoots) {
        std::erase_if(roots, inBatch);
    }
    bool startsPending = false;
    for (Component* c : dying) {
        components.Remove(c->serial);
        frameHooks.Remove(c->serial);
        fixedStepHooks.Remove(c->serial);
        auto list = byType.find(&c->GetType());
        if (list != byType.end()) {
            list->second.Remove(c->serial);
        }
        startsPending = startsPending || c->startPending;
    }
    if (startsPending) {
        // Sorts by address for the search below and gives up the creation order, which nothing
        // after this needs.
        std::sort(dying.begin(), dying.end());
        std::erase_if(pendingStarts,
                      [&](Component* c) { return !c || std::binary_search(dying.begin(), dying.end(), c); });
    }
    // The two hook lists are left with their holes, because a hook may have led here while a step
    // is walking them by index.
    components.CompactIfSparse();
    for (auto& [type, list] : byType) {
        list.CompactIfSparse();
    }
    for (SceneObject* o : batch) {
        Slot& s = slots[o->Slot()];
        // Raised before the object is destroyed, so handles to it already resolve to null while
        // its destructor runs.
        s.Generation++;
        freeSlots.push_back(o->Slot());
        --objectCount;
        s.Object.reset();
    }
}

void Scene::Clear() {
    // Makes Remove do nothing when destruction hooks call it.
    clearing = true;
    std::vector<SceneObject*> all;
    for (SceneObject* root : std::vector<SceneObject*>(roots)) {
        CollectSubtree(*root, all);
    }
    std::sort(all.begin(), all.end());
    for (SceneObject* o : all) {
        o->removed = true;
    }
    if (!all.empty()) {
        FreeBatch(all);
    }
    // Queued removals point at objects that have just been freed.
    removals.clear();
    clearing = false;
}

// A handle to slot 3 with generation 5 gives null once that object is freed, since the slot is
// then at 6. An object marked as removed still resolves until it is freed.
SceneObject* Scene::Resolve(uint32_t slot, uint32_t generation) const {
    if (slot >= slots.size() || slots[slot].Generation != generation) {
        return nullptr;
    }
    return slots[slot].Object.get();
}

std::vector<SceneObject*> Scene::Roots() const {
    return roots;
}

SceneObject* Scene::Find(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (SceneObject* root : roots) {
        if (root->Name() == first && !root->removed) {
            // For "a/b/c" the root "a" is asked for "b/c". The first unremoved root with the name
            // decides; a later root of the same name is not tried.
            return slash == std::string_view::npos ? root : root->Find(path.substr(slash + 1));
        }
    }
    return nullptr;
}

// Keeps roots equal to the set of objects without a parent. A move between two parents changes
// nothing here, and an object that loses its parent goes to the end.
void Scene::ParentChanged(SceneObject& object, SceneObject* oldParent, SceneObject* newParent) {
    if (!oldParent && newParent) {
        roots.erase(std::remove(roots.begin(), roots.end(), &object), roots.end());
    } else if (oldParent && !newParent) {
        roots.push_back(&object);
    }
}

bool Scene::IsGone(const Component* c) const {
    return c->object == nullptr || c->object->removed;
}

SceneObject* ObjectHandle::Get() const {
    return Owner ? Owner->Resolve(Slot, Generation) : nullptr;
}

} // namespace cellkeep::platform
