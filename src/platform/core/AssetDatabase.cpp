// Sections: the reading context · names and files · assets · templates · scenes · references met while
// loading · physics layer names.
#include "platform/core/AssetDatabase.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "platform/core/Engine.h"
#include "platform/core/JsonText.h"
#include "platform/core/ObjectTreeReader.h"
#include "platform/core/SceneObject.h"

namespace cellkeep::platform {

namespace {

// Reading context of a data asset file: assets may name other assets and templates, never scene
// objects.
class AssetReader : public LoadContext {
public:
    // File belongs to the base class, so it is set in the body: an initializer list can only name
    // this class's own members and bases.
    AssetReader(AssetDatabase& db, std::string file) : db(db) { File = std::move(file); }
    Asset* ResolveAsset(const std::string& name, const TypeInfo& expected) override {
        // Passing this reader on lets a bad or missing name be reported against the file that
        // holds the reference.
        return &db.LoadReferencedAsset(name, expected, *this);
    }
    const void* ResolveTemplate(const std::string& name) override {
        return &db.LoadReferencedTemplate(name, *this);
    }
    void ResolveObjectLater(const std::string& path, std::function<void(SceneObject*)>) override {
        Fail("a data asset cannot refer to the scene object '" + path + "'");
    }
    uint32_t LayerBits(const std::string& layerName) override {
        return db.ReferencedLayerBits(layerName, *this);
    }
    Engine& GetEngine() const override { return *db.GetEngine(); }

private:
    AssetDatabase& db;
};

// The size of a file in bytes; -1 when the system cannot tell.
uintmax_t FileBytes(const std::string& file) {
    std::error_code ec;
    // The overload with an error code does not throw when the file is gone or cannot be examined;
    // the failure becomes -1.
    const uintmax_t bytes = std::filesystem::file_size(file, ec);
    return ec ? uintmax_t(-1) : bytes;
}

// The whole text of a file (bytes long, when known, read at once); throws DataError when it cannot
// be read.
std::shared_ptr<const std::string> ReadText(const std::string& file, uintmax_t bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw DataError(file, "", "cannot be read");
    }
    auto text = std::make_shared<std::string>();
    if (bytes != uintmax_t(-1)) {
        text->resize(size_t(bytes));
        in.read(text->data(), std::streamsize(bytes));
        // Keeps only what was really read. If the size said 100 and 80 bytes remain, the text is
        // cut to 80 and the stream has failed, so the check below is skipped. After exactly 100
        // bytes the stream is still good, and only the peek finds out whether more follows.
        text->resize(size_t(in.gcount()));
        // A file that grew since its size was taken reads on to its end.
        if (in && in.peek() != std::char_traits<char>::eof()) {
            std::stringstream rest;
            rest << in.rdbuf();
            *text += rest.str();
        }
    } else {
        std::stringstream buffer;
        buffer << in.rdbuf();
        *text = buffer.str();
    }
    return text;
}

} // namespace

// Templates are built as object trees in prototypes, a scene of the database's own, so reading one
// adds nothing to the live scene.
AssetDatabase::AssetDatabase(Engine* engine, std::vector<std::string> roots)
    : engine(engine), roots(std::move(roots)), prototypes(std::make_unique<Scene>(engine, false)) {}

// What the prefetch worker and the loading code share. Stop is atomic because it is read without
// the lock; Trees is touched only under it.
struct AssetDatabase::Prefetched {
    std::mutex Lock;
    std::unordered_map<std::string, std::shared_ptr<const Json>> Trees; // by relative path, under Lock
    std::atomic<bool> Stop{false};
    std::thread Worker;
};

AssetDatabase::~AssetDatabase() {
    if (prefetched) {
        // The worker uses this database and the Prefetched record, so it must end before either
        // goes, and destroying a thread that is still joinable would end the program. Stop is
        // looked at between files, so the join waits for the folder listing or for the file in
        // hand.
        prefetched->Stop = true;
        if (prefetched->Worker.joinable()) {
            prefetched->Worker.join();
        }
    }
    // Objects go first because their components may point at assets, and templates point at their
    // root objects. The assets go last.
    prototypes.reset();
    templates.clear();
    assets.clear();
}

