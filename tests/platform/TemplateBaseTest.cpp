// Templates that build on a base template: a copy of the base, then overrides by path, components
// picked by type and index, added components and children. Bad data fails naming the file and the
// JSON path, and leaves nothing half-loaded behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "support/TestAssets.h"

using namespace cellkeep::platform;
using cellkeep::test::TestAssets;

namespace {

// A record used as a component field. It has two members so that a test can override one and see
// whether the other keeps the base's value.
struct GaugeRange {
    CELLKEEP_RECORD(GaugeRange);
    float Min = 0;
    float Max = 0;
};

class Gauge : public Component {
    CELLKEEP_REFLECTED(Gauge);

public:
    int Level = 0;
    GaugeRange Range;
    // Written in JSON as {"object": "Arm"} and resolved to an object of the tree being loaded. The
    // tests use it to tell whether a copy points at its own child or still at the base's.
    Ref<SceneObject> Target;
};

CELLKEEP_DEFINE_RECORD(GaugeRange) {
    type.Field("Min", &GaugeRange::Min);
    type.Field("Max", &GaugeRange::Max);
}

// The strings are the keys that the JSON may use for this component. A key not listed here, such
// as "Lvl" in the cases below, is reported as an unknown field.
CELLKEEP_DEFINE_COMPONENT(Gauge, Component) {
    type.Field("Level", &Gauge::Level);
    type.Field("Range", &Gauge::Range);
    type.Field("Target", &Gauge::Target);
}

// Gives the levels in component order, which is how the tests check both overrides and the place
// of added components. Other component types are skipped, and children are not visited.
std::vector<int> Levels(const SceneObject& object) {
    std::vector<int> levels;
    for (const auto& c : object.Components()) {
        if (auto* g = dynamic_cast<const Gauge*>(c.get())) {
            levels.push_back(g->Level);
        }
    }
    return levels;
}

class TemplateBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A root gauge aimed at its arm; the arm carries two gauges, the leg none.
        assets.Write("templates/part.json", R"({"name": "Part", "scale": 2,
            "components": [{"type": "Gauge", "Level": 1, "Range": {"Min": 1, "Max": 4},
                            "Target": {"object": "Arm"}}],
            "children": [{"name": "Arm", "components": [{"type": "Gauge", "Level": 10},
                                                        {"type": "Gauge", "Level": 11}]},
                         {"name": "Leg"}]})");
        // The path "" means the root. "Gauge" without an index picks the first gauge and
        // "Gauge[1]" the second, counted from 0. The Arm's levels thus go from 10, 11 to 10, 21
        // and, with the added component at the end, 22.
        assets.Write("templates/part_2.json", R"({"base": "part", "name": "Part_2", "overrides": {
            "": {"components": {"Gauge": {"Level": 2, "Range": {"Max": 5}}}},
            "Arm": {"position": [1, 0, 0], "components": {"Gauge[1]": {"Level": 21}},
                    "addComponents": [{"type": "Gauge", "Level": 22}],
                    "addChildren": [{"name": "Hand", "components": [{"type": "Gauge", "Level": 23}]}]}}})");
        // Overrides an object that part itself lacks: Hand was added by part_2. This works only if
        // part_2's changes are applied before part_3's, and turns Hand's level from 23 into 33.
        assets.Write("templates/part_3.json", R"({"base": "part_2", "name": "Part_3", "overrides": {
            "Arm/Hand": {"shown": false, "components": {"Gauge": {"Level": 33}}}}})");
        engine = assets.MakeEngine();
    }
    // Declared before the engine, so the assets are destroyed after it.
    TestAssets assets;
    std::unique_ptr<Engine> engine;
};

