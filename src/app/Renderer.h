#pragma once
#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "app/FontAtlas.h"
#include "app/SpriteAtlas.h"
#include "combat/CombatEffects.h"
#include "platform/core/Color.h"
#include "platform/graphics/ProceduralMesh.h"
#include "platform/graphics/Terrain.h"
#include "platform/widgets/Alignment.h"
#include "platform/widgets/RectTransform.h"

namespace cellkeep::platform {
class Canvas;
class Engine;
class SceneObject;
} // namespace cellkeep::platform

namespace cellkeep::app {

// Draws the engine's scene with OpenGL ES 3.0 (GLSL ES 300, so the shaders also serve WebGL2) into
// the current context's default framebuffer:
//  1. meshes, instanced: one draw per mesh kind (round kinds small on screen with fewer segments; a
//     kind of many triangles in a few draws, flushed to the driver between them),
//     colour and emission per instance; one directional light with sky/ground ambient, from the
//     scene's main camera; meshes whose tint is translucent (a tower's range zone) after the opaque
//     ones, blended;
//  2. soft shadow blobs on the ground below shadow-casting meshes, lit highlights on the tops of meshes
//     (for the game: the cell under a dragged tower, merge candidates), glyphs over meshes, particles as
//     camera-facing billboards, then world-space canvases: one depth-tested, unwritten quad batch;
//  3. screen-space canvases in draw order; 4. whatever the front end adds as overlay.
// Quads (sprites, 9-slice parts, plain rectangles, glyphs, blobs) share one vertex stream and two
// atlases (sprites, glyph distance fields); each kind has its own small shader, and a batch is drawn
// as one call per run of quads of one kind, in the order they were added.
//
// Coordinates: the world is left-handed (Y up, +Z forward); the camera's matrices map it straight to
// GL clip space with no mirror, so triangles that wind counter-clockwise in right-handed terms (as
// ProceduralMesh builds them) appear clockwise on screen: the one place this is handled is the
// front-face setting in Draw.
class Renderer {
public:
    struct Stats {
        int DrawCalls = 0;
        int Meshes = 0;
        int Triangles = 0;
        int Quads = 0;
    };

    // Loads the fonts, which needs no GL context: made before the window opens, the fonts' common
    // glyphs are then made on another thread while the driver loads and the shaders are built.
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Builds shaders, meshes and textures in the current GL context. Returns an empty string on
    // success, otherwise what failed. Text is skipped if the fonts could not be loaded.
    std::string Init();
    // The glyph atlas that Text::Measure uses while this renderer exists.
    FontAtlas& Fonts() { return fonts; }

    // Draws one frame of the scene into a viewport of size pixels (the engine's screen size).
    void Draw(platform::Engine& engine, glm::ivec2 size);

    // Overlay drawing in screen pixels (origin bottom left, y up), after Draw and before the swap.
    void BeginOverlay(glm::ivec2 size);
    // A sprite (empty name: a plain rectangle), 9-sliced when the sprite has borders.
    void OverlaySprite(const std::string& sprite, const platform::UiRect& rect, platform::Color color);
    void OverlayText(std::string_view text, const platform::UiRect& rect, float fontSize,
                     platform::Color color, platform::Alignment align, bool bold);
    void EndOverlay();

    // The most pixels the world is drawn with: on a larger screen the world is drawn smaller and scaled
    // up (the interface always at full size). 0 or less: always at full size. By default, on a software
    // renderer, the default window's pixels: a 1080×1920 phone draws the world at half its size each way,
    // which keeps such a frame within 33 ms (at 1280×720 pixels it took 35–37 ms); on a graphics
    // processor the world is drawn at the screen's pixels.
    void SetWorldPixelBudget(long pixels) {
        worldPixelBudget = pixels > 0 ? pixels : LONG_MAX;
        worldBudgetSet = true;
    }
    static constexpr long DEFAULT_WORLD_PIXEL_BUDGET = 540L * 960L;
    // A screen this many times the budget's size each way, or more, draws the world at its size divided
    // by a whole number, each world pixel a square of screen pixels (sharp, and the cheapest scaling);
    // a smaller one scales it up filtered. The whole-number size may exceed the budget by the slack.
    static constexpr double PIXEL_DOUBLING_FROM = 1.5;
    static constexpr double WORLD_BUDGET_SLACK = 1.25;
    // The whole number the world's size is divided by on a screen of size (1: filtered or not scaled).
    static int WorldDivisor(glm::ivec2 size, long budget);
    // Whether GL_RENDERER's name is that of a renderer that runs on the processor.
    static bool IsSoftwareRenderer(std::string_view name);