// Names come from data and become paths under the roots, so this is what keeps them inside.
// "levels/level_01" passes as two good segments; "a//b", "../a" and "/a" are refused. It returns
// nothing and throws a DataError without a file, which the LoadReferenced methods turn into an
// error at the reference.
void AssetDatabase::CheckName(const std::string& name, const std::string& what) {
    auto refuse = [&](const std::string& why) {
        throw DataError("", "", what + " name '" + name + "' refused: " + why);
    };
    if (name.empty()) {
        refuse("it is empty");
    }
    if (name.front() == '/') {
        refuse("it is an absolute path");
    }
    size_t start = 0;
    // The comparison includes the end so that a trailing slash is seen: for "a/" the second round
    // starts at 2, the size of the name, finds an empty segment and refuses it.
    while (start <= name.size()) {
        const size_t slash = name.find('/', start);
        const std::string segment =
            name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (segment.empty() || segment == "." || segment == "..") {
            refuse("names must be plain relative paths inside the asset folder");
        }
        for (char ch : segment) {
            // Explicit ranges do not depend on the locale, and bytes outside ASCII fail them
            // whether char is signed or not. Backslashes and colons are refused here too.
            const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                            (ch >= '0' && ch <= '9') || ch == '_' || ch == '-' || ch == '.';
            if (!ok) {
                refuse("only letters, digits, '_', '-', '.' and '/' are allowed");
            }
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
}

std::optional<std::string> AssetDatabase::FindFile(const std::string& relativePath) const {
    // Held text may have no file on disk, so this path is not checked. It serves as the name in
    // messages, while ReadParsed takes the text from held.
    if (held.count(relativePath) && !roots.empty()) {
        return (std::filesystem::path(roots.back()) / relativePath).string();
    }
    // Searched from the last root to the first, so a later folder's file hides the same path in an
    // earlier one.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        std::filesystem::path p = std::filesystem::path(*it) / relativePath;
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) {
            return p.string();
        }
    }
    return std::nullopt;
}

void AssetDatabase::Prefetch(std::vector<std::string> files, std::vector<std::string> folders) {
#ifndef __EMSCRIPTEN__
    // Only the first call starts a worker; the lists of a later call are dropped.
    if (prefetched) {
        return;
    }
    prefetched = std::make_unique<Prefetched>();
    // The record lives on the heap and the destructor joins the worker before freeing it, so the
    // reference captured by the thread stays valid while the thread runs.
    Prefetched& p = *prefetched;
    // Reads the folders (fixed for the database's life) and the files only; what it makes is handed
    // over under the lock.
    p.Worker = std::thread([this, &p, paths = std::move(files), folders = std::move(folders)]() mutable {
        for (const std::string& folder : folders) {
            for (std::string& file : FilesUnder(folder)) {
                paths.push_back(std::move(file));
            }
        }
        for (const std::string& relative : paths) {
            // Relaxed order is enough because the flag guards no other data; seeing it late costs
            // one more file.
            if (p.Stop.load(std::memory_order_relaxed)) {
                return;
            }
            const auto file = FindFile(relative);
            if (!file) {
                continue;
            }
            const uintmax_t bytes = FileBytes(*file);
            // Files that are too large or of unknown size are left to ReadParsed, which can report
            // them to whoever asks.
            if (bytes == uintmax_t(-1) || bytes > MAX_FILE_BYTES) {
                continue;
            }
            // An exception that left the thread function would end the program, so whatever goes
            // wrong with one file stays here and the next is tried.
            try {
                // Read and parsed before the lock is taken, so TakePrefetched waits at most for a
                // map insertion, not for a whole file.
                auto tree = std::make_shared<const Json>(JsonText::Parse(*ReadText(*file, bytes), *file));
                const std::lock_guard<std::mutex> hold(p.Lock);
                // A path that is both listed and found in a folder can come twice; emplace keeps
                // the tree already there.
                p.Trees.emplace(relative, std::move(tree));
            } catch (...) {
                // ReadParsed meets it again and says so (a bad file), or reads it itself.
            }
        }
    });
#else
    (void)files;
    (void)folders;
#endif
}

