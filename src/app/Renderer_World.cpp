// The world pass: instanced meshes, shadow blobs, glyphs and particle billboards.
#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "app/Renderer.h"
#include "combat/GridElement.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/graphics/Highlight.h"
#include "platform/graphics/Lighting.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/Terrain.h"
#include "platform/motion/ParticleEffect.h"

namespace cellkeep::app {

using namespace platform;

namespace {
constexpr float SHADOW_SPREAD = 1.4f;      // blob diameter over footprint diameter, on the ground
constexpr float SHADOW_FADE_HEIGHT = 4.0f; // world units above the ground where a blob has faded out
constexpr float GROUND_LIFT = 0.01f;       // blobs float this far above the ground they lie on
constexpr float HIGHLIGHT_UNITS = 100.0f;  // a highlight's size in the units its sprites slice in
constexpr float SAME_GROUND_REACH = 0.75f; // world units: parts of a model this near share its ground
// A blob's octagon as three quads (bottom, middle, top band), corners in the blob's square's -1..1.
constexpr float OCTAGON_SIDE = 0.41421357f; // tan(22.5°)
constexpr glm::vec2 BLOB_OCTAGON[3][4] = {
    {{-OCTAGON_SIDE, -1.0f}, {OCTAGON_SIDE, -1.0f}, {1.0f, -OCTAGON_SIDE}, {-1.0f, -OCTAGON_SIDE}},
    {{-1.0f, -OCTAGON_SIDE}, {1.0f, -OCTAGON_SIDE}, {1.0f, OCTAGON_SIDE}, {-1.0f, OCTAGON_SIDE}},
    {{-1.0f, OCTAGON_SIDE}, {1.0f, OCTAGON_SIDE}, {OCTAGON_SIDE, 1.0f}, {-OCTAGON_SIDE, 1.0f}}};
constexpr float UNIT_CUBE_REACH = 0.8661f; // half the unit cube's diagonal, a little over
} // namespace

std::array<glm::vec4, 6> Renderer::FrustumPlanes(const glm::mat4& m) {
    const auto row = [&](int r) { return glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
    return {row(3) + row(0), row(3) - row(0), row(3) + row(1),
            row(3) - row(1), row(3) + row(2), row(3) - row(2)};
}

void Renderer::DrawMeshes(Engine& engine, const glm::mat4& viewProj, const glm::vec3& eye,
                          float pixelsPerUnit) {
    for (auto& list : instances) {
        list.clear();
    }
    for (auto& list : translucentInstances) {
        list.clear();
    }
    const glm::vec4 depthRow(viewProj[0][3], viewProj[1][3], viewProj[2][3], viewProj[3][3]); // clip w
    const std::array<glm::vec4, 6> planes = FrustumPlanes(viewProj);
    size_t total = 0;
    for (MeshRenderer* mesh : engine.GetScene().FindAll<MeshRenderer>()) {
        if (!mesh->Object().IsShownInHierarchy() || mesh->Object().IsRemoved() || mesh->Tint.A <= 0.0f) {
            continue;
        }
        size_t kind = size_t(std::clamp(int(mesh->Mesh), 0, MESH_KIND_COUNT - 1));
        const glm::mat4 model = mesh->WorldMatrix();
        // Every shape lies within the unit cube about its centre: a sphere around that cube wholly
        // outside the view draws no pixel (decoration beyond the screen's edges), and a software
        // renderer would still shade all its corners.
        const float reach =
            UNIT_CUBE_REACH * std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                                        glm::length(glm::vec3(model[2]))});
        const glm::vec4 centre(glm::vec3(model[3]), 1.0f);
        if (std::any_of(planes.begin(), planes.end(), [&](const glm::vec4& plane) {
                return glm::dot(plane, centre) < -reach * glm::length(glm::vec3(plane));
            })) {
            continue;
        }
        const bool translucent = mesh->Tint.A < 1.0f;
        if (!translucent && IsRound(MeshKind(kind))) {
            // The shapes are round about their y axis, one unit across (a sphere also along it; a
            // capsule is half a unit, but its 8-sided mesh shows its facets at enemy sizes).
            const float across = std::max(glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[2])));
            const float size = MeshKind(kind) == MeshKind::Sphere
                                   ? std::max(across, glm::length(glm::vec3(model[1])))
                                   : across;
            const float w = glm::dot(depthRow, model[3]);
            if (w > 0.0f && size * pixelsPerUnit < COARSE_BELOW_PIXELS * w) {
                kind += COARSE;
            }
        }
        auto& list = translucent ? translucentInstances[kind] : instances[kind];
        list.push_back({model,
                        {mesh->Tint.R, mesh->Tint.G, mesh->Tint.B, std::min(mesh->Tint.A, 1.0f)},
                        mesh->Emission,
                        !translucent && mesh->CastShadow && mesh->Mesh != MeshKind::Plane ? 1.0f : 0.0f,
                        0.0f,
                        0.0f});
        ++total;
    }
    MeshInstance ground{};
    const bool hasGround = PrepareTerrain(engine, viewProj, ground);
    stats.Meshes = int(total);
    if (total == 0 && !hasGround) {
        return;
    }
    glUseProgram(meshProgram);
    glUniformMatrix4fv(meshViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(meshLightDir, 1, glm::value_ptr(towardSun));
    glUniform3fv(meshEye, 1, glm::value_ptr(eye));
    // Opaque meshes nearest first within each kind, and the kinds in the order of their nearest
    // instance with planes (the ground) last: hidden pixels then fail the depth test before they are
    // shaded. Translucent ones (a range zone) follow, farthest first, blended and leaving depth as it is.
    instanceStaging.clear();
    instanceRuns.clear();
    AppendInstanceRuns(instances, depthRow, false);
    if (hasGround) {
        // After the shapes that stand on it, before the planes that lie under it.
        auto at = std::find_if(instanceRuns.begin(), instanceRuns.end(), [](const InstanceRun& r) {
            return r.Mesh < size_t(SMOOTH_CYLINDER) && MeshKind(r.Mesh % COARSE) == MeshKind::Plane;
        });
        instanceRuns.insert(at, {TERRAIN_RUN, instanceStaging.size(), 1, false});
        instanceStaging.push_back(ground);
        if (surfaceMesh.IndexCount > 0) {
            // The liquid's surface, opaque, before the ground: where it lies over the bed the bed's
            // pixels then fail the depth test.
            at = std::find_if(instanceRuns.begin(), instanceRuns.end(),
                              [](const InstanceRun& r) { return r.Mesh == TERRAIN_RUN; });
            instanceRuns.insert(at, {SURFACE_RUN, instanceStaging.size(), 1, false});
            instanceStaging.push_back(ground);
        }
    }
    AppendInstanceRuns(translucentInstances, depthRow, true);
    // One upload into fresh storage before any draw: a software driver waits for the draws that still
    // read a buffer before it lets the buffer change.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceStaging.size() * sizeof(MeshInstance)),
                 instanceStaging.data(), GL_STREAM_DRAW);
    // A software driver fills pixels on its own threads once the drawing so far is flushed, while this
    // thread shades the corners and sets up the triangles of the next draws: flushing every
    // FLUSH_TRIANGLES or so starts them early in the frame instead of after the last shape (the
    // largest runs are split into draws of whole instances for that).
    int sinceFlush = 0;
    for (const InstanceRun& run : instanceRuns) {
        if (run.Translucent && !glIsEnabled(GL_BLEND)) {
            glEnable(GL_BLEND);
            glDepthMask(GL_FALSE);
        }
        const GpuMesh& m = run.Mesh == TERRAIN_RUN   ? terrainMesh
                           : run.Mesh == SURFACE_RUN ? surfaceMesh
                                                     : meshes[run.Mesh];
        glBindVertexArray(m.Vao);
        const int triangles = m.IndexCount / 3;
        const size_t perDraw = std::max<size_t>(1, size_t(FLUSH_TRIANGLES / std::max(triangles, 1)));
        const bool ground = run.Mesh == TERRAIN_RUN || run.Mesh == SURFACE_RUN;
        if (ground) {
            MarkPass(&passTimes.Shapes);
        }
        for (size_t first = run.First; first < run.First + run.Count; first += perDraw) {
            const size_t count = std::min(perDraw, run.First + run.Count - first);
            const GLsizei stride = sizeof(MeshInstance);
            const size_t base = first * sizeof(MeshInstance);
            for (GLuint column = 0; column < 4; ++column) {
                glVertexAttribPointer(2 + column, 4, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<void*>(base + column * sizeof(glm::vec4)));
            }
            glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(base + offsetof(MeshInstance, Color)));
            glVertexAttribPointer(7, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(base + offsetof(MeshInstance, Emission)));
            glDrawElementsInstanced(GL_TRIANGLES, m.IndexCount, GL_UNSIGNED_SHORT, nullptr, GLsizei(count));
            ++stats.DrawCalls;
            stats.Triangles += triangles * int(count);
            sinceFlush += triangles * int(count);
            if (sinceFlush >= FLUSH_TRIANGLES) {
                glFlush();
                sinceFlush = 0;
            }
        }
        if (ground) {
            MarkPass(&passTimes.Ground);
        }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