TEST_F(TemplateBaseTest, ATemplateIsACopyOfItsBaseWithItsOwnChanges) {
    const SceneObject& root = *engine->Assets().LoadTemplate("part_2").Root;
    EXPECT_EQ(root.Name(), "Part_2");
    // part_2 does not mention scale, so this is part's value, where the single number 2 stands for
    // all three axes.
    EXPECT_EQ(const_cast<SceneObject&>(root).GetTransform().GetLocalScale(), glm::vec3(2));
    auto* gauge = root.GetComponent<Gauge>();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->Level, 2);
    // A record overridden field by field keeps the base's other fields.
    EXPECT_EQ(gauge->Range.Min, 1);
    EXPECT_EQ(gauge->Range.Max, 5);
    // References point into the copy, not into the base.
    SceneObject* arm = root.Find("Arm");
    ASSERT_NE(arm, nullptr);
    // Compares addresses, since an Arm of the base would have the same name and look alike.
    EXPECT_EQ(gauge->Target.Get(), arm);
    EXPECT_EQ(arm->GetTransform().GetLocalPosition(), glm::vec3(1, 0, 0));
    EXPECT_EQ(Levels(*arm), (std::vector<int>{10, 21, 22}));
    ASSERT_NE(root.Find("Arm/Hand"), nullptr);
    EXPECT_EQ(Levels(*root.Find("Arm/Hand")), std::vector<int>{23});

    // The base itself is unchanged.
    const SceneObject& base = *engine->Assets().LoadTemplate("part").Root;
    // Loaded after part_2 has been built from it, so an override that had written into the base's
    // tree would show here as level 2, or as 21 in the Arm.
    EXPECT_EQ(base.GetComponent<Gauge>()->Level, 1);
    EXPECT_EQ(Levels(*base.Find("Arm")), (std::vector<int>{10, 11}));
    EXPECT_EQ(base.Find("Arm/Hand"), nullptr);
}