// Waits for the worker to work through its whole list, as Stop is not set. The trees stay until
// they are taken, and a second call finds nothing to join.
void AssetDatabase::FinishPrefetch() {
    if (prefetched && prefetched->Worker.joinable()) {
        prefetched->Worker.join();
    }
}

// Hands each stored tree out once. It does not wait for a file the worker has yet to reach: null
// sends ReadParsed to read the file itself.
std::shared_ptr<const Json> AssetDatabase::TakePrefetched(const std::string& relativePath) const {
    if (!prefetched) {
        return nullptr;
    }
    const std::lock_guard<std::mutex> hold(prefetched->Lock);
    auto found = prefetched->Trees.find(relativePath);
    if (found == prefetched->Trees.end()) {
        return nullptr;
    }
    std::shared_ptr<const Json> tree = std::move(found->second);
    prefetched->Trees.erase(found);
    return tree;
}

// Collects the .json files of a folder over all roots. The set gives a path present in several
// roots once, and returns the list sorted.
std::vector<std::string> AssetDatabase::FilesUnder(const std::string& folder) const {
    std::set<std::string> found;
    for (const std::string& root : roots) {
        std::error_code ec;
        const std::filesystem::path base(root);
        // A root without this folder sets ec, so its loop does not start and the next root is
        // tried.
        for (auto it = std::filesystem::recursive_directory_iterator(base / folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file(ec) && it->path().extension() == ".json") {
                // Made relative to the root and written with forward slashes, the same form as the
                // keys used for parsed, held and prefetched files.
                found.insert(it->path().lexically_relative(base).generic_string());
            }
        }
    }
    return {found.begin(), found.end()};
}

Json AssetDatabase::ReadJson(const std::string& relativePath) const {
    // Copies the whole tree, so the caller may change the result without touching the shared one.
    return *ReadParsed(relativePath);
}

void AssetDatabase::KeepParsedFiles(bool keep) {
    keepParsed = keep;
    if (!keep) {
        // Trees already handed out live on through their shared pointers; only the database's own
        // hold on them ends.
        parsed.clear();
        lastText.reset();
        lastParsed = {};
    }
}

// Text given here stands in for the file on disk until null takes it back. With parsed files kept,
// a tree already in parsed is still served until Forget drops it.
void AssetDatabase::HoldText(const std::string& relativePath, std::shared_ptr<const std::string> text) {
    if (text) {
        held[relativePath] = std::move(text);
    } else {
        held.erase(relativePath);
    }
}