void Renderer::AppendInstanceRuns(std::array<std::vector<MeshInstance>, MESH_LIST_COUNT>& lists,
                                  const glm::vec4& depthRow, bool translucent) {
    std::array<float, MESH_LIST_COUNT> first{};
    for (size_t k = 0; k < lists.size(); ++k) {
        auto& list = lists[k];
        for (MeshInstance& m : list) {
            m.Depth = glm::dot(depthRow, m.Model[3]) * (translucent ? -1.0f : 1.0f);
        }
        std::sort(list.begin(), list.end(),
                  [](const MeshInstance& a, const MeshInstance& b) { return a.Depth < b.Depth; });
        first[k] = !translucent && MeshKind(k % COARSE) == MeshKind::Plane ? 1e30f
                   : list.empty()                                          ? 0.0f
                                                                           : list.front().Depth;
    }
    std::array<size_t, MESH_LIST_COUNT> order{};
    for (size_t k = 0; k < order.size(); ++k) {
        order[k] = k;
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return first[a] < first[b]; });
    for (size_t k : order) {
        const auto& list = lists[k];
        if (list.empty()) {
            continue;
        }
        const size_t mesh = translucent && MeshKind(k) == MeshKind::Cylinder ? size_t(SMOOTH_CYLINDER) : k;
        instanceRuns.push_back({mesh, instanceStaging.size(), list.size(), translucent});
        instanceStaging.insert(instanceStaging.end(), list.begin(), list.end());
    }
}