TEST_F(TemplateBaseTest, BasesChainAndTheCopiesInAScenePlayTheirTemplate) {
    const SceneObject& root = *engine->Assets().LoadTemplate("part_3").Root;
    EXPECT_EQ(root.Name(), "Part_3");
    EXPECT_EQ(root.GetComponent<Gauge>()->Level, 2);
    const SceneObject* hand = root.Find("Arm/Hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_FALSE(hand->IsShown());
    EXPECT_EQ(Levels(*hand), std::vector<int>{33});

    assets.Write("scenes/yard.json", R"({"objects": [{"instance": "part_3", "name": "Placed"}]})");
    // LoadScene gives back a value only when something went wrong; an empty result means the scene
    // loaded.
    ASSERT_FALSE(engine->LoadScene("yard").has_value());
    SceneObject* placed = engine->GetScene().Find("Placed");
    ASSERT_NE(placed, nullptr);
    // The reference has to be moved twice, from base to derived template and from template to
    // scene object, and must end at the Arm below this very object.
    EXPECT_EQ(placed->GetComponent<Gauge>()->Target.Get(), placed->Find("Arm"));
    EXPECT_EQ(Levels(*placed->Find("Arm")), (std::vector<int>{10, 21, 22}));
}

TEST_F(TemplateBaseTest, BadBasesAndOverridesNameTheFileAndThePath) {
    struct Case {
        std::string Name;
        std::string Json;
        std::vector<std::string> MessageParts;
    };
    // Every part must occur in the message: where the fault is, then what it is. The file named is
    // the one that holds the fault, which need not be the one asked for: a circle is reported in
    // loop.json, whose base closes it, and a bad Level in broken.json.
    const std::vector<Case> cases = {
        {"missing base", R"({"base": "nowhere"})", {"bad.json: base: ", "no template 'nowhere'"}},
        {"refused base", R"({"base": "../part"})", {"bad.json: base: ", "'../part' refused"}},
        {"base not a name", R"({"base": 3})", {"bad.json: base: ", "expected a template name"}},
        {"itself as base", R"({"base": "bad"})", {"bad.json: base: ", "template cycle: bad -> bad"}},
        {"circle of bases",
         R"({"base": "loop"})",
         {"loop.json: base: ", "template cycle: bad -> loop -> bad"}},
        {"base and instance",
         R"({"base": "part", "instance": "part"})",
         {"bad.json: instance: ", "not both"}},
        {"base below the root",
         R"({"name": "X", "children": [{"base": "part"}]})",
         {"bad.json: children[0].base: ", "unknown key 'base'"}},
        {"path that names nothing",
         R"({"base": "part", "overrides": {"Arm/Nope": {"shown": false}}})",
         {"bad.json: overrides.\"Arm/Nope\": ", "no object at 'Arm/Nope' to override"}},
        {"component the object lacks",
         R"({"base": "part", "overrides": {"Leg": {"components": {"Gauge": {}}}}})",
         {"bad.json: overrides.\"Leg\".components.Gauge: ", "object 'Part/Leg' has no component Gauge"}},
        {"index past the last",
         R"({"base": "part", "overrides": {"Arm": {"components": {"Gauge[2]": {"Level": 1}}}}})",
         {"overrides.\"Arm\".components.Gauge[2]: ", "has 2 Gauge components, no Gauge[2]"}},
        {"malformed index",
         R"({"base": "part", "overrides": {"Arm": {"components": {"Gauge[one]": {}}}}})",
         {"components.Gauge[one]: ", "not a component type name or Type[n]"}},
        {"unknown type",
         R"({"base": "part", "overrides": {"Arm": {"components": {"Dial": {}}}}})",
         {"components.Dial: ", "unknown component type 'Dial'"}},
        {"unknown field",
         R"({"base": "part", "overrides": {"": {"components": {"Gauge": {"Lvl": 1}}}}})",
         {"components.Gauge.Lvl: ", "unknown field 'Lvl' of Gauge"}},
        {"added components not a list",
         R"({"base": "part", "overrides": {"Arm": {"addComponents": {}}}})",
         {"overrides.\"Arm\".addComponents: ", "expected an array of components"}},
        {"added child without a description",
         R"({"base": "part", "overrides": {"Arm": {"addChildren": [3]}}})",
         {"overrides.\"Arm\".addChildren[0]: ", "expected an object description"}},
        {"unknown override key",
         R"({"base": "part", "overrides": {"Arm": {"add": []}}})",
         {"overrides.\"Arm\".add: ", "unknown key 'add' of an override"}},
        {"fault inside the base",
         R"({"base": "broken"})",
         {"broken.json: components[0].Level: ", "a number"}},
    };
    // Fixed helpers for the cases; only bad.json changes from one to the next. This one points
    // back to bad, which makes the circle bad, loop, bad.
    assets.Write("templates/loop.json", R"({"base": "bad"})");
    assets.Write("templates/broken.json", R"({"components": [{"type": "Gauge", "Level": "high"}]})");
    for (const auto& c : cases) {
        // Each case is its own engine: a template once loaded is kept for the run.
        assets.Write("templates/bad.json", c.Json);
        auto fresh = assets.MakeEngine();
        // Loaded before the count is taken. Many cases build on part, and its tree would otherwise
        // appear as a new root that has nothing to do with the failed load.
        fresh->Assets().LoadTemplate("part");
        const size_t before = fresh->Assets().Prototypes().Roots().size();
        std::string message;
        try {
            fresh->Assets().LoadTemplate("bad");
        } catch (const DataError& e) {
            message = e.what();
        }
        // An empty message means that no DataError came, so the bad template loaded. Catching by
        // hand instead of with EXPECT_THROW keeps the text for the checks below.
        ASSERT_FALSE(message.empty()) << c.Name << ": loaded";
        for (const auto& part : c.MessageParts) {
            EXPECT_NE(message.find(part), std::string::npos)
                << c.Name << ": '" << part << "' not in: " << message;
        }
        // Nothing half-loaded stays, and the same load fails again.
        EXPECT_EQ(fresh->Assets().Prototypes().Roots().size(), before) << c.Name;
        // A second try must meet the error again instead of being handed a template remembered
        // from the first.
        EXPECT_THROW(fresh->Assets().LoadTemplate("bad"), DataError) << c.Name;
    }
}

} // namespace