// Tries the kept results first, then a prefetched tree, then held text or the disk. The tree is
// shared and const, so no reader can change it for another. Throws DataError when the file is
// missing, too large or malformed.
std::shared_ptr<const Json> AssetDatabase::ReadParsed(const std::string& relativePath) const {
    // Recorded before anything can fail or return early, so an item also depends on a file that
    // was cached, broken or missing.
    UsedFile(relativePath);
    if (auto known = parsed.find(relativePath); known != parsed.end()) {
        if (known->second.Error) {
            throw *known->second.Error;
        }
        return known->second.Tree;
    }
    if (auto tree = TakePrefetched(relativePath)) {
        if (keepParsed) {
            parsed[relativePath] = {tree, std::nullopt};
        }
        return tree;
    }
    auto file = FindFile(relativePath);
    if (!file) {
        throw DataError(relativePath, "", "no such file in the asset folders");
    }
    std::shared_ptr<const std::string> heldText;
    if (auto h = held.find(relativePath); h != held.end()) {
        heldText = h->second;
    }
    const uintmax_t bytes = heldText ? heldText->size() : FileBytes(*file);
    // As an unsigned value, -1 is the largest number there is, so without the first test an
    // unknown size would be refused as too large.
    if (bytes != uintmax_t(-1) && bytes > MAX_FILE_BYTES) {
        throw DataError(*file, "",
                        "a file of " + std::to_string(bytes) + " bytes, more than the " +
                            std::to_string(MAX_FILE_BYTES) + " a data file may hold");
    }
    const std::shared_ptr<const std::string> shared = heldText ? heldText : ReadText(*file, bytes);
    const std::string& text = *shared;
    if (keepParsed) {
        ParsedFile result;
        // A file with the same text as the one parsed just before shares its result. Equal
        // pointers settle it without comparing the text.
        if (lastText && (shared == lastText || text == *lastText) && (lastParsed.Tree || lastParsed.Error)) {
            result = lastParsed;
            if (result.Error) {
                // The kept error names the earlier file, so it is made again with this file's name
                // and the same place and message.
                result.Error = DataError(*file, result.Error->JsonPath, result.Error->Message);
            }
        } else {
            try {
                result.Tree = std::make_shared<const Json>(JsonText::Parse(text, *file));
            } catch (const DataError& e) {
                // Stored rather than thrown, so that the failure is kept in parsed like a success;
                // it is thrown once both caches are filled.
                result.Error = e;
            }
            lastText = shared;
            lastParsed = result;
        }
        parsed[relativePath] = result;
        if (result.Error) {
            throw *result.Error;
        }
        return result.Tree;
    }
    // The same text of the same file fails the same way (a file that many others use is read again
    // for each of them).
    const std::string key =
        *file + "\n" + std::to_string(text.size()) + "\n" + std::to_string(std::hash<std::string>{}(text));
    // The text has been read again by now, so a file that was changed since gets another size or
    // hash and is parsed afresh.
    if (auto known = unreadable.find(key); known != unreadable.end()) {
        throw known->second;
    }
    try {
        return std::make_shared<const Json>(JsonText::Parse(text, *file));
    } catch (const DataError& e) {
        // Each changed but still broken text adds a key, so the map starts over at 256 entries. A
        // lost entry costs only one more parse.
        if (unreadable.size() >= 256) {
            unreadable.clear();
        }
        unreadable.emplace(key, e);
        throw;
    }
}

// Returns the one instance for this name, loading it on first use. The type is checked on both
// paths, since a later caller may expect another type than the first did.
Asset& AssetDatabase::LoadAsset(const std::string& name, const TypeInfo& expected) {
    CheckName(name, "asset");
    const std::string relative = name + ".json";
    auto found = assets.find(name);
    if (found != assets.end()) {
        UsedItem(relative);
        if (!found->second->GetType().IsA(expected)) {
            throw DataError(FindFile(name + ".json").value_or(name + ".json"), "type",
                            "is a " + found->second->GetType().Name + ", expected a " + expected.Name);
        }
        return *found->second;
    }
    // Must come before Reading puts this item on the stack: the use belongs to the load that asked
    // for it. Afterwards the top would be the item itself, and UsedItem would ignore it.
    UsedItem(relative);
    const Reading reading(*this, relative);
    const auto tree = ReadParsed(relative);
    const Json& j = *tree;
    const std::string file = FindFile(relative).value_or(relative);
    AssetReader reader(*this, file);
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
        reader.Expected("an asset object with a \"type\"", j);
    }
    const std::string typeName = j["type"].get<std::string>();
    const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
    if (!type || type->Kind != TypeKind::Asset || !type->Create) {
        PathScope scope(reader, "type");
        reader.Fail("unknown asset type '" + typeName + "'");
    }
    if (!type->IsA(expected)) {
        PathScope scope(reader, "type");
        reader.Fail("is a " + typeName + ", expected a " + expected.Name);
    }
    std::unique_ptr<Reflected> made = type->Create();
    Asset* asset = static_cast<Asset*>(made.release());
    asset->assetName = name;
    const NestedLoad nested(*this, relative);
    // Taken before the asset is registered, so a rollback removes the asset itself together with
    // what its fields loaded.
    const LoadMark mark = Mark();
    // Registered before its fields are read, so assets that refer to each other share instances.
    assets[name].reset(asset);
    // The flag is false for an asset and true for a template. Whatever the fields load is added
    // after this entry, so RollBack can cut the list at the mark.
    loaded.push_back({false, name});
    try {
        ReadFields(*type, asset, j, reader);
    } catch (...) {
        // Also takes back assets that loaded well inside this one, because they may point at the
        // asset that failed.
        RollBack(mark);
        throw;
    }
    return *asset;
}