void Renderer::UseLighting(Engine& engine) {
    static const Lighting defaults;
    const Lighting* found = Lighting::Of(engine.GetScene());
    const Lighting& light = found ? *found : defaults;
    towardSun = light.TowardSun();
    shadowColor = {light.Shadow.R, light.Shadow.G, light.Shadow.B, light.Shadow.A};
    const auto rgb = [](const Color& c, float strength) { return glm::vec3(c.R, c.G, c.B) * strength; };
    const std::array<glm::vec3, 5> values = {
        rgb(light.Sun, light.SunStrength), rgb(light.Sky, light.AmbientStrength),
        rgb(light.Ground, light.AmbientStrength), rgb(light.Rim, light.RimStrength), rgb(light.Fog, 1.0f)};
    glUseProgram(meshProgram);
    for (size_t u = 0; u < values.size(); ++u) {
        glUniform3fv(meshLight[u], 1, glm::value_ptr(values[u]));
    }
    glUniform4f(meshLight[5], std::clamp(light.EdgeDarkening, 0.0f, 1.0f), light.FogStart,
                1.0f / std::max(light.FogEnd - light.FogStart, 1e-3f),
                std::clamp(light.ContactDarkening, 0.0f, 1.0f));
    glUniform1f(meshLight[6], std::clamp(light.Grain, 0.0f, 1.0f));
}