    // How the world's edges are smoothed. Auto: multisampled on a graphics processor, filtered on a
    // software renderer (where 4× multisampling doubles the frame's time). The interface is drawn after
    // and is not touched: its pictures and texts have edges of their own.
    enum class Antialias {
        Auto,
        Off,
        Filter,      // an edge filter in the pass that copies the world target onto the screen
        Multisample, // the world drawn 4× multisampled and resolved
    };
    // Before Init; Init resolves Auto (and Multisample where the driver cannot make the target).
    void SetAntialias(Antialias mode) { antialias = mode; }
    Antialias AntialiasInUse() const { return antialias; }
    static constexpr int MULTISAMPLES = 4;

    // Reads the framebuffer (size pixels) as RGBA rows from the bottom up.
    static std::vector<uint8_t> ReadPixels(glm::ivec2 size);
    const Stats& LastStats() const { return stats; }
    // Where a frame's drawing goes, in milliseconds: each pass ends with glFinish while timing is on,
    // so a timed frame is serialised and slower than one that is not (the bench's breakdown).
    struct PassTimes {
        double Shapes = 0.0;        // the opaque and translucent meshes but the ground
        double Ground = 0.0;        // the terrain and its liquid's surface
        double WorldQuads = 0.0;    // shadows, glyphs, highlights, particles, effects
        double WorldCanvases = 0.0; // health bars and damage numbers
        double Upscale = 0.0;       // the world target onto the screen
        double Screen = 0.0;        // the interface
    };
    void SetPassTiming(bool on) { passTiming = on; }
    const PassTimes& LastPassTimes() const { return passTimes; }
    // Drops from canvases (in draw order) those marked KeepClear whose rectangle, seen through
    // viewProj, would cover one nearer the camera that is kept; the order of the others stays.
    static void KeepCanvasesClear(std::vector<platform::Canvas*>& canvases, const glm::mat4& viewProj);

private:
    struct QuadVertex {
        glm::vec3 Position;
        glm::vec2 Uv;
        glm::vec4 Color; // straight alpha
        float Mode;      // one of the QUAD_ modes; chooses the shader, not read by it
        // QUAD_OUTLINED_GLYPH only: the outline's colour (straight alpha) and the distance field's
        // value at its outer edge.
        glm::vec4 Outline{0.0f};
        float OutlineEdge = 0.0f;
    };
    // How a quad is coloured: a sprite from the atlas, a glyph from the distance field, a round soft
    // blob from the uvs (0..1 over the quad), the plain colour (its uvs are the atlas's white block's,
    // unread), or a glyph with an outline under it from the same field.
    static constexpr float QUAD_SPRITE = 0.0f, QUAD_GLYPH = 1.0f, QUAD_BLOB = 2.0f, QUAD_SOLID = 3.0f,
                           QUAD_OUTLINED_GLYPH = 4.0f;
    // The shaders: 0 sprites, 1 solid quads, 2 blobs, 3 glyphs, 4 outlined glyphs (pictures before
    // texts, the order GroupQuadsByKind puts them in).
    static constexpr int QUAD_KIND_COUNT = 5;
    static int QuadKind(float mode);
    struct QuadProgram {
        unsigned Program = 0;
        int ViewProj = -1;
    };
    struct MeshInstance {
        glm::mat4 Model;
        glm::vec4 Color;
        float Emission;
        float Occlusion; // 1: darkens toward the ground it stands on (shapes that cast shadows)
        float Depth;     // along the view, for sorting only (the shader does not read it)
        float Pad;
    };
    // A surface shadows lie on: a footprint (|x|, |z| <= Footprint in the frame of Inverse) at a height.
    struct GroundPatch {
        glm::mat4 Inverse;
        float Height;
        float Footprint;
    };
    // A shadow before merging: the hierarchy it belongs to, its centre (x, z) on the ground at GroundY,
    // its footprint radius and the height of the shape above the ground, in world units.
    struct ShadowBlob {
        const platform::SceneObject* Root;
        glm::vec2 Centre;
        float GroundY;
        float Radius;
        float Height;
    };
    // InstanceRun::Mesh of the scene's ground and its liquid's surface.
    static constexpr size_t TERRAIN_RUN = 1000, SURFACE_RUN = 1001;
    // Instances of one mesh drawn with one call, from First in the instance buffer.
    struct InstanceRun {
        size_t Mesh, First, Count;
        bool Translucent;
    };
    struct GpuMesh {
        unsigned Vao = 0, Vertices = 0, Indices = 0;
        int IndexCount = 0;
    };

    // Instance lists, one per mesh of meshes below but SMOOTH_CYLINDER: a kind, or COARSE + a kind.
    static constexpr int MESH_LIST_COUNT = 2 * platform::MESH_KIND_COUNT;