// Unlike an asset, a template is registered only when it is complete, so one that reaches itself
// while being read is a cycle and an error.
const Template& AssetDatabase::LoadTemplate(const std::string& name) {
    CheckName(name, "template");
    const std::string relative = "templates/" + name + ".json";
    UsedItem(relative);
    auto found = templates.find(name);
    if (found != templates.end()) {
        return *found->second;
    }
    if (IsLoadingTemplate(name)) {
        throw DataError(relative, "", TemplateCycle(name));
    }
    const Reading reading(*this, relative);
    const auto tree = ReadParsed(relative);
    const Json& j = *tree;
    const NestedLoad nested(*this, relative);
    ObjectTreeReader reader(*this, *prototypes, FindFile(relative).value_or(relative));
    const LoadMark mark = Mark();
    loadingTemplates.push_back(name);
    try {
        SceneObject& root = reader.ReadTemplateRoot(j);
        // References wait until the whole tree stands, since a path may name an object that is
        // read later.
        reader.ResolveReferences(&root);
        loadingTemplates.pop_back();
        auto made = std::make_unique<Template>(name, &root);
        // The template stays at its heap address when its owner moves into the map, so this
        // reference remains good.
        const Template& t = *made;
        templates[name] = std::move(made);
        loaded.push_back({true, name});
        return t;
    } catch (...) {
        loadingTemplates.pop_back();
        RollBack(mark);
        throw;
    }
}

// Remembers the number of loads and the prototype roots. The roots are needed because a half-read
// template has objects but no entry in loaded.
AssetDatabase::LoadMark AssetDatabase::Mark() const {
    const auto roots = prototypes->Roots();
    return {loaded.size(), std::set<SceneObject*>(roots.begin(), roots.end())};
}

// Undoes everything loaded since the mark. With 3 entries at the mark and 5 now, entries 3 and 4
// go, and so do the prototype roots that the mark does not know.
void AssetDatabase::RollBack(const LoadMark& mark) {
    // The objects first: their components may still point at the assets taken back below.
    for (SceneObject* r : prototypes->Roots()) {
        if (!mark.Roots.count(r)) {
            prototypes->Remove(*r);
        }
    }
    prototypes->FlushRemovals(1e300);
    // What the loads taken back read stays a use of the loads still under way above them: what they
    // make of a failure depends on it.
    std::set<std::string> items;
    for (size_t i = mark.Loaded; i < loaded.size(); ++i) {
        items.insert(loaded[i].first ? "templates/" + loaded[i].second + ".json"
                                     : loaded[i].second + ".json");
    }
    // Collected before the uses are erased below, because FilesUsedBy walks them.
    std::set<std::string> files;
    for (const auto& item : items) {
        const std::set<std::string> used = FilesUsedBy(item);
        files.insert(used.begin(), used.end());
    }
    for (const auto& r : reading) {
        if (!items.count(r)) {
            // If A loads B, and B fails after reading b.json and c.json, both become direct uses
            // of A. Forget of either file then still reaches A, though B's own record is gone.
            uses[r].Files.insert(files.begin(), files.end());
            for (const auto& f : files) {
                readers[f].insert(r);
            }
        }
    }
    for (const auto& item : items) {
        uses.erase(item);
    }
    for (size_t i = mark.Loaded; i < loaded.size(); ++i) {
        if (loaded[i].first) {
            templates.erase(loaded[i].second);
        } else {
            assets.erase(loaded[i].second);
        }
    }
    loaded.resize(mark.Loaded);
}

// Makes the item the one that file and item uses are credited to. Its own file counts from the
// start, before anything has been read.
AssetDatabase::Reading::Reading(const AssetDatabase& db, const std::string& item) : db(db) {
    db.reading.push_back(item);
    db.uses[item].Files.insert(item);
    db.readers[item].insert(item);
}