namespace {
// Sends a ground's triangles into mesh (its vertex array made at the first call): position, normal and
// paint per vertex, the instance attributes as for the shapes.
// The indices of data's cells (six indices, two triangles each) whose box around their corners is not
// wholly outside one of the planes (given in data's own frame).
std::vector<uint16_t> VisibleCells(const TerrainMesh& data, const std::array<glm::vec4, 6>& planes) {
    std::vector<uint16_t> kept;
    kept.reserve(data.Indices.size());
    for (size_t first = 0; first + 6 <= data.Indices.size(); first += 6) {
        glm::vec3 lo(1e30f), hi(-1e30f);
        for (size_t k = first; k < first + 6; ++k) {
            const glm::vec3& p = data.Vertices[data.Indices[k]].Position;
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        // Outside a plane when even the box's corner farthest along the plane's normal is.
        const bool outside = std::any_of(planes.begin(), planes.end(), [&](const glm::vec4& plane) {
            const glm::vec3 far(plane.x >= 0.0f ? hi.x : lo.x, plane.y >= 0.0f ? hi.y : lo.y,
                                plane.z >= 0.0f ? hi.z : lo.z);
            return glm::dot(glm::vec3(plane), far) + plane.w < 0.0f;
        });
        if (!outside) {
            kept.insert(kept.end(), data.Indices.begin() + std::ptrdiff_t(first),
                        data.Indices.begin() + std::ptrdiff_t(first + 6));
        }
    }
    return kept;
}

template <class GpuMesh> void Upload(const TerrainMesh& data, GpuMesh& mesh) {
    if (!mesh.Vao) {
        glGenVertexArrays(1, &mesh.Vao);
        glGenBuffers(1, &mesh.Vertices);
        glGenBuffers(1, &mesh.Indices);
        glBindVertexArray(mesh.Vao);
        glBindBuffer(GL_ARRAY_BUFFER, mesh.Vertices);
        const GLsizei stride = sizeof(TerrainVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(TerrainVertex, Normal)));
        glEnableVertexAttribArray(8);
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(TerrainVertex, Color)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.Indices);
        for (GLuint a = 2; a <= 7; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    }
    glBindVertexArray(mesh.Vao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.Vertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.Vertices.size() * sizeof(TerrainVertex)),
                 data.Vertices.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.Indices.size() * sizeof(uint16_t)),
                 data.Indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    mesh.IndexCount = int(data.Indices.size());
}
} // namespace

bool Renderer::PrepareTerrain(Engine& engine, const glm::mat4& viewProj, MeshInstance& instance) {
    const Terrain* terrain = nullptr;
    for (const Terrain* t : engine.GetScene().FindAll<Terrain>()) {
        if (t->Object().IsShownInHierarchy() && !t->Object().IsRemoved()) {
            terrain = t;
            break;
        }
    }
    if (!terrain) {
        return false;
    }
    const glm::mat4 model = terrain->GetTransform().WorldMatrix();
    if (const uint64_t key = terrain->Key(); key != terrainKey || !terrainMesh.Vao) {
        terrainData = terrain->Build(terrain->ChildSpots());
        surfaceData = terrain->BuildSurface();
        Upload(terrainData, terrainMesh);
        Upload(surfaceData, surfaceMesh);
        terrainKey = key;
        terrainCutFor = glm::mat4(0.0f);
    }
    // Most of a ground lies beyond the screen's edges (it reaches into the fog): only the cells the
    // view can show are drawn, cut again when the view or the ground moves.
    if (const glm::mat4 cutFor = viewProj * model; cutFor != terrainCutFor) {
        // The planes in the ground's own frame: those of the view times its model.
        const std::array<glm::vec4, 6> planes = FrustumPlanes(cutFor);
        for (auto [data, mesh] :
             {std::pair{&terrainData, &terrainMesh}, std::pair{&surfaceData, &surfaceMesh}}) {
            const std::vector<uint16_t> kept = VisibleCells(*data, planes);
            glBindVertexArray(mesh->Vao);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(kept.size() * sizeof(uint16_t)), kept.data(),
                         GL_STATIC_DRAW);
            mesh->IndexCount = int(kept.size());
        }
        glBindVertexArray(0);
        terrainCutFor = cutFor;
    }
    instance = {model, {1.0f, 1.0f, 1.0f, 1.0f}, 0.0f, 0.0f, 0.0f, 0.0f};
    return true;
}