namespace {

TEST_F(TemplateBaseTest, AFailedLoadLeavesEveryOtherTemplateIntactAndUsable) {
    // Each bad template loads good ones on its way (a base, an instance, a base's base) before it
    // fails; those stay usable, as does the template loaded before.
    const std::vector<std::string> bad = {
        R"({"base": "part_2", "overrides": {"Arm/Nope": {"shown": false}}})",
        R"({"base": "part_3", "overrides": {"": {"components": {"Gauge": {"Level": "high"}}}}})",
        R"({"name": "X", "children": [{"instance": "part_3"}, {"instance": "part_2"}],
            "components": [{"type": "Gauge", "Level": "high"}]})",
    };
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        assets.Write("templates/bad.json", text);
        auto fresh = assets.MakeEngine();
        const Template& before = fresh->Assets().LoadTemplate("part");
        EXPECT_THROW(fresh->Assets().LoadTemplate("bad"), DataError);
        // The same address as before: the failure may not drop or rebuild a template that was
        // already loaded when the bad load began.
        EXPECT_EQ(&fresh->Assets().LoadTemplate("part"), &before);
        // Each is a live tree of the prototypes (loaded again when the failure took it back).
        std::vector<const SceneObject*> loaded;
        for (const char* name : {"part", "part_2", "part_3"}) {
            loaded.push_back(fresh->Assets().LoadTemplate(name).Root);
        }
        const std::vector<SceneObject*> roots = fresh->Assets().Prototypes().Roots();
        for (size_t i = 0; i < loaded.size(); ++i) {
            // Looks only for the address among the live roots and does not follow the pointer, so
            // a template left pointing at a tree that was taken back is found without reading that
            // tree.
            EXPECT_NE(std::find(roots.begin(), roots.end(), loaded[i]), roots.end()) << "template " << i;
        }
        assets.Write("scenes/yard.json", R"({"objects": [{"instance": "part", "name": "A"},
            {"instance": "part_2", "name": "B"}, {"instance": "part_3", "name": "C"}]})");
        ASSERT_FALSE(fresh->LoadScene("yard").has_value());
        Scene& scene = fresh->GetScene();
        // Placing all three in one scene shows that the templates can still be copied: A keeps the
        // base's 10 and 11, B has part_2's changes and C the Hand level that part_3 sets.
        EXPECT_EQ(Levels(*scene.Find("A/Arm")), (std::vector<int>{10, 11}));
        EXPECT_EQ(Levels(*scene.Find("B/Arm")), (std::vector<int>{10, 21, 22}));
        EXPECT_EQ(Levels(*scene.Find("C/Arm/Hand")), std::vector<int>{33});
    }
}

TEST_F(TemplateBaseTest, ChainsOfBasesDeeperThanTheBoundFailAtTheFileBeyondIt) {
    // Far deeper than any stack holds: one line at the first file past the bound, and no crash.
    const int depth = 20000;
    for (int i = 0; i < depth; ++i) {
        // Each file names the next as its base, chain_0 on chain_1 and so on; only the last,
        // chain_19999, has no base and is named End. Loading chain_0 therefore needs all the
        // others first.
        assets.Write("templates/chain_" + std::to_string(i) + ".json",
                     i + 1 < depth ? R"({"base": "chain_)" + std::to_string(i + 1) + "\"}"
                                   : R"({"name": "End"})");
    }
    auto fresh = assets.MakeEngine();
    std::string message;
    try {
        fresh->Assets().LoadTemplate("chain_0");
    } catch (const DataError& e) {
        message = e.what();
    }
    // Numbering starts at 0, so the file whose number equals the bound is the first one beyond it.
    // With a bound of 3, chain_0 to chain_2 would be allowed and chain_3 reported.
    const std::string past = "chain_" + std::to_string(AssetDatabase::MAX_NESTED_LOADS) + ".json";
    EXPECT_NE(message.find(past + ": more than " + std::to_string(AssetDatabase::MAX_NESTED_LOADS) +
                           " files nested"),
              std::string::npos)
        << message;
    // The failure comes deep inside the chain, and none of the loads waiting above it may leave a
    // tree behind.
    EXPECT_TRUE(fresh->Assets().Prototypes().Roots().empty());
    // A chain within the bound loads.
    EXPECT_EQ(fresh->Assets().LoadTemplate("chain_" + std::to_string(depth - 10)).Root->Name(), "End");
}

} // namespace
