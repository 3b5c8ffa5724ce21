/*
 * Drives an Engine one Frame at a time and checks when component hooks run, when removals take
 * effect, in which order objects are found and how transforms follow their parents. HookLogger
 * components append to the shared hookLog, and the tests compare it with the exact sequence they
 * expect. The fixture writes its templates and scene before it makes the engine, and a test that
 * needs the scene "two" loads it itself. The transform and tween tests build their objects
 * directly in the engine's scene instead. A Frame of 0.02 seconds is long enough for a fixed step,
 * so both kinds of step show up in the logs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/motion/TweenSystem.h"
#include "support/TestAssets.h"

using namespace cellkeep::platform;
using cellkeep::test::TestAssets;

namespace {

// Global because the engine creates the components and a test has no other common place to collect
// from them. It keeps growing until cleared, so a test clears it just before the action whose
// hooks it wants to see.
std::vector<std::string> hookLog;

// Logs every hook as "<tag>.<Hook>"; its optional spawn template is copied in OnStart.
class HookLogger : public Component {
    CELLKEEP_REFLECTED(HookLogger);

public:
    std::string Tag;
    TemplateRef SpawnOnStart;
    // Written in the data as an object's name and read back as the live object, which lets tests
    // check that a copy refers to its own parts.
    Ref<SceneObject> Partner;
    int FixedSteps = 0;
    int Frames = 0;
    void OnCreate() override { hookLog.push_back(Tag + ".Create"); }
    void OnEnabled() override { hookLog.push_back(Tag + ".Enabled"); }
    void OnStart() override {
        hookLog.push_back(Tag + ".Start");
        // Creating an object inside a start hook tests that the engine copes with its list of
        // components growing while it runs the starts.
        if (SpawnOnStart) {
            GetScene().Create(*SpawnOnStart.Value);
        }
    }
    void OnFixedStep() override {
        // Only the first step is logged, so the expected lists stay the same length however many
        // steps follow; the counter goes on counting.
        if (FixedSteps++ == 0) {
            hookLog.push_back(Tag + ".FirstFixedStep");
        }
    }
    void OnFrame() override {
        if (Frames++ == 0) {
            hookLog.push_back(Tag + ".FirstFrame");
        }
    }
    void OnDestroyed() override { hookLog.push_back(Tag + ".Destroyed"); }
};

// Ties the keys used in the JSON below to the members. The two counters are left out because they
// are results, not data.
CELLKEEP_DEFINE_COMPONENT(HookLogger, Component) {
    type.Field("Tag", &HookLogger::Tag);
    type.Field("SpawnOnStart", &HookLogger::SpawnOnStart);
    type.Field("Partner", &HookLogger::Partner);
}

class SceneTest : public ::testing::Test {
protected:
    // "First" names "Second" before that object appears in the scene, so the reference can only be
    // resolved once the whole scene exists. "Hidden" starts not shown, to tell creation from
    // enabling.
    void SetUp() override {
        hookLog.clear();
        assets.Write("templates/logger.json",
                     R"({"name": "Spawned", "components": [{"type": "HookLogger", "Tag": "spawned"}]})");
        assets.Write("templates/pair.json", R"({"name": "Pair", "children": [
            {"name": "A", "components": [{"type": "HookLogger", "Tag": "a", "Partner": {"object": "B"}}]},
            {"name": "B", "components": [{"type": "HookLogger", "Tag": "b"}]}]})");
        assets.Write("scenes/two.json", R"({"objects": [
            {"name": "First", "components": [{"type": "HookLogger", "Tag": "first",
                                              "Partner": {"object": "Second"}}]},
            {"name": "Second", "components": [{"type": "HookLogger", "Tag": "second",
                                               "SpawnOnStart": {"template": "logger"}}]},
            {"name": "Hidden", "shown": false, "components": [{"type": "HookLogger", "Tag": "hidden"}]}]})");
        engine = assets.MakeEngine();
    }
    // Declared before the engine, so it is destroyed after it and outlives everything the engine
    // does.
    TestAssets assets;
    std::unique_ptr<Engine> engine;
};

TEST_F(SceneTest, WholeSceneIsCreatedBeforeAnyStartAndStartsPrecedeFirstSteps) {
    // LoadScene returns an error text or nothing, so an empty result means success.
    ASSERT_FALSE(engine->LoadScene("two").has_value());
    engine->Frame(0.02);
    // The hidden object gets its Create and nothing more. The object spawned in second.Start is
    // created and enabled inside that hook, yet its own Start still comes in the same pass, ahead
    // of the first fixed step of all three.
    const std::vector<std::string> expected = {
        "first.Create",           "second.Create",    "hidden.Create",        "first.Enabled",
        "second.Enabled",         "first.Start",      "second.Start",         "spawned.Create",
        "spawned.Enabled",        "spawned.Start",    "first.FirstFixedStep", "second.FirstFixedStep",
        "spawned.FirstFixedStep", "first.FirstFrame", "second.FirstFrame",    "spawned.FirstFrame"};
    EXPECT_EQ(hookLog, expected);
    // Scene references resolve to the live copies.
    auto* first = engine->GetScene().Find("First")->GetComponent<HookLogger>();
    EXPECT_EQ(first->Partner.Get(), engine->GetScene().Find("Second"));
}

TEST_F(SceneTest, ObjectCreatedMidFrameStartsBeforeItsFirstFixedStep) {
    ASSERT_FALSE(engine->LoadScene("two").has_value());
    engine->Frame(0.02);
    hookLog.clear();
    // Created between frames (as from a routine): no fixed step or frame before its start.
    SceneObject& made = engine->GetScene().Create(engine->Assets().LoadTemplate("logger"));
    // Create has already run the Create and Enabled hooks when it returns, so those two log the
    // template's tag; the hooks from Start on log the new one.
    made.GetComponent<HookLogger>()->Tag = "late";
    EXPECT_EQ(hookLog, (std::vector<std::string>{"spawned.Create", "spawned.Enabled"}));
    engine->Frame(0.02);
    EXPECT_EQ(hookLog, (std::vector<std::string>{"spawned.Create", "spawned.Enabled", "late.Start",
                                                 "late.FirstFixedStep", "late.FirstFrame"}));
}

TEST_F(SceneTest, ShowingRunsEnableAndDeferredStartOnlyOnChange) {
    ASSERT_FALSE(engine->LoadScene("two").has_value());
    engine->Frame(0.02);
    SceneObject* hidden = engine->GetScene().Find("Hidden");
    ASSERT_NE(hidden, nullptr);
    // The object has existed for a whole frame, but while hidden it gets no frame hook.
    EXPECT_EQ(hidden->GetComponent<HookLogger>()->Frames, 0);
    hookLog.clear();
    // Showing the object for the first time also makes its start due, which then runs in the next
    // frame ahead of its steps.
    hidden->SetShown(true);
    hidden->SetShown(true); // changes nothing: no hook
    engine->Frame(0.02);
    EXPECT_EQ(hookLog, (std::vector<std::string>{"hidden.Enabled", "hidden.Start", "hidden.FirstFixedStep",
                                                 "hidden.FirstFrame"}));
    // A parent hidden and shown again enables its shown children.
    hookLog.clear();
    SceneObject& pair = engine->GetScene().Create(engine->Assets().LoadTemplate("pair"));
    pair.SetShown(false);
    // Drops what creating and hiding the pair logged, so only the hooks of showing it remain. No
    // Frame follows, hence no Start in the expected list.
    hookLog.clear();
    pair.SetShown(true);
    EXPECT_EQ(hookLog, (std::vector<std::string>{"a.Enabled", "b.Enabled"}));
}

TEST_F(SceneTest, RemovalIsDeferredToTheEndOfTheFrameAndRefsReadNone) {
    ASSERT_FALSE(engine->LoadScene("two").has_value());
    engine->Frame(0.02);
    SceneObject& pair = engine->GetScene().Create(engine->Assets().LoadTemplate("pair"));
    // A Ref can be asked whether its object still exists. The plain reference and pointer beside
    // it cannot, so after the frame that carries out the removal the test looks only at the Refs.
    Ref<SceneObject> pairRef(&pair);
    auto* a = pair.Find("A")->GetComponent<HookLogger>();
    // The copy's reference points to the copy's own part, not to the template's.
    EXPECT_EQ(a->Partner.Get(), pair.Find("B"));
    Ref<HookLogger> aRef(a);
    hookLog.clear();
    engine->GetScene().Remove(pair);
    engine->GetScene().Remove(pair);                                // a second removal is harmless
    EXPECT_TRUE(pairRef);                                           // still there until the end of the frame
    EXPECT_EQ(aRef->Tag, "a");                                      // and works
    // The four are first, second, hidden and spawned. Not being shown does not keep an object out
    // of FindAll, while the pair's a and b are left out as soon as they are marked.
    EXPECT_EQ(engine->GetScene().FindAll<HookLogger>().size(), 4u); // marked objects are not found
    engine->Frame(0.02);
    EXPECT_FALSE(pairRef);
    EXPECT_FALSE(aRef);
    // Every destruction hook of the batch, once each, at the end of the frame.
    ASSERT_GE(hookLog.size(), 2u);
    // Only the tail is compared, since other hooks may have been logged earlier in the same frame.
    // The size check above keeps end() - 2 inside the log.
    EXPECT_EQ(std::vector<std::string>(hookLog.end() - 2, hookLog.end()),
              (std::vector<std::string>{"a.Destroyed", "b.Destroyed"}));
    engine->Frame(0.02);
    // Counts over everything logged since the removal: neither the second Remove call nor a
    // further frame may run the hook again.
    EXPECT_EQ(std::count(hookLog.begin(), hookLog.end(), "a.Destroyed"), 1);
}

TEST_F(SceneTest, DelayedRemovalWaitsForGameTime) {
    ASSERT_FALSE(engine->LoadScene("two").has_value());
    SceneObject& made = engine->GetScene().Create(engine->Assets().LoadTemplate("logger"));
    Ref<SceneObject> ref(&made);
    engine->GetScene().Remove(made, 0.5);
    // Stops at 0.49 seconds, before the delay of 0.5 is over; the next run reaches 0.51. The
    // margin of 0.01 on both sides keeps rounding of the summed steps from deciding the result.
    cellkeep::test::RunFor(*engine, 0.49, 0.01);
    EXPECT_TRUE(ref);
    cellkeep::test::RunFor(*engine, 0.02, 0.01);
    EXPECT_FALSE(ref);
}

// Removals in many batches, down to a few survivors: the rest keep their creation order in FindAll,
// among the roots and in the frame hooks, and every survivor still gets one frame hook per frame.
TEST_F(SceneTest, ManyRemovalBatchesKeepTheRestInCreationOrder) {
    ASSERT_FALSE(engine->LoadScene("two").has_value());
    Scene& scene = engine->GetScene();
    std::vector<Ref<HookLogger>> made;
    // Of the 80 copies each round removes 16, leaving 64, 48, 32 and at last 16. Numbered tags
    // make the creation order readable from the lists.
    for (int i = 0; i < 80; ++i) {
        auto* logger = scene.Create(engine->Assets().LoadTemplate("logger")).GetComponent<HookLogger>();
        logger->Tag = "n" + std::to_string(i);
        made.emplace_back(logger);
    }
    engine->Frame(0.02);
    for (int round = 0; round < 4; ++round) {
        // Round r removes every copy whose index modulo 5 is r: the last round leaves one in five.
        for (int i = round; i < 80; i += 5) {
            scene.Remove(made[size_t(i)]->Object());
        }
        std::vector<int> framesBefore;
        for (auto& m : made) {
            // Read after Remove but before the frame, so copies just marked still give their
            // count. Copies gone in earlier rounds get -1, which is never compared because only
            // survivors are checked below.
            framesBefore.push_back(m ? m->Frames : -1);
        }
        engine->Frame(0.02);
        std::vector<std::string> expected, found, roots;
        for (int i = 0; i < 80; ++i) {
            // True for copies that no round so far has removed: index 7 has remainder 2, so it
            // survives rounds 0 and 1 and is gone after round 2.
            if (i % 5 > round) {
                expected.push_back("n" + std::to_string(i));
                ASSERT_TRUE(made[size_t(i)]) << i;
                EXPECT_EQ(made[size_t(i)]->Frames, framesBefore[size_t(i)] + 1) << i;
            } else {
                EXPECT_FALSE(made[size_t(i)]) << i;
            }
        }
        for (auto* l : scene.FindAll<HookLogger>()) {
            // Leaves out the scene's own loggers, whose tags begin with f, s or h.
            if (l->Tag[0] == 'n') {
                found.push_back(l->Tag);
            }
        }
        for (SceneObject* root : scene.Roots()) {
            const HookLogger* l = root->GetComponent<HookLogger>();
            if (l && l->Tag[0] == 'n') {
                roots.push_back(l->Tag);
            }
        }
        EXPECT_EQ(found, expected) << "round " << round;
        EXPECT_EQ(roots, expected) << "round " << round;
    }
}

TEST_F(SceneTest, FindAllIsInCreationOrder) {
    ASSERT_FALSE(engine->LoadScene("two").has_value());
    engine->Frame(0.02);
    std::vector<std::string> tags;
    for (auto* l : engine->GetScene().FindAll<HookLogger>()) {
        tags.push_back(l->Tag);
    }
    // The hidden object keeps its place among the others, and the one spawned during a start comes
    // last because it was made last.
    EXPECT_EQ(tags, (std::vector<std::string>{"first", "second", "hidden", "spawned"}));
}

TEST_F(SceneTest, SceneLoadAskedMidFrameHappensAfterTheFrame) {
    assets.Write("scenes/other.json", R"({"objects": [{"name": "Other"}]})");
    ASSERT_FALSE(engine->LoadScene("two").has_value());
    engine->Frame(0.02);
    Ref<SceneObject> first(engine->GetScene().Find("First"));
    // The request alone changes nothing: the old scene stays alive until the next Frame has run.
    engine->RequestScene("other");
    EXPECT_TRUE(first);
    hookLog.clear();
    engine->Frame(0.02);
    // The loggers of the old scene have logged their first steps already, so that frame adds
    // nothing before the destruction hooks.
    EXPECT_EQ(hookLog.front(), "first.Destroyed");
    EXPECT_FALSE(first);
    EXPECT_NE(engine->GetScene().Find("Other"), nullptr);
    EXPECT_EQ(engine->SceneName(), "other");
}

TEST_F(SceneTest, TransformKeepsWorldPositionWhenReparenting) {
    Scene& scene = engine->GetScene();
    SceneObject& parent = scene.CreateObject("P");
    SceneObject& child = scene.CreateObject("C");
    // The parent moves, scales and turns, so a child's position comes out right only if all three
    // are applied, and undone, in the right order.
    parent.GetTransform().SetLocalPosition({10, 0, 0});
    parent.GetTransform().SetLocalScale(glm::vec3(2.0f));
    parent.GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    child.GetTransform().SetPosition({1, 2, 3});
    // Keeping the world position means undoing the parent: (1, 2, 3) minus (10, 0, 0) is (-9, 2,
    // 3), turned back by 90° it is (-3, 2, -9), and halved it gives the local position (-1.5, 1,
    // -4.5).
    ASSERT_TRUE(child.GetTransform().SetParent(&parent, true));
    const glm::vec3 kept = child.GetTransform().GetPosition();
    EXPECT_NEAR(kept.x, 1, 1e-5);
    EXPECT_NEAR(kept.y, 2, 1e-5);
    EXPECT_NEAR(kept.z, 3, 1e-5);
    // Without keeping, the local values stay: local (0, 0, 1) under a 90° yaw lands on +X.
    child.GetTransform().SetParent(nullptr, false);
    const auto roots = scene.Roots();
    EXPECT_NE(std::find(roots.begin(), roots.end(), &child), roots.end()) << "unparented objects are roots";
    child.GetTransform().SetLocalPosition({0, 0, 1});
    child.GetTransform().SetParent(&parent, false);
    const glm::vec3 moved = child.GetTransform().GetPosition();
    // Local (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and moved by the parent's 10 to
    // x = 12.
    EXPECT_NEAR(moved.x, 12, 1e-5);
    EXPECT_NEAR(moved.z, 0, 1e-5);
    // The child hangs under the parent at this point, so the call would close a loop; it is
    // refused with false.
    EXPECT_FALSE(parent.GetTransform().SetParent(&child)); // no cycles
}

// Cached world poses stay right under any order of moves and reads through a three-level tree: each
// read agrees with the matrix walk of the parents (which caches nothing).
TEST_F(SceneTest, CachedWorldPosesFollowEveryMoveOfAnAncestor) {
    Scene& scene = engine->GetScene();
    SceneObject& root = scene.CreateObject("Root");
    SceneObject& child = scene.CreateObject("Child", &root);
    SceneObject& leaf = scene.CreateObject("Leaf", &child);
    SceneObject& other = scene.CreateObject("Other", &root);
    SceneObject* objects[] = {&root, &child, &leaf, &other};
    // A fixed seed gives the same moves on each run, so the step number in a failure message can
    // be reached again.
    uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after a few calls, and the modulo 4 below would
        // use just those, so they are shifted away.
        return state >> 8;
    };
    for (int step = 0; step < 600; ++step) {
        Transform& t = objects[next() % 4]->GetTransform();
        // Gives values from -5 to 4.99, used as a coordinate or as an angle in radians.
        const float a = float(next() % 1000) / 100.0f - 5.0f;
        // Three of the four cases move and one reads, so moves of several ancestors can pile up
        // between two reads of the same object.
        switch (next() % 4) {
        case 0:
            t.SetLocalPosition({a, a * 0.5f, -a});
            break;
        case 1:
            // angleAxis needs an axis of unit length to give a pure rotation, hence the normalize.
            t.SetLocalRotation(glm::angleAxis(a, glm::normalize(glm::vec3(1, 2, 3))));
            break;
        case 2:
            t.SetPosition({a, 1.0f, a});
            break;
        default: {
            // Reads only: they fill caches that the next moves must drop.
            const glm::vec3 cached = t.GetPosition();
            const glm::vec3 walked = glm::vec3(t.WorldMatrix() * glm::vec4(0, 0, 0, 1));
            ASSERT_LT(glm::length(cached - walked), 1e-3f) << "step " << step << " " << t.Object().Name();
        }
        }
    }
    // Reads all four objects once more, since the last moves of the loop may not have been
    // followed by a read.
    for (SceneObject* o : objects) {
        const glm::vec3 walked = glm::vec3(o->GetTransform().WorldMatrix() * glm::vec4(0, 0, 0, 1));
        EXPECT_LT(glm::length(o->GetTransform().GetPosition() - walked), 1e-3f) << o->Name();
    }
}

// A hook inherited from a class between Component and the described type still runs; a type that
// declares no hook is known not to have one.
class CountsItsSteps : public Component {
public:
    int Frames = 0, FixedSteps = 0;
    void OnFrame() override { ++Frames; }
    void OnFixedStep() override { ++FixedSteps; }
};
// The hooks sit in CountsItsSteps, which has no type description, and the definition below names
// Component as the base. The described types therefore never mention the class that overrides the
// hooks.
class InheritsItsHooks : public CountsItsSteps {
    CELLKEEP_REFLECTED(InheritsItsHooks);
};
CELLKEEP_DEFINE_COMPONENT(InheritsItsHooks, Component) {}
class HasNoHooks : public Component {
    CELLKEEP_REFLECTED(HasNoHooks);
};
CELLKEEP_DEFINE_COMPONENT(HasNoHooks, Component) {}

TEST_F(SceneTest, HooksInheritedThroughAnUndescribedClassRun) {
    // The flags are what tells the engine that a type may need the hook. A flag wrongly false
    // would drop inherited hooks silently, so the counts below check the calls as well.
    EXPECT_TRUE(InheritsItsHooks::StaticType().MayHaveFrameHook);
    EXPECT_TRUE(InheritsItsHooks::StaticType().MayHaveFixedStepHook);
    EXPECT_FALSE(HasNoHooks::StaticType().MayHaveFrameHook);
    EXPECT_FALSE(HasNoHooks::StaticType().MayHaveFixedStepHook);
    EXPECT_TRUE(HookLogger::StaticType().MayHaveFrameHook);
    assets.Write("templates/counter.json", R"({"name": "Counter", "components": [
        {"type": "HasNoHooks"}, {"type": "InheritsItsHooks"}, {"type": "HasNoHooks"}]})");
    // The template puts a component without hooks on both sides of the counting one, so passing
    // over those must not skip their neighbour.
    auto* counter =
        engine->GetScene().Create(engine->Assets().LoadTemplate("counter")).GetComponent<InheritsItsHooks>();
    ASSERT_NE(counter, nullptr);
    // Each frame lasts as long as one fixed step, so six frames give exactly six of both.
    for (int i = 0; i < 6; ++i) {
        engine->Frame(1.0 / 50.0);
    }
    EXPECT_EQ(counter->Frames, 6);
    EXPECT_EQ(counter->FixedSteps, 6);
}

} // namespace

namespace {

TEST_F(SceneTest, TweensOfARemovedObjectEndWithoutTheirCallbacks) {
    SceneObject& moving = engine->GetScene().CreateObject("Moving");
    bool completed = false;
    // The move would take one second; the object is removed after 0.1, with the tween still
    // running.
    Tweens(*engine).Move(moving.GetTransform(), {10, 0, 0}, 1.0f).OnComplete([&] { completed = true; });
    engine->Frame(0.1);
    engine->GetScene().Remove(moving);
    engine->Frame(0.1);
    EXPECT_EQ(Tweens(*engine).RunningCount(), 0u);
    // Goes well past the tween's full second, so a callback that was merely delayed would show up
    // here.
    engine->Frame(2.0);
    EXPECT_FALSE(completed);
}

} // namespace