bool Renderer::IsRound(MeshKind kind) {
    return kind == MeshKind::Cylinder || kind == MeshKind::Sphere || kind == MeshKind::Capsule ||
           kind == MeshKind::Cone || kind == MeshKind::Torus;
}

// A flat picture on the top of the mesh of each lit highlight (for the game: the cell under a
// dragged tower and the cells whose tower it can merge with).
void Renderer::AddHighlights(Engine& engine) {
    // The default parts take their places in the atlas at the first frame, lit or not, so that the
    // atlas's layout does not depend on when play first lights a highlight.
    sprites.Get(Highlight::DEFAULT_FRAME);
    sprites.Get(Highlight::DEFAULT_FILL);
    for (Highlight* highlight : engine.GetScene().FindAll<Highlight>()) {
        if (!highlight->Lit || !highlight->Object().IsShownInHierarchy() || highlight->Object().IsRemoved()) {
            continue;
        }
        const MeshRenderer* tile = highlight->Object().GetComponentInChildren<MeshRenderer>();
        if (!tile) {
            continue;
        }
        const glm::mat4 m = tile->WorldMatrix();
        const float width = glm::length(glm::vec3(m[0])), depth = glm::length(glm::vec3(m[2]));
        // The tile's top, as a plane whose local x, y run along the world's x and z, in units of
        // 1/HIGHLIGHT_UNITS of the tile.
        glm::mat4 world(1.0f);
        world[0] = glm::vec4(width / HIGHLIGHT_UNITS, 0.0f, 0.0f, 0.0f);
        world[1] = glm::vec4(0.0f, 0.0f, depth / HIGHLIGHT_UNITS, 0.0f);
        world[3] = glm::vec4(tile->WorldTop() + glm::vec3(0.0f, GROUND_LIFT, 0.0f), 1.0f);
        const float half = 0.5f * HIGHLIGHT_UNITS;
        const UiRect rect{{-half, -half}, {half, half}};
        const Color fillColor = highlight->FillColor(), frameColor = highlight->FrameColor();
        if (const AtlasSprite* fill =
                highlight->Fill.Empty() ? nullptr : sprites.Get(highlight->Fill.Value)) {
            AddSprite(*fill, rect, world, {fillColor.R, fillColor.G, fillColor.B, fillColor.A});
        }
        if (const AtlasSprite* frame =
                highlight->Frame.Empty() ? nullptr : sprites.Get(highlight->Frame.Value)) {
            AddSprite(*frame, rect, world, {frameColor.R, frameColor.G, frameColor.B, frameColor.A});
        }
    }
}

void Renderer::Billboard(const AtlasSprite& sprite, glm::vec3 centre, glm::vec2 size, const glm::vec3& right,
                         const glm::vec3& up, glm::vec4 color, float mode) {
    const glm::vec3 r = 0.5f * size.x * right, u = 0.5f * size.y * up;
    const glm::vec2 a = sprite.UvMin, b = sprite.UvMax;
    // The atlas's rows run downward: the top of the picture has the smaller v.
    quads.push_back({centre - r - u, {a.x, b.y}, color, mode});
    quads.push_back({centre + r - u, {b.x, b.y}, color, mode});
    quads.push_back({centre + r + u, {b.x, a.y}, color, mode});
    quads.push_back({centre - r + u, {a.x, a.y}, color, mode});
}

