#pragma once
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/core/DataError.h"
#include "platform/core/Reflection.h"
#include "platform/core/Scene.h"
#include "platform/core/Template.h"

namespace cellkeep::platform {

class Engine;

// Loads data assets, templates and scene files from the asset folders and keeps them for the run.
// Later folders overlay earlier ones: a file at the same relative path replaces the earlier file.
// Names are plain relative names ("data/levels/level_01", template "towers/red_1", scene
// "MainMenu_scene"); anything that could leave the asset folders is refused.
class AssetDatabase {
public:
    // The deepest chain of files whose loading loads the next (a template's base or instance, an
    // asset's or template's reference, a scene's base): bounded so that hostile data cannot exhaust
    // the stack; the shipped data nests four deep.
    static constexpr int MAX_NESTED_LOADS = 32;

    AssetDatabase(Engine* engine, std::vector<std::string> roots);
    ~AssetDatabase();
    AssetDatabase(const AssetDatabase&) = delete;
    AssetDatabase& operator=(const AssetDatabase&) = delete;

    // The one shared instance of a data asset (assets/<name>.json), loaded on first use. Throws
    // DataError on bad data; a failed load leaves nothing behind.
    Asset& LoadAsset(const std::string& name, const TypeInfo& expected);
    template <class T> T& Load(const std::string& name) {
        return static_cast<T&>(LoadAsset(name, T::StaticType()));
    }
    // A template (assets/templates/<name>.json), loaded on first use. Its root may build on a "base"
    // template (see ObjectTreeReader); a missing base, a circle of bases or an override that names
    // nothing fails with the file and JSON path.
    const Template& LoadTemplate(const std::string& name);
    // The largest data file read (the shipped ones are tens of kilobytes).
    static constexpr uintmax_t MAX_FILE_BYTES = uintmax_t(16) << 20;
    // Reads and parses assets/<relativePath>; throws DataError naming the file on failure (a file
    // larger than MAX_FILE_BYTES is refused unread). A file that
    // does not parse is parsed once: later reads of it unchanged fail with the same error at once.
    Json ReadJson(const std::string& relativePath) const;
    // The same, shared: with KeepParsedFiles on, each file is read and parsed once and every later
    // read shares the tree.
    std::shared_ptr<const Json> ReadParsed(const std::string& relativePath) const;
    // Tools that read every file many times over (the data check, the fuzz targets) keep the parsed
    // trees for the database's life; the game reads each file once or twice and keeps none.
    void KeepParsedFiles(bool keep);
    bool KeepsParsedFiles() const { return keepParsed; }
    // Reads and parses the files named (relative paths, as ReadParsed takes them), then those under
    // the folders named (as FilesUnder lists them), in order on a thread of its own while the caller
    // goes on (the game: while the window and the graphics driver open). ReadParsed then takes a
    // file's tree from there when it is ready, once (a later read reads the file again), and reads the
    // file itself otherwise; a file that cannot be read or parsed there is left to ReadParsed, which
    // reports it as ever. The thread stops, unfinished, with the database. Only once per database;
    // without threads (the web build) it does nothing.
    void Prefetch(std::vector<std::string> files, std::vector<std::string> folders);
    // Waits until Prefetch's thread has gone through its files (at once without one).
    void FinishPrefetch();
    // The data files (.json) under a folder of the asset folders (relative, e.g. "templates"), as
    // relative paths in name order, each once.
    std::vector<std::string> FilesUnder(const std::string& folder) const;
    // The file for a relative path in the last folder that has it (a held text stands in the last
    // folder).
    std::optional<std::string> FindFile(const std::string& relativePath) const;
    // For tools that try many texts of a file (the fuzz targets): relativePath reads as text, as if
    // it stood in the last asset folder, until the text is dropped (null); nothing is written to
    // disk. Listing a folder (the data check's) sees the files on disk only. Forget the path after
    // each change, as for a file changed on disk.
    void HoldText(const std::string& relativePath, std::shared_ptr<const std::string> text);
    bool Exists(const std::string& relativePath) const { return FindFile(relativePath).has_value(); }
    // Throws DataError unless name is a safe relative name: segments of letters, digits, '_', '-', '.',
    // separated by '/', none of them empty, "." or "..".
    static void CheckName(const std::string& name, const std::string& what);

    // A reference read at `from`'s file and JSON path: a refused name or a file that no asset folder
    // holds fails there, naming the referring file; a fault inside the referred file names that file.
    Asset& LoadReferencedAsset(const std::string& name, const TypeInfo& expected, const LoadContext& from);
    const Template& LoadReferencedTemplate(const std::string& name, const LoadContext& from);
    uint32_t ReferencedLayerBits(const std::string& layerName, const LoadContext& from);