void AssetDatabase::UsedFile(const std::string& relativePath) const {
    if (!reading.empty()) {
        // Only the innermost load gets the file; outer loads reach it through their Items. Outside
        // any load nothing is recorded.
        uses[reading.back()].Files.insert(relativePath);
        readers[relativePath].insert(reading.back());
    }
}

void AssetDatabase::UsedItem(const std::string& item) const {
    if (!reading.empty() && reading.back() != item) {
        uses[reading.back()].Items.insert(item);
    }
}

// Follows the uses from item to item and gathers their files. Assets may refer to each other, so
// seen lets each item in once: with A using B and B using A the walk still ends.
std::set<std::string> AssetDatabase::FilesUsedBy(const std::string& item) const {
    std::set<std::string> files;
    std::set<std::string> seen = {item};
    std::vector<std::string> next = {item};
    while (!next.empty()) {
        const std::string at = next.back();
        next.pop_back();
        const auto found = uses.find(at);
        if (found == uses.end()) {
            continue;
        }
        files.insert(found->second.Files.begin(), found->second.Files.end());
        for (const auto& used : found->second.Items) {
            if (seen.insert(used).second) {
                next.push_back(used);
            }
        }
    }
    return files;
}

// Call it when a file's content has changed: it drops the parsed result and unloads all that was
// made from the file, directly or through other items. References handed out earlier to those
// assets and templates end with them.
void AssetDatabase::Forget(const std::string& relativePath) {
    parsed.erase(relativePath);
    if (relativePath == "settings.json") {
        // The layer names are kept apart from parsed, so they need their own reset to be read
        // again.
        layers.reset();
    }
    std::set<std::string> gone;
    if (auto read = readers.find(relativePath); read != readers.end()) {
        for (const auto& item : read->second) {
            // Erasing uses leaves old names behind in readers, so an entry counts only if the
            // item's current uses still hold the file.
            if (auto used = uses.find(item); used != uses.end() && used->second.Files.count(relativePath)) {
                gone.insert(item);
            }
        }
        readers.erase(read);
    }
    // Then whatever used one of those, until nothing more is added. What is loaded used only what
    // was loaded with it, so when none of them is (loads that failed), nothing else is.
    if (!IsAnyLoaded(gone)) {
        for (const auto& item : gone) {
            uses.erase(item);
        }
        return;
    }
    // One pass may not be enough. If a uses b, b uses c and c is gone, a pass that visits a before
    // b adds only b; the next adds a, and a last one adds nothing and ends the loop.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [item, used] : uses) {
            if (gone.count(item)) {
                continue;
            }
            for (const auto& usedItem : used.Items) {
                if (gone.count(usedItem)) {
                    gone.insert(item);
                    grew = true;
                    break;
                }
            }
        }
    }
    if (!gone.empty()) {
        Unload(gone);
    }
}

bool AssetDatabase::IsAnyLoaded(const std::set<std::string>& items) const {
    const std::string templatesFolder = "templates/";
    for (const auto& item : items) {
        // Five is the length of ".json"; anything that short has no name before it.
        if (item.size() <= 5) {
            continue;
        }
        const std::string name = item.substr(0, item.size() - 5); // without ".json"
        // "templates/x.json" is looked up as template "x", while "data/x.json" is looked up as
        // asset "data/x".
        if (item.rfind(templatesFolder, 0) == 0 ? templates.count(name.substr(templatesFolder.size())) > 0
                                                : assets.count(name) > 0) {
            return true;
        }
    }
    return false;
}