namespace {
SceneObject* RootOf(SceneObject& object) {
    SceneObject* root = &object;
    while (SceneObject* parent = root->GetTransform().Parent()) {
        root = parent;
    }
    return root;
}
} // namespace

void Renderer::AddShadowsAndGlyphs(Engine& engine, const glm::vec3& right, const glm::vec3& up) {
    const auto all = engine.GetScene().FindAll<MeshRenderer>();
    // The grounds: every shown plane and every shown mesh that casts no shadow (a board, its cells, a
    // road), each as its footprint in its own frame and the height of its top.
    grounds.clear();
    for (MeshRenderer* mesh : all) {
        if ((mesh->Mesh == MeshKind::Plane || !mesh->CastShadow) && mesh->Tint.A >= 1.0f &&
            mesh->Object().IsShownInHierarchy() && !mesh->Object().IsRemoved()) {
            grounds.push_back({glm::inverse(mesh->WorldMatrix()), mesh->WorldTop().y,
                               ProceduralMesh::FootprintRadius(mesh->Mesh)});
        }
    }
    blobs.clear();
    // The parts of one model (a tower's, an enemy's) come one after another and stand on one ground:
    // it is looked up once, for the first (lowest) part, while the next parts stand near it.
    const SceneObject* lastRoot = nullptr;
    glm::vec2 lastCentre(0.0f);
    float lastGroundY = 0.0f;
    for (MeshRenderer* mesh : all) {
        if (!mesh->Object().IsShownInHierarchy() || mesh->Object().IsRemoved()) {
            continue;
        }
        const glm::mat4 m = mesh->WorldMatrix();
        if (mesh->CastShadow && mesh->Mesh != MeshKind::Plane) {
            const glm::vec3 centre(m[3]);
            const float bottom = centre.y - ProceduralMesh::Top(mesh->Mesh) * glm::length(glm::vec3(m[1]));
            const SceneObject* root = RootOf(mesh->Object());
            // The highest ground under the centre that the shape stands on or above; y = 0 without grounds.
            float groundY = grounds.empty() ? 0.0f : -1e30f;
            if (root == lastRoot &&
                glm::distance(lastCentre, glm::vec2(centre.x, centre.z)) < SAME_GROUND_REACH &&
                lastGroundY <= bottom + 0.05f) {
                groundY = lastGroundY;
            } else {
                for (const GroundPatch& g : grounds) {
                    const glm::vec3 local(g.Inverse * glm::vec4(centre.x, g.Height, centre.z, 1.0f));
                    if (g.Height > groundY && g.Height <= bottom + 0.05f &&
                        std::abs(local.x) <= g.Footprint && std::abs(local.z) <= g.Footprint) {
                        groundY = g.Height;
                    }
                }
                lastRoot = root;
                lastCentre = {centre.x, centre.z};
                lastGroundY = groundY;
            }
            const float height = std::max(0.0f, bottom - groundY);
            if (groundY > -1e29f && height < SHADOW_FADE_HEIGHT) {
                const float radius = ProceduralMesh::FootprintRadius(mesh->Mesh) *
                                     std::max(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[2])));
                blobs.push_back({root, {centre.x, centre.z}, groundY, radius, height});
            }
        }
        if (!mesh->Glyph.Empty() && mesh->GlyphSize > 0.0f) {
            if (const AtlasSprite* glyph = sprites.Get(mesh->Glyph.Value)) {
                const float h = mesh->GlyphSize;
                const float w = h * float(glyph->Pixels.x) / float(std::max(glyph->Pixels.y, 1));
                const glm::vec3 centre = mesh->WorldGlyphCentre(up);
                const Color& b = mesh->GlyphBacking;
                if (b.A > 0.0f) {
                    if (const AtlasSprite* disc = sprites.Get("circle")) {
                        constexpr float BACKING_SIZE = 1.5f; // the backing's diameter over the glyph's size
                        const float d = BACKING_SIZE * std::max(w, h);
                        Billboard(*disc, centre, {d, d}, right, up, {b.R, b.G, b.B, b.A}, QUAD_SPRITE);
                    }
                }
                const Color& c = mesh->GlyphColor;
                Billboard(*glyph, centre, {w, h}, right, up, {c.R, c.G, c.B, c.A}, QUAD_SPRITE);
            }
        }
    }
    // One blob per object: the meshes of one hierarchy whose blobs overlap (a tower's base, body and
    // head) share the largest one, so a tower darkens the ground once.
    std::sort(blobs.begin(), blobs.end(), [](const ShadowBlob& a, const ShadowBlob& b) {
        return a.Root != b.Root ? a.Root < b.Root : a.Radius > b.Radius;
    });
    for (size_t i = 0; i < blobs.size(); ++i) {
        ShadowBlob& blob = blobs[i];
        if (blob.Radius <= 0.0f) {
            continue;
        }
        for (size_t j = i + 1; j < blobs.size() && blobs[j].Root == blob.Root; ++j) {
            ShadowBlob& other = blobs[j];
            if (other.Radius > 0.0f && glm::distance(other.Centre, blob.Centre) <= blob.Radius) {
                blob.Height = std::min(blob.Height, other.Height);
                other.Radius = 0.0f;
            }
        }
        const float fade = 1.0f - blob.Height / SHADOW_FADE_HEIGHT;
        const float size = 2.0f * blob.Radius * (SHADOW_SPREAD + 0.15f * blob.Height);
        // Pushed a little away from the sun, more for shapes above the ground.
        const glm::vec2 shift =
            -glm::vec2(towardSun.x, towardSun.z) * (0.2f * blob.Radius + 0.3f * blob.Height);
        const glm::vec3 at(blob.Centre.x + shift.x, blob.GroundY + GROUND_LIFT, blob.Centre.y + shift.y);
        // The blob's falloff is computed from uvs over 0..1 across its square, not from an atlas
        // picture, and is nothing outside the square's inscribed circle: the octagon around that
        // circle (three quads) is drawn, a sixth fewer pixels than the square and the same ones lit.
        const glm::vec4 color(shadowColor.r, shadowColor.g, shadowColor.b, shadowColor.a * fade);
        const auto corner = [&](glm::vec2 d) {
            quads.push_back({at + glm::vec3(0.5f * size * d.x, 0.0f, 0.5f * size * d.y), 0.5f * d + 0.5f,
                             color, QUAD_BLOB});
        };
        for (const auto& band : BLOB_OCTAGON) {
            for (const glm::vec2& d : band) {
                corner(d);
            }
        }
    }
}

void Renderer::AddParticles(Engine& engine, const glm::vec3& right, const glm::vec3& up) {
    for (ParticleEffect* effect : engine.GetScene().FindAll<ParticleEffect>()) {
        if (!effect->Object().IsShownInHierarchy()) {
            continue;
        }
        const auto particles = effect->Simulation().Particles();
        if (particles.empty()) {
            continue;
        }
        const AtlasSprite* sprite =
            effect->Sprite.Empty() ? &sprites.White() : sprites.Get(effect->Sprite.Value);
        if (!sprite) {
            sprite = &sprites.White();
        }
        const float mode = sprite == &sprites.White() ? QUAD_SOLID : QUAD_SPRITE;
        const Color& tint = effect->Tint;
        const glm::vec4 t(tint.R, tint.G, tint.B, tint.A);
        for (const Particle& p : particles) {
            if (p.Size > 0.0f && p.Color.a > 0.0f) {
                Billboard(*sprite, p.Position, {p.Size, p.Size}, right, up, p.Color * t, mode);
            }
        }
    }
}

} // namespace cellkeep::app
