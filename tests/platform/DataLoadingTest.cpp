/*
 * Writes small JSON files into a test asset folder and checks what the engine makes of them:
 * assets, components, references, bindings and object ids, or an error that names the file and the
 * path inside it. ProbeAsset and Counter are described to the loader by field and operation names,
 * and those names are the keys the JSON uses. The fixture makes the files and an engine for each
 * test; LoadError turns a scene text into the message its loading gives. Tests that need several
 * asset folders, or ids counted from the start, make engines of their own over the same files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/widgets/ControlBinding.h"
#include "support/TestAssets.h"

using namespace cellkeep::platform;
using cellkeep::test::TestAssets;

namespace {

enum class Flavour { Plain, Spicy };

// A record nested in an asset's list. A key missing from its JSON leaves the member's initial
// value, which the second entry of Parts relies on for Delay.
struct ProbePart {
    CELLKEEP_RECORD(ProbePart);
    int Count = 0;
    float Delay = 0;
};

// Has a member for each kind of value the loading test covers, from plain numbers to nested lists,
// links to other assets and templates. The initial values differ from those in data/probe.json, so
// a field that was not read shows up.
class ProbeAsset : public Asset {
    CELLKEEP_REFLECTED(ProbeAsset);

public:
    int Number = 0;
    float Ratio = 0;
    bool Flag = false;
    std::string Label;
    Flavour Taste = Flavour::Plain;
    glm::vec3 Offset{0.0f};
    Color Tint;
    std::vector<ProbePart> Parts;
    std::vector<std::vector<bool>> Mask;
    // Assets may point at each other in a ring, as data/probe and data/other do, so code that
    // follows Next must not expect an end.
    ProbeAsset* Next = nullptr;
    TemplateRef Prefab;
    uint32_t Layers = 0; // run-time only: not described
};

// Receives the calls made through bindings. Press and Add write to separate members, so a test can
// tell which operation ran and with what argument.
class Counter : public Component {
    CELLKEEP_REFLECTED(Counter);

public:
    ProbeAsset* Data = nullptr;
    Ref<Counter> Other;
    std::vector<ControlBinding> OnPress;
    int Presses = 0;
    int Added = 0;
    void Press() { ++Presses; }
    void Add(int amount) { Added += amount; }
};

} // namespace

// These names are what the JSON writes for a Flavour. An unknown one is reported with the list,
// and a test below expects "one of Plain, Spicy", so renaming or reordering them changes that
// message.
CELLKEEP_ENUM_NAMES(Flavour, {Flavour::Plain, "Plain"}, {Flavour::Spicy, "Spicy"});

namespace {

CELLKEEP_DEFINE_RECORD(ProbePart) {
    type.Field("Count", &ProbePart::Count);
    type.Field("Delay", &ProbePart::Delay);
}

// A member becomes loadable by being listed here. Layers is left out on purpose, and a JSON key
// with no entry is an error, not something passed over.
CELLKEEP_DEFINE_ASSET(ProbeAsset, Asset) {
    type.Field("Number", &ProbeAsset::Number);
    type.Field("Ratio", &ProbeAsset::Ratio);
    type.Field("Flag", &ProbeAsset::Flag);
    type.Field("Label", &ProbeAsset::Label);
    type.Field("Taste", &ProbeAsset::Taste);
    type.Field("Offset", &ProbeAsset::Offset);
    type.Field("Tint", &ProbeAsset::Tint);
    type.Field("Parts", &ProbeAsset::Parts);
    type.Field("Mask", &ProbeAsset::Mask);
    type.Field("Next", &ProbeAsset::Next);
    type.Field("Prefab", &ProbeAsset::Prefab);
}

// Operation makes a method callable by name from a binding in the data; a call to a name that is
// not registered makes the scene fail to load.
CELLKEEP_DEFINE_COMPONENT(Counter, Component) {
    type.Field("Data", &Counter::Data);
    type.Field("Other", &Counter::Other);
    type.Field("OnPress", &Counter::OnPress);
    type.Operation("Press", &Counter::Press);
    type.Operation("Add", &Counter::Add);
}

class DataLoadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tint is written as red, green, blue, alpha in hex pairs: 80 is 128, so green and alpha
        // become 128 / 255, about 0.502.
        assets.Write("data/probe.json", R"({"type": "ProbeAsset", "Number": 3, "Ratio": 0.25, "Flag": true,
            "Label": "three", "Taste": "Spicy", "Offset": [1, 2, 3], "Tint": "#ff800080",
            "Parts": [{"Count": 2, "Delay": 1.5}, {"Count": 1}],
            "Mask": [[true, false], [false, true]], "Next": {"asset": "data/other"},
            "Prefab": {"template": "thing"}})");
        // Its Next leads back to data/probe, which closes the ring the sharing test follows.
        assets.Write("data/other.json",
                     R"({"type": "ProbeAsset", "Number": 4, "Next": {"asset": "data/probe"}})");
        // The template is asked for by its file name, "thing", while the object made from it is
        // called "Thing"; scene paths such as Board/Thing use the second.
        assets.Write("templates/thing.json", R"({"name": "Thing", "components": [{"type": "Counter"}]})");
        assets.Write("scenes/ok.json",
                     R"({"objects": [{"name": "Keep", "components": [{"type": "Counter"}]}]})");
        engine = assets.MakeEngine();
    }
    // Returns the error's text, or an empty string when the scene loads, in which case it has also
    // replaced the running scene. The same file is rewritten at each call, so the message names
    // bad.json whichever text was given.
    std::string LoadError(const std::string& sceneJson) {
        assets.Write("scenes/bad.json", sceneJson);
        auto error = engine->LoadScene("bad");
        return error.value_or("");
    }
    TestAssets assets;
    // Declared after assets, so it is destroyed first and the engine is gone before the object
    // that manages its files.
    std::unique_ptr<Engine> engine;
};

TEST_F(DataLoadingTest, AssetFieldsOfEveryKindLoad) {
    auto& probe = engine->Assets().Load<ProbeAsset>("data/probe");
    EXPECT_EQ(probe.Number, 3);
    EXPECT_FLOAT_EQ(probe.Ratio, 0.25f);
    EXPECT_TRUE(probe.Flag);
    EXPECT_EQ(probe.Label, "three");
    EXPECT_EQ(probe.Taste, Flavour::Spicy);
    EXPECT_EQ(probe.Offset, glm::vec3(1, 2, 3));
    EXPECT_NEAR(probe.Tint.G, 128 / 255.0, 1e-6);
    EXPECT_NEAR(probe.Tint.A, 128 / 255.0, 1e-6);
    ASSERT_EQ(probe.Parts.size(), 2u);
    EXPECT_EQ(probe.Parts[0].Count, 2);
    // The second part gives no Delay, so this is the member's initial value.
    EXPECT_FLOAT_EQ(probe.Parts[1].Delay, 0.0f);
    EXPECT_EQ(probe.Mask, (std::vector<std::vector<bool>>{{true, false}, {false, true}}));
    ASSERT_TRUE(probe.Prefab);
    EXPECT_EQ(probe.Prefab->Name, "thing");
}

// Loading by name is expected to give one shared object, which is why the checks compare addresses
// and not contents.
TEST_F(DataLoadingTest, SameNameGivesTheSameInstanceAndCyclesShareIt) {
    auto& a = engine->Assets().Load<ProbeAsset>("data/probe");
    auto& b = engine->Assets().Load<ProbeAsset>("data/probe");
    EXPECT_EQ(&a, &b);
    ASSERT_NE(a.Next, nullptr);
    // Probe leads to other and other back to probe. This can work only if an asset can be found by
    // its name while its own fields are still being filled in.
    EXPECT_EQ(a.Next->Next, &a);
    // A run-time value set on the asset survives a scene change.
    a.Layers = 7;
    // Layers never comes from the data, so a copy read afresh during the scene change would show 0
    // in place of 7.
    ASSERT_FALSE(engine->LoadScene("ok").has_value());
    EXPECT_EQ(engine->Assets().Load<ProbeAsset>("data/probe").Layers, 7u);
}

// Object A names B before B appears in the file, so references and bindings have to be resolved
// once the scene's objects exist, not as each one is read.
TEST_F(DataLoadingTest, BindingsAndReferencesWorkInALoadedScene) {
    ASSERT_FALSE(engine->LoadScene("ok").has_value());
    const char* scene = R"({"objects": [
        {"name": "A", "components": [{"type": "Counter", "Data": {"asset": "data/probe"},
            "Other": {"object": "B"},
            "OnPress": [{"object": "B", "call": "Press"}, {"object": "B", "call": "Add", "args": [5]}]}]},
        {"name": "B", "components": [{"type": "Counter"}]}]})";
    ASSERT_EQ(LoadError(scene), "");
    auto* a = engine->GetScene().Find("A")->GetComponent<Counter>();
    auto* b = engine->GetScene().Find("B")->GetComponent<Counter>();
    EXPECT_EQ(a->Other.Get(), b);
    EXPECT_EQ(a->Data, &engine->Assets().Load<ProbeAsset>("data/probe"));
    // Runs both entries of A's list on B: Press takes Presses from 0 to 1, and Add with its
    // argument 5 takes Added from 0 to 5.
    InvokeAll(a->OnPress);
    EXPECT_EQ(b->Presses, 1);
    EXPECT_EQ(b->Added, 5);
}

TEST_F(DataLoadingTest, MalformedDataIsReportedWithFileAndPathAndLeavesTheSceneRunning) {
    // MessageParts are looked for separately, so their order in the message is free and the
    // wording between them may change; each one has to be present.
    struct Case {
        const char* Name;
        const char* Scene;
        std::vector<std::string> MessageParts;
    };
    const std::vector<Case> cases = {
        {"syntax error", R"({"objects": [ {"name": "X",, } ]})", {"bad.json", "line 1"}},
        {"wrong type",
         R"({"objects": [{"name": 5}]})",
         {"bad.json", "objects[0].name", "expected a text, found 5"}},
        {"unknown component",
         R"({"objects": [{"components": [{"type": "Nope"}]}]})",
         {"objects[0].components[0]", "unknown component type 'Nope'"}},
        {"unknown field",
         R"({"objects": [{"components": [{"type": "Counter", "Speed": 1}]}]})",
         {"objects[0].components[0].Speed", "unknown field 'Speed' of Counter"}},
        {"dangling reference",
         R"({"objects": [{"components": [{"type": "Counter", "Other": {"object": "Gone"}}]}]})",
         {"objects[0].components[0].Other", "no object at 'Gone'"}},
        {"missing operation",
         R"({"objects": [{"name": "A", "components": [{"type": "Counter", "OnPress": [{"object": "A", "call": "Fly"}]}]}]})",
         {"OnPress[0]", "no operation Fly"}},
        {"missing asset",
         R"({"objects": [{"components": [{"type": "Counter", "Data": {"asset": "data/missing"}}]}]})",
         {"bad.json: objects[0].components[0].Data: no asset 'data/missing'", "data/missing.json",
          "no such file"}},
        {"missing template",
         R"({"objects": [{"name": "A", "children": [{"instance": "gone"}]}]})",
         {"bad.json: objects[0].children[0]", "no template 'gone'"}},
        {"template cycle",
         R"({"objects": [{"instance": "loop_a"}]})",
         {"template cycle: loop_a -> loop_b -> loop_a"}},
        {"enum name",
         R"({"objects": [{"instance": "thing", "overrides": {"": {"components": {"Counter": {"Data": {"asset": "data/bad_enum"}}}}}}]})",
         {"bad_enum.json", "Taste", "one of Plain, Spicy"}},
        {"parent path",
         R"({"objects": [{"instance": "../thing"}]})",
         {"bad.json: objects[0]", "'../thing' refused"}},
        {"absolute path", R"({"objects": [{"instance": "/etc/passwd"}]})", {"absolute path"}},
        {"fraction for an integer",
         R"({"objects": [{"instance": "thing", "overrides": {"": {"components": {"Counter": {"Data": {"asset": "data/bad_int"}}}}}}]})",
         {"bad_int.json", "Number", "a whole number"}},
    };
    // Each template instances the other, so expanding either would never end; the error must show
    // the chain back to where it began.
    assets.Write("templates/loop_a.json", R"({"name": "A", "children": [{"instance": "loop_b"}]})");
    assets.Write("templates/loop_b.json", R"({"name": "B", "children": [{"instance": "loop_a"}]})");
    // This file and the next are broken assets reached through a scene's overrides, so the message
    // must name the asset file where the fault is, not just the scene.
    assets.Write("data/bad_enum.json", R"({"type": "ProbeAsset", "Taste": "Sour"})");
    assets.Write("data/bad_int.json", R"({"type": "ProbeAsset", "Number": 2.5})");
    ASSERT_FALSE(engine->LoadScene("ok").has_value());
    engine->Frame(0.02);
    // The reference tests false once its object is destroyed, so it shows whether the scene was
    // torn down; a plain pointer would be left dangling in that case.
    Ref<SceneObject> keep(engine->GetScene().Find("Keep"));
    for (const auto& c : cases) {
        // The cases share one engine, so each also shows that the failure before it left the
        // engine able to load and report.
        const std::string message = LoadError(c.Scene);
        for (const auto& part : c.MessageParts) {
            EXPECT_NE(message.find(part), std::string::npos)
                << c.Name << ": '" << part << "' not in: " << message;
        }
        EXPECT_TRUE(keep) << c.Name << ": the running scene was replaced";
        EXPECT_EQ(engine->SceneName(), "ok") << c.Name;
    }
    // Nothing half-loaded stays behind: the broken asset fails again, the same way.
    EXPECT_THROW(engine->Assets().Load<ProbeAsset>("data/bad_enum"), DataError);
}

TEST_F(DataLoadingTest, DecorationTakesNoIdsOfThePlaysSequence) {
    // The ids of the play's objects (made by the scene and after it) in a new run whose scene's first
    // object is described by location.
    std::unique_ptr<Engine> run;
    // Puts location ahead of Board in the scene, so any ids it takes from the play's sequence
    // shift those of Board and what follows. It leaves the engine it made in run, where later
    // checks look at the scene; each call replaces the one before and ends the life of its
    // objects.
    auto playIds = [&](const std::string& location) {
        assets.Write("scenes/decorated.json", R"({"objects": [)" + location + R"(,
            {"name": "Board", "children": [{"name": "Cell"}, {"instance": "thing"}]}]})");
        // A new engine starts the sequence again, which makes the ids of two calls comparable.
        run = assets.MakeEngine();
        run->Assets().LoadTemplate("thing"); // its prototype first: its place in the sequence the same
        EXPECT_FALSE(run->LoadScene("decorated").has_value());
        run->Frame(0.02);
        Scene& scene = run->GetScene();
        std::vector<ObjectId> ids;
        for (const char* path : {"Board", "Board/Cell", "Board/Thing"}) {
            // 0 stands for an object that was not found, which keeps the list's length and
            // positions the same.
            ids.push_back(scene.Find(path) ? scene.Find(path)->Id() : 0);
        }
        // An object created after loading shows that the sequence also goes on from the right
        // place, beyond the ids the scene itself took.
        ids.push_back(scene.Create(run->Assets().LoadTemplate("thing")).Id());
        return ids;
    };
    // The count includes Location itself: plain(5) is Location with Prop1 to Prop4, five objects
    // in all, matching the 5 ids that decorated is asked to hold.
    auto plain = [](int objects) {
        std::string children;
        for (int i = 1; i < objects; ++i) {
            children += std::string(i > 1 ? "," : "") + R"({"name": "Prop)" + std::to_string(i) + R"("})";
        }
        return R"({"name": "Location", "children": [)" + children + "]}";
    };
    // Each prop adds three objects (itself, Leaf and a Thing from the template), so both described
    // and instanced children are covered. held goes into playIds and is independent of how many
    // objects are made.
    auto decorated = [](int props, int held) {
        std::string children;
        for (int i = 0; i < props; ++i) {
            children += std::string(i ? "," : "") + R"({"name": "Prop)" + std::to_string(i) +
                        R"(", "children": [{"name": "Leaf"}, {"instance": "thing"}]})";
        }
        return R"({"name": "Location", "decoration": true, "playIds": )" + std::to_string(held) +
               R"(, "children": [{"name": "Light"}, {"name": "Ground", "children": [)" + children + "]}]}";
    };
    // Decoration holding the ids of 5 plain objects leaves every id of the play where those 5 put it,
    // however much decoration there is; with none held, where no location puts it.
    const std::vector<ObjectId> fivePlain = playIds(plain(5));
    // Gives no playIds at all; the loop below expects the same ids when the key is written as 0,
    // so leaving it out means holding none.
    const std::vector<ObjectId> none = playIds(R"({"name": "Location", "decoration": true})");
    for (int props : {0, 1, 7, 40}) {
        EXPECT_EQ(playIds(decorated(props, 5)), fivePlain) << props << " props";
        EXPECT_EQ(playIds(decorated(props, 0)), none) << props << " props";
    }
    // If the two lists were equal, the comparisons above would pass even with playIds having no
    // effect.
    ASSERT_NE(fivePlain, none);

    // Decoration ids are apart from the play's and each their own.
    playIds(decorated(7, 5));
    std::vector<ObjectId> seen;
    // Walks Location and everything below it with a stack in place of recursion. The order of the
    // visit does not matter, as the ids are sorted afterwards.
    std::vector<SceneObject*> stack{run->GetScene().Find("Location")};
    ASSERT_NE(stack[0], nullptr);
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        EXPECT_TRUE(o->IsDecoration()) << o->Path();
        // Strictly above the constant, so the constant itself is not an id that decoration may
        // have.
        EXPECT_GT(o->Id(), FIRST_DECORATION_ID) << o->Path();
        seen.push_back(o->Id());
        for (SceneObject* child : o->GetTransform().Children()) {
            stack.push_back(child);
        }
    }
    EXPECT_EQ(seen.size(), 1u + 2u + 7u * 3u); // Location, Light, Ground, 7 x (Prop, Leaf, Thing)
    std::sort(seen.begin(), seen.end());
    // Sorting has put equal ids side by side, so reaching the end without a neighbouring pair
    // means there are no duplicates.
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    EXPECT_FALSE(run->GetScene().Find("Board")->IsDecoration());

    // What the decoration keys take.
    const std::vector<std::pair<const char*, std::vector<std::string>>> refused = {
        {R"({"objects": [{"playIds": 3}]})", {"objects[0].playIds", "belongs to a decoration object"}},
        {R"({"objects": [{"decoration": true, "playIds": -1}]})",
         {"objects[0].playIds", "a whole number from 0 to 1000, found -1"}},
        {R"({"objects": [{"decoration": true, "playIds": 1001}]})", {"from 0 to 1000, found 1001"}},
        {R"({"objects": [{"decoration": true, "playIds": 2.5}]})", {"a whole number"}},
        {R"({"objects": [{"decoration": "yes"}]})", {"objects[0].decoration"}},
        {R"({"objects": [{"instance": "thing", "decoration": true}]})",
         {"objects[0].decoration", "only an object described in place"}},
    };
    // These go through the fixture's engine, not run. The values -1 and 1001 lie just outside the
    // accepted 0 to 1000, so both ends of the range are held in place.
    for (const auto& [scene, parts] : refused) {
        const std::string message = LoadError(scene);
        for (const auto& part : parts) {
            EXPECT_NE(message.find(part), std::string::npos)
                << scene << ": '" << part << "' not in: " << message;
        }
    }
}

TEST_F(DataLoadingTest, OverlayFolderReplacesAFileAtTheSamePath) {
    TestAssets overlay;
    overlay.Write("data/probe.json", R"({"type": "ProbeAsset", "Number": 99})");
    EngineOptions options;
    // The order matters: where two folders have the same path the later one wins, so the overlay
    // has to come last.
    options.AssetRoots = {assets.Folder().string(), overlay.Folder().string()};
    Engine layered(options);
    EXPECT_EQ(layered.Assets().Load<ProbeAsset>("data/probe").Number, 99);
    // The overlay has no data/other.json, so this one still comes from the first folder; replacing
    // works file by file, not folder by folder.
    EXPECT_EQ(layered.Assets().Load<ProbeAsset>("data/other").Number, 4);
}

// Files parsed ahead on another thread load as read ones do: the overlay's file where two folders
// have one, a bad file reported as ever, a missing folder passed over. A prefetched tree serves the
// first read only: a file written since is read afresh after that.
TEST_F(DataLoadingTest, PrefetchedFilesLoadAsReadOnes) {
    TestAssets overlay;
    overlay.Write("data/other.json",
                  R"({"type": "ProbeAsset", "Number": 5, "Next": {"asset": "data/probe"}})");
    // Number has no value, so this is not valid JSON. It lies in a prefetched folder, and the
    // fault must wait for the load that asks for the file.
    assets.Write("data/broken.json", R"({"type": "ProbeAsset", "Number": })");
    EngineOptions options;
    options.AssetRoots = {assets.Folder().string(), overlay.Folder().string()};
    Engine layered(options);
    AssetDatabase& db = layered.Assets();
    // The first list names single files and the second whole folders. Both include something that
    // does not exist, data/none.json and missing, and neither may stop the rest.
    db.Prefetch({"scenes/ok.json", "data/none.json"}, {"data", "templates", "missing"});
    // Has to come before probe.json is rewritten, so that what was read ahead is settled as Number
    // 3 and differs from the file on disk.
    db.FinishPrefetch();
    assets.Write("data/probe.json", R"({"type": "ProbeAsset", "Number": 7})");
    EXPECT_EQ(db.ReadJson("data/probe.json")["Number"], 3); // as it was read ahead
    EXPECT_EQ(db.ReadJson("data/probe.json")["Number"], 7); // then as it is
    EXPECT_EQ(db.Load<ProbeAsset>("data/other").Number, 5);
    // The two reads above have used up the tree read ahead for probe.json, so following Next loads
    // the rewritten file and gives 7.
    EXPECT_EQ(db.Load<ProbeAsset>("data/other").Next->Number, 7);
    try {
        db.Load<ProbeAsset>("data/broken");
        // Records the failure without leaving the test, so the scene checks below still run.
        ADD_FAILURE() << "the broken file loaded";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("broken.json"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(layered.LoadScene("ok"));
    EXPECT_NE(layered.GetScene().Find("Keep"), nullptr);
}

TEST_F(DataLoadingTest, AHeldTextReadsAsAFileOfTheLastFolderUntilDropped) {
    // No such folder is made: held texts are addressed under its name, which shows that they need
    // nothing on disk.
    const std::string lastFolder = "not-on-disk";
    EngineOptions options;
    options.AssetRoots = {assets.Folder().string(), lastFolder};
    Engine layered(options);
    AssetDatabase& db = layered.Assets();
    db.KeepParsedFiles(true);
    // Loads the disk version first, so the held text below has to displace an asset that is
    // already loaded.
    EXPECT_EQ(db.Load<ProbeAsset>("data/probe").Number, 3);

    // It replaces a file on disk and stands where none is; the other file still reads from disk.
    db.HoldText("data/probe.json",
                std::make_shared<const std::string>(R"({"type": "ProbeAsset", "Number": 7})"));
    db.HoldText("data/new.json",
                std::make_shared<const std::string>(R"({"type": "ProbeAsset", "Ratio": 2})"));
    // Loading a name again gives the instance made before, so the old probe must be forgotten for
    // the held text to be read. data/new has not been loaded yet and needs no such step.
    db.Forget("data/probe.json");
    EXPECT_EQ(db.Load<ProbeAsset>("data/probe").Number, 7);
    EXPECT_EQ(db.Load<ProbeAsset>("data/new").Ratio, 2.0f);
    EXPECT_EQ(db.Load<ProbeAsset>("data/other").Number, 4);
    EXPECT_EQ(db.FindFile("data/new.json"), lastFolder + "/data/new.json");

    // A fault in it is named as a file of the last folder.
    db.HoldText("data/probe.json",
                std::make_shared<const std::string>(R"({"type": "ProbeAsset", "Nmber": 1})"));
    db.Forget("data/probe.json");
    try {
        db.Load<ProbeAsset>("data/probe");
        FAIL() << "a misspelt field loaded";
    } catch (const DataError& e) {
        // The error carries the file and the path in it as separate members, so callers need not
        // take the message apart.
        EXPECT_EQ(e.File, lastFolder + "/data/probe.json");
        EXPECT_EQ(e.JsonPath, "Nmber");
    }

    // Dropped, the file on disk reads again and the other is gone.
    db.HoldText("data/probe.json", nullptr);
    // A null text ends the holding. As with a new text, the assets already made from the old one
    // stay until they are forgotten, hence the two Forget calls.
    db.HoldText("data/new.json", nullptr);
    db.Forget("data/probe.json");
    db.Forget("data/new.json");
    EXPECT_EQ(db.Load<ProbeAsset>("data/probe").Number, 3);
    EXPECT_FALSE(db.Exists("data/new.json"));
    EXPECT_THROW(db.Load<ProbeAsset>("data/new"), DataError);
}

// The cases are valid JSON but none is an object with a "type", so each fails with the found value
// quoted. Wide, deep and long values check that the quoted part is cut the same way at any size.
TEST_F(DataLoadingTest, AValueInAMessageIsTheStartOfItsTextHoweverLargeTheValue) {
    std::string wide = "[", deep, keys = "{";
    for (int i = 0; i < 20000; ++i) {
        wide += (i ? "," : "") + std::to_string(i);
        keys +=
            std::string(i ? "," : "") + "\"k\\u00e9" + std::to_string(i) + "\":[" + std::to_string(i) + "]";
    }
    for (int i = 0; i < 100; ++i) {
        // Wraps the text a hundred times, giving a hundred nested arrays with the innermost empty.
        deep = "[" + deep + "]";
    }
    const std::string cases[] = {"3",
                                 "[]",
                                 R"({"name": "short"})",
                                 wide + "]",
                                 keys + "}",
                                 deep,
                                 "\"" + std::string(5000, 'x') + "\"",
                                 R"({"a": "\u00e9\u00e9\u00e9"})"};
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        assets.Write("data/shown.json", text);
        std::string whole = Json::parse(text).dump();
        // Up to 60 bytes are shown whole; anything longer becomes 57 bytes and three dots, 60
        // again. The string of 5000 x's dumps as 5002 bytes with its quotes, so the message shows
        // the opening quote, 56 x's and the dots.
        if (whole.size() > 60) {
            whole = whole.substr(0, 57) + "...";
        }
        try {
            engine->Assets().LoadAsset("data/shown", Asset::StaticType());
            FAIL() << "loaded";
        } catch (const DataError& e) {
            EXPECT_EQ(e.Message, "expected an asset object with a \"type\", found " + whole);
        }
    }
}

// A name is made of parts joined by single slashes. A dot inside a part is fine, as in "a-b.c/d",
// but a part that is empty, "." or ".." is refused, and so are a backslash, a colon and a space.
// The check is static, so no engine or folder is needed.
TEST(AssetNames, OnlyPlainRelativeNamesAreAccepted) {
    for (const char* ok : {"data/levels/level_01", "MainMenu_scene", "a-b.c/d"}) {
        EXPECT_NO_THROW(AssetDatabase::CheckName(ok, "asset")) << ok;
    }
    for (const char* bad : {"", "/abs", "../up", "a/../b", "a//b", "a/./b", "a\\b", "c:x", "a/", "sp ace"}) {
        EXPECT_THROW(AssetDatabase::CheckName(bad, "asset"), DataError) << bad;
    }
}

} // namespace