void AssetDatabase::Unload(const std::set<std::string>& items) {
    // An item is an asset's file ("data/x.json") or a template's ("templates/x.json"); a load that
    // failed left only its uses behind.
    const auto isGone = [&](const std::pair<bool, std::string>& entry) {
        return items.count(entry.first ? "templates/" + entry.second + ".json" : entry.second + ".json") > 0;
    };
    if (IsAnyLoaded(items)) {
        // The objects first: their components may still point at the assets taken back below.
        for (const auto& entry : loaded) {
            if (entry.first && isGone(entry)) {
                if (auto t = templates.find(entry.second); t != templates.end()) {
                    prototypes->Remove(*t->second->Root);
                }
            }
        }
        prototypes->FlushRemovals(1e300);
        // Rebuilt in the old order, since RollBack relies on later loads standing later in the
        // list.
        std::vector<std::pair<bool, std::string>> kept;
        for (const auto& entry : loaded) {
            if (!isGone(entry)) {
                kept.push_back(entry);
            } else if (entry.first) {
                templates.erase(entry.second);
            } else {
                assets.erase(entry.second);
            }
        }
        loaded = std::move(kept);
    }
    // Done even when nothing was loaded, so the records of failed loads go too.
    for (const auto& item : items) {
        uses.erase(item);
    }
}

AssetDatabase::NestedLoad::NestedLoad(AssetDatabase& db, const std::string& relative) : db(db) {
    // Tested before the count is raised: a constructor that throws gets no destructor call, so a
    // count raised first would not be lowered.
    if (db.nestedLoads >= MAX_NESTED_LOADS) {
        throw DataError(db.FindFile(relative).value_or(relative), "",
                        "more than " + std::to_string(MAX_NESTED_LOADS) +
                            " files nested in one another (bases, instances and references that each "
                            "load the next)");
    }
    ++db.nestedLoads;
}

void AssetDatabase::BuildScene(const std::string& name, Scene& staging, std::set<std::string>& filesRead) {
    // A name no asset or template can have: the build's uses are recorded under it, then dropped.
    const std::string item = "\nscene " + name;
    // Its destructor runs whether the build succeeds or throws, so the caller learns the files
    // used in both cases. They are gathered before the uses are erased.
    struct Drop {
        const AssetDatabase& db;
        const std::string& item;
        std::set<std::string>& files;
        ~Drop() {
            const std::set<std::string> used = db.FilesUsedBy(item);
            files.insert(used.begin(), used.end());
            db.uses.erase(item);
        }
    };
    // Declared before reading and so destroyed after it: the record is dropped only once the item
    // is no longer being read.
    const Drop drop{*this, item, filesRead};
    const Reading reading(*this, item);
    BuildScene(name, staging);
}

// Builds the base scene into the same staging scene first, then adds this scene's objects, then
// applies its overrides, which can therefore change objects that came from the base.
void AssetDatabase::BuildScene(const std::string& name, Scene& staging) {
    CheckName(name, "scene");
    const std::string relative = "scenes/" + name + ".json";
    const NestedLoad nested(*this, relative);
    const auto tree = ReadParsed(relative);
    const Json& j = *tree;
    ObjectTreeReader reader(*this, staging, FindFile(relative).value_or(relative));
    if (!j.is_object()) {
        reader.Expected("a scene {\"base\", \"objects\", \"overrides\"}", j);
    }
    // Unknown keys are refused because a misspelt "objects" would otherwise give an empty scene
    // without a word.
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() != "base" && it.key() != "objects" && it.key() != "overrides") {
            PathScope scope(reader, it.key());
            reader.Fail("unknown key '" + it.key() + "' of a scene");
        }
    }
    if (j.contains("base")) {
        PathScope scope(reader, "base");
        if (!j["base"].is_string()) {
            reader.Expected("a scene name", j["base"]);
        }
        const std::string base = j["base"].get<std::string>();
        // Scenes share the list with templates; the "scene:" prefix holds a colon, which CheckName
        // refuses, so the two cannot be confused. With a based on b and b on a, building b finds
        // "scene:a" here. A scene based on itself is caught by name, as its own entry is added
        // only below.
        if (std::find(loadingTemplates.begin(), loadingTemplates.end(), "scene:" + base) !=
                loadingTemplates.end() ||
            base == name) {
            reader.Fail("scene base cycle through '" + base + "'");
        }
        loadingTemplates.push_back("scene:" + name);
        try {
            BuildScene(base, staging);
        } catch (...) {
            loadingTemplates.pop_back();
            throw;
        }
        loadingTemplates.pop_back();
    }
    if (j.contains("objects")) {
        PathScope scope(reader, "objects");
        const Json& list = j["objects"];
        if (!list.is_array()) {
            reader.Expected("an array of object descriptions", list);
        }
        for (size_t i = 0; i < list.size(); ++i) {
            PathScope item(reader, "[" + std::to_string(i) + "]");
            reader.ReadObject(list[i], nullptr);
        }
    }
    if (j.contains("overrides")) {
        PathScope scope(reader, "overrides");
        reader.ApplyOverrides(j["overrides"], nullptr);
    }
    reader.ResolveReferences(nullptr);
}