    // --- Renderer_World.cpp ---
    // pixelsPerUnit: the world target's pixels per world unit at a clip w of 1 (a shape's size on screen
    // is its size times this over its w).
    void DrawMeshes(platform::Engine& engine, const glm::mat4& viewProj, const glm::vec3& eye,
                    float pixelsPerUnit);
    // Sets the mesh shader's light from the scene's Lighting (the defaults without one).
    void UseLighting(platform::Engine& engine);
    // The instance of the scene's ground (its meshes made or remade as needed, their triangles cut to
    // the cells the view can show), or false without one.
    bool PrepareTerrain(platform::Engine& engine, const glm::mat4& viewProj, MeshInstance& instance);
    // The view's six planes (inside: dot(plane, (p, 1)) >= 0), from clip space's -w <= x, y, z <= w.
    static std::array<glm::vec4, 6> FrustumPlanes(const glm::mat4& viewProj);
    void AddShadowsAndGlyphs(platform::Engine& engine, const glm::vec3& right, const glm::vec3& up);
    // Sorts each kind's instances and appends them to the staging list, one run per kind.
    void AppendInstanceRuns(std::array<std::vector<MeshInstance>, MESH_LIST_COUNT>& lists,
                            const glm::vec4& depthRow, bool translucent);
    // Kinds whose triangle count grows with their segments.
    static bool IsRound(platform::MeshKind kind);
    void AddParticles(platform::Engine& engine, const glm::vec3& right, const glm::vec3& up);
    void AddHighlights(platform::Engine& engine);
    void Billboard(const AtlasSprite& sprite, glm::vec3 centre, glm::vec2 size, const glm::vec3& right,
                   const glm::vec3& up, glm::vec4 color, float mode);

    // --- Renderer_Effects.cpp ---
    // The fight's recorded effects (beams, arcs, pops, rings, flashes) and projectile trails.
    void AddCombatEffects(platform::Engine& engine, const glm::vec3& right, const glm::vec3& up,
                          const glm::vec3& eye);
    void AddPop(const combat::CombatEffects::Pop& pop, double now, const AtlasSprite& glow,
                const AtlasSprite& ring, const AtlasSprite& spark, const glm::vec3& right,
                const glm::vec3& up);
    void AddTrails(platform::Engine& engine, const AtlasSprite& glow, const glm::vec3& eye);
    // A band width world units wide from a to b, turned toward the eye, across it the sprite's profile.
    void Strip(const AtlasSprite& sprite, glm::vec3 a, glm::vec3 b, float width, const glm::vec3& eye,
               glm::vec4 color);

    // --- Renderer_Interface.cpp ---
    void AddCanvas(platform::Canvas& canvas);
    void AddImage(platform::SceneObject& object, const glm::mat4& world);
    void AddText(platform::SceneObject& object, const glm::mat4& world);
    void AddSprite(const AtlasSprite& sprite, const platform::UiRect& rect, const glm::mat4& world,
                   glm::vec4 color, float fill = 1.0f);
    void AddQuad(const glm::mat4& world, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax,
                 glm::vec4 color, float mode);
    // outline: drawn outlineWidth local units around the glyphs when its alpha is above 0.
    void AddGlyphs(std::string_view text, const platform::UiRect& rect, float fontSize, bool bold,
                   platform::Alignment align, const glm::mat4& world, glm::vec4 color,
                   glm::vec4 outline = glm::vec4(0.0f), float outlineWidth = 0.0f);

    // --- Renderer.cpp ---
    glm::ivec2 WorldSize(glm::ivec2 screen) const;
    // Binds the off-screen world target, (re)made at worldSize (unfiltered when whole); false (and no
    // more scaling) when the driver cannot make one.
    bool BindWorldTarget(glm::ivec2 worldSize, bool whole);
    // Binds the multisampled world target, (re)made at worldSize; false (and no more multisampling)
    // when the driver cannot make one.
    bool BindMultisampleTarget(glm::ivec2 worldSize);
    // The edge-filtered world at its own size (before a whole-multiple upscale), (re)made at worldSize.
    bool BindFilteredTarget(glm::ivec2 worldSize);
    // Draws the world target (bound to WORLD_TEXTURE_UNIT) onto the bound framebuffer, viewport set.
    void CopyWorld(unsigned program);
    void UploadAtlases();
    void FlushQuads(const glm::mat4& viewProj);
    // Reorders the batched quads by kind, keeping the order within each kind.
    void GroupQuadsByKind();