    // Bit of a physics layer named in assets/settings.json ("layers": [...]).
    uint32_t LayerBits(const std::string& layerName);
    const std::vector<std::string>& LayerNames();
    const std::vector<std::string>& Roots() const { return roots; }
    // Templates' objects live here; it never runs.
    Scene& Prototypes() { return *prototypes; }
    Engine* GetEngine() const { return engine; }

    // Builds a scene file (assets/scenes/<name>.json, with its base scenes) into staging, a scene
    // that does not run. Throws DataError.
    void BuildScene(const std::string& name, Scene& staging);
    // The same, adding to filesRead every file the scene's build depended on: its own, its bases',
    // and those of every asset and template it used, loaded now or before (whether it failed or not).
    void BuildScene(const std::string& name, Scene& staging, std::set<std::string>& filesRead);

    // For tools that change a file between loads (the fuzz targets): takes back every asset and
    // template whose loading read relativePath, or used one that did, and the file's parsed tree, so
    // that their next use reads the file as it is now. Not while a load is under way, nor between
    // Mark and RollBack.
    void Forget(const std::string& relativePath);

    // Where a load began: what was registered and which prototype roots stood. A failed load takes
    // back everything registered since, since any of it may point into the failed part; nothing
    // registered before it can point at what came after. Tools that try many inputs against loaded
    // data (the fuzz targets) take back each input's loads the same way.
    struct LoadMark {
        size_t Loaded;
        std::set<SceneObject*> Roots;
    };
    LoadMark Mark() const;
    void RollBack(const LoadMark& mark);

private:
    // Counts one level of nesting for as long as it lives; throws DataError naming the file past the
    // deepest chain.
    class NestedLoad {
    public:
        NestedLoad(AssetDatabase& db, const std::string& relative);
        ~NestedLoad() { --db.nestedLoads; }
        NestedLoad(const NestedLoad&) = delete;
        NestedLoad& operator=(const NestedLoad&) = delete;

    private:
        AssetDatabase& db;
    };
    // What a loaded asset or template (by its relative file) used: files it read itself, and assets
    // and templates it loaded or found loaded.
    struct Uses {
        std::set<std::string> Files;
        std::set<std::string> Items;
    };
    // Marks the load of one asset, template or scene as under way for as long as it lives: what is
    // read or used meanwhile is recorded as its use.
    class Reading {
    public:
        Reading(const AssetDatabase& db, const std::string& item);
        ~Reading() { db.reading.pop_back(); }
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

    private:
        const AssetDatabase& db;
    };
    void UsedFile(const std::string& relativePath) const;
    void UsedItem(const std::string& item) const;
    // Every file the item depended on, through the items it used.
    std::set<std::string> FilesUsedBy(const std::string& item) const;
    bool IsAnyLoaded(const std::set<std::string>& items) const;
    void Unload(const std::set<std::string>& items);
    bool IsLoadingTemplate(const std::string& name) const;
    std::string TemplateCycle(const std::string& name) const;
    Engine* engine;
    std::vector<std::string> roots;
    std::unique_ptr<Scene> prototypes;
    std::map<std::string, std::unique_ptr<Asset>> assets;
    std::map<std::string, std::unique_ptr<Template>> templates;
    std::vector<std::string> loadingTemplates; // the nesting chain, to report cycles
    // Every asset (false) and template (true) registered, in order, for RollBack.
    std::vector<std::pair<bool, std::string>> loaded;
    int nestedLoads = 0;
    mutable std::map<std::string, DataError> unreadable; // by file and content, at most 256
    // A file's parsed tree, or the error its text gave.
    struct ParsedFile {
        std::shared_ptr<const Json> Tree;
        std::optional<DataError> Error;
    };
    bool keepParsed = false;
    mutable std::map<std::string, ParsedFile> parsed; // by relative path, while keepParsed
    // The last text parsed while keepParsed, and what it gave: a tool that gives several files the
    // same text (the asset fuzz target) parses it once.
    mutable std::shared_ptr<const std::string> lastText;
    mutable ParsedFile lastParsed;
    mutable std::map<std::string, Uses> uses; // by item
    // The items that read each file, for Forget (it may name items since taken back).
    mutable std::map<std::string, std::set<std::string>> readers;
    mutable std::vector<std::string> reading; // the items being loaded, innermost last
    std::optional<std::vector<std::string>> layers;
    struct Prefetched;
    std::unique_ptr<Prefetched> prefetched; // see Prefetch
    // The tree Prefetch made of the file, taken out of its keeping, or null.
    std::shared_ptr<const Json> TakePrefetched(const std::string& relativePath) const;
    std::map<std::string, std::shared_ptr<const std::string>> held; // by relative path
};

} // namespace cellkeep::platform