// Problems with the name are reported through from, at the reference; errors inside the named file
// pass unchanged and name that file.
Asset& AssetDatabase::LoadReferencedAsset(const std::string& name, const TypeInfo& expected,
                                          const LoadContext& from) {
    try {
        CheckName(name, "asset");
    } catch (const DataError& e) {
        from.Fail(e.Message);
    }
    // An asset that is already loaded needs no look at the disk.
    if (!assets.count(name) && !Exists(name + ".json")) {
        from.Fail("no asset '" + name + "' (" + name + ".json: no such file in the asset folders)");
    }
    return LoadAsset(name, expected);
}

const Template& AssetDatabase::LoadReferencedTemplate(const std::string& name, const LoadContext& from) {
    try {
        CheckName(name, "template");
    } catch (const DataError& e) {
        from.Fail(e.Message);
    }
    if (!templates.count(name) && !Exists("templates/" + name + ".json")) {
        from.Fail("no template '" + name + "' (templates/" + name +
                  ".json: no such file in the asset folders)");
    }
    // A template that is still being read names itself through its bases or instances: reported
    // where the reference that closes the circle stands.
    if (IsLoadingTemplate(name)) {
        from.Fail(TemplateCycle(name));
    }
    return LoadTemplate(name);
}

bool AssetDatabase::IsLoadingTemplate(const std::string& name) const {
    return std::find(loadingTemplates.begin(), loadingTemplates.end(), name) != loadingTemplates.end();
}

// With a being read and b read inside it, a reference from b to a gives "a -> b -> a".
std::string AssetDatabase::TemplateCycle(const std::string& name) const {
    std::string chain;
    for (auto& t : loadingTemplates) {
        chain += t + " -> ";
    }
    return "template cycle: " + chain + name;
}

uint32_t AssetDatabase::ReferencedLayerBits(const std::string& layerName, const LoadContext& from) {
    // A broken settings file is its own fault: its error passes unchanged.
    const auto& names = LayerNames();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == layerName) {
            // The place in the list is the bit: the third name, index 2, gives 4.
            return 1u << i;
        }
    }
    from.Fail("no layer named '" + layerName + "' (layers are listed in settings.json)");
}

const std::vector<std::string>& AssetDatabase::LayerNames() {
    // Recorded before the cache is looked at, so an item that uses cached names still depends on
    // settings.json and is unloaded when that file is forgotten.
    UsedFile("settings.json");
    if (!layers) {
        std::vector<std::string> names;
        // Without a settings file the list is empty and is kept as such, so every layer name is
        // then unknown.
        if (Exists("settings.json")) {
            const auto tree = ReadParsed("settings.json");
            const Json& j = *tree;
            AssetReader reader(*this, FindFile("settings.json").value_or("settings.json"));
            if (j.contains("layers")) {
                PathScope scope(reader, "layers");
                FieldCodec<std::vector<std::string>>::Read(j["layers"], names, reader);
                // Each name takes one bit of a 32-bit mask, and shifting by 32 or more would be
                // undefined.
                if (names.size() > 32) {
                    reader.Fail("at most 32 layers");
                }
            }
        }
        // Set only after a complete read, so a broken file raises its error on each call instead
        // of leaving a partial list.
        layers = names;
    }
    return *layers;
}

// The same lookup for callers that have no reading context; an unknown name is reported against
// settings.json.
uint32_t AssetDatabase::LayerBits(const std::string& layerName) {
    const auto& names = LayerNames();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == layerName) {
            return 1u << i;
        }
    }
    throw DataError("settings.json", "layers", "no layer named '" + layerName + "'");
}

} // namespace cellkeep::platform