    FontAtlas fonts;
    SpriteAtlas sprites;
    uint64_t atlasEngine = 0; // Serial of the engine whose sprites the atlas holds (0: none yet)
    unsigned meshProgram = 0;
    int meshViewProj = -1, meshLightDir = -1, meshEye = -1;
    std::array<int, 7> meshLight{-1, -1, -1, -1, -1, -1, -1}; // sun, sky, ground, rim, fog, shade, grain
    // The scene's light for this frame (its Lighting, or the defaults).
    glm::vec3 towardSun{0.0f, 1.0f, 0.0f};
    glm::vec4 shadowColor{0.0f};
    glm::vec3 clearColor{0.62f, 0.74f, 0.80f};
    // The ground of the scene's first shown Terrain and its liquid's surface, rebuilt when its Key
    // changes.
    GpuMesh terrainMesh, surfaceMesh;
    uint64_t terrainKey = 0;
    // Their triangles as built (the GPU holds the visible ones only), and the view times the ground's
    // model they were cut for.
    platform::TerrainMesh terrainData, surfaceData;
    glm::mat4 terrainCutFor{0.0f};
    std::array<QuadProgram, QUAD_KIND_COUNT> quadPrograms{};
    // One per mesh kind, then one per kind with fewer segments (COARSE: for shapes small on screen),
    // then SMOOTH_CYLINDER: a finer cylinder for translucent ones.
    static constexpr int COARSE = platform::MESH_KIND_COUNT;
    // Round meshes smaller on screen than COARSE_BELOW_PIXELS across use COARSE_MESH_SEGMENTS: their
    // outline then strays from the round one by under a pixel (r (1 - cos(pi / 8)) < 1 for r < 13), at
    // half the triangles. Enemies are that small on a phone's screen.
    static constexpr int COARSE_MESH_SEGMENTS = 8;
    static constexpr float COARSE_BELOW_PIXELS = 32.0f;
    static constexpr int SMOOTH_CYLINDER = 2 * platform::MESH_KIND_COUNT;
    // The shapes are flushed to the driver about every this many triangles (see DrawMeshes).
    static constexpr int FLUSH_TRIANGLES = 4000;
    std::array<GpuMesh, 2 * platform::MESH_KIND_COUNT + 1> meshes{};
    unsigned instanceBuffer = 0;
    std::vector<MeshInstance> instanceStaging;
    std::vector<InstanceRun> instanceRuns;
    unsigned quadVao = 0, quadBuffer = 0, quadIndices = 0;
    unsigned spriteTexture = 0, fontTexture = 0;
    // The world target: a colour texture (sampled by the upscale) and a depth renderbuffer.
    unsigned worldFramebuffer = 0, worldTexture = 0, worldDepth = 0;
    // Draws the world target over the whole screen; its vertex array holds no attributes.
    unsigned upscaleProgram = 0, upscaleVao = 0;
    // Draws it at a whole multiple of its size, unfiltered.
    unsigned pixelUpscaleProgram = 0;
    int pixelUpscaleScale = -1, pixelUpscaleWorld = -1;
    unsigned edgeFilterProgram = 0;
    int edgeFilterTexel = -1;
    Antialias antialias = Antialias::Auto;
    // Multisampled colour and depth, resolved into the world target or onto the screen.
    unsigned multisampleFramebuffer = 0, multisampleColor = 0, multisampleDepth = 0;
    glm::ivec2 multisampleSize{0};
    // The edge filter's output before a whole-multiple upscale (unfiltered).
    unsigned filteredFramebuffer = 0, filteredTexture = 0;
    glm::ivec2 filteredSize{0};
    bool worldBudgetSet = false; // SetWorldPixelBudget was called: the budget holds on any renderer
    glm::ivec2 worldTargetSize{0};
    bool worldTargetWhole = false; // drawn at a whole multiple of its size (unfiltered)
    long worldPixelBudget = DEFAULT_WORLD_PIXEL_BUDGET;
    std::vector<QuadVertex> quads, quadScratch;
    // The sprite atlas's smaller levels, 1 (half size) onwards, kept to update only the rows that change.
    std::vector<std::vector<uint8_t>> spriteMips;
    std::array<std::vector<MeshInstance>, MESH_LIST_COUNT> instances, translucentInstances;
    std::vector<GlyphQuad> glyphScratch;
    std::vector<GroundPatch> grounds;
    std::vector<ShadowBlob> blobs;
    std::vector<platform::SceneObject*> drawOrder;
    std::function<glm::vec2(std::string_view, float, bool)> previousMeasure;
    glm::mat4 overlayProjection{1.0f};
    Stats stats;
    bool passTiming = false;
    PassTimes passTimes;
    // While pass timing is on: finishes the GL work so far and adds the time since the last mark to
    // into (nullptr: only restarts the clock).
    void MarkPass(double* into);
    double passClock = 0.0;
    bool ready = false;
    std::string fontError; // from the constructor's font load, reported by Init
};

} // namespace cellkeep::app
