/*
 * Turns a handful of settings into a ground mesh and a flat liquid mesh, both centred on the
 * origin. Height is the shared source: it gives the ground level at a point, flat inside the
 * clearing, and both builders, the normals and the placing of children all read it. OnStart sets
 * children on that ground or hides the flooded ones. ChildSpots then turns those still shown into
 * shadow discs in the form Build takes, so it should run after OnStart. Key condenses the settings
 * and those discs into one number that changes when the meshes would.
 */
#include "platform/graphics/Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/geometric.hpp>

#include "platform/core/SceneObject.h"
#include "platform/graphics/MeshRenderer.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(Terrain, Component) {
    type.Field("Size", &Terrain::Size);
    type.Field("Step", &Terrain::Step);
    type.Field("Clearing", &Terrain::Clearing);
    type.Field("ClearingColor", &Terrain::ClearingColor);
    type.Field("ClearingBlend", &Terrain::ClearingBlend);
    // Registered as "Color" and "ColorAlt", while the members are Tint and TintAlt.
    type.Field("Color", &Terrain::Tint);
    type.Field("ColorAlt", &Terrain::TintAlt);
    type.Field("PatchSize", &Terrain::PatchSize);
    type.Field("Hills", &Terrain::Hills);
    type.Field("HillSize", &Terrain::HillSize);
    type.Field("Slope", &Terrain::Slope);
    type.Field("SlopeDirection", &Terrain::SlopeDirection);
    type.Field("LiquidLevel", &Terrain::LiquidLevel);
    type.Field("LiquidColor", &Terrain::LiquidColor);
    type.Field("LiquidColorAlt", &Terrain::LiquidColorAlt);
    type.Field("LiquidGlow", &Terrain::LiquidGlow);
    type.Field("Surface", &Terrain::Surface);
    type.Field("SurfaceGlow", &Terrain::SurfaceGlow);
    type.Field("ShoreColor", &Terrain::ShoreColor);
    type.Field("ShoreHeight", &Terrain::ShoreHeight);
    type.Field("ContactShadow", &Terrain::ContactShadow);
    type.Field("Seed", &Terrain::Seed);
}

namespace {

constexpr int MAX_CELLS = 255; // a side: (MAX_CELLS + 1)^2 vertices fit 16-bit indices

// A repeatable pseudo-random value in [0, 1] for a grid point. The arithmetic is unsigned, so it
// wraps without harm and negative coordinates work too. Only the low 24 bits are kept because a
// float holds those exactly.
float Hash(int x, int y, int seed) {
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ uint32_t(seed) * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return float(h & 0xffffffu) / float(0xffffff);
}

// Smooth value noise in [0, 1], two octaves.
float Noise(glm::vec2 p, int seed) {
    float sum = 0.0f, weight = 0.0f, amplitude = 1.0f;
    for (int octave = 0; octave < 2; ++octave) {
        // floor, not a plain cast, so that points left of or below the origin fall in the right
        // cell: -0.5 belongs to cell -1, not 0.
        const glm::vec2 cell(std::floor(p.x), std::floor(p.y));
        glm::vec2 f = p - cell;
        // Eases the fraction so that its slope is zero at both ends; without it the cell borders
        // would show as creases in the ground.
        f = f * f * (3.0f - 2.0f * f);
        const int x = int(cell.x), y = int(cell.y);
        const float a = Hash(x, y, seed + octave), b = Hash(x + 1, y, seed + octave);
        const float c = Hash(x, y + 1, seed + octave), d = Hash(x + 1, y + 1, seed + octave);
        sum += amplitude * ((a + (b - a) * f.x) + ((c + (d - c) * f.x) - (a + (b - a) * f.x)) * f.y);
        weight += amplitude;
        amplitude *= 0.45f;
        // The next octave is about twice as fine, and shifted so that its grid does not line up
        // with the first one at the origin.
        p = p * 2.03f + glm::vec2(17.1f, 5.3f);
    }
    // Dividing by the summed weights (1 + 0.45) brings the result back into [0, 1].
    return sum / weight;
}

glm::vec3 Rgb(const Color& c) {
    return {c.R, c.G, c.B};
}

} // namespace

// Distance from a point to the clearing's rectangle, 0 inside it. Clearing holds the low corner in
// x and y and the high corner in z and w. For (-4, -3, 4, 3) the point (7, 7) is 3 and 4 units
// outside, so 5 away.
float Terrain::ClearingDistance(glm::vec2 at) const {
    const glm::vec2 lo(Clearing.x, Clearing.y), hi(Clearing.z, Clearing.w);
    const glm::vec2 outside = glm::max(glm::max(lo - at, at - hi), glm::vec2(0.0f));
    return glm::length(outside);
}

// Ground level relative to the clearing, which lies at exactly 0. It is defined for every point,
// also beyond Size, and the normals at the mesh's rim rely on that.
float Terrain::Height(glm::vec2 at) const {
    const float d = ClearingDistance(at);
    float slope = Slope * d;
    if (SlopeDirection != glm::vec2(0.0f)) {
        const glm::vec2 centre(0.5f * (Clearing.x + Clearing.z), 0.5f * (Clearing.y + Clearing.w));
        const glm::vec2 away = at - centre;
        const float along =
            glm::length(away) > 1e-4f ? glm::dot(glm::normalize(away), glm::normalize(SlopeDirection)) : 0.0f;
        // Scales the slope by direction: 1 towards SlopeDirection, 0.5 sideways, 0 on the opposite
        // side.
        slope *= 0.5f + 0.5f * along;
    }
    // The offset lets hills dip as well as rise: with Hills at 2 they run from -0.7 to 1.3.
    // HillSize is kept off zero for the division.
    const float rolling = Hills * (Noise(at / std::max(HillSize, 0.1f), Seed) - 0.35f);
    // Rolling grows in over the first few units past the clearing, so the board's edge stays level.
    const float grow = std::clamp(d / std::max(ClearingBlend * 2.0f, 0.1f), 0.0f, 1.0f);
    // The factor eases in the slope as well as the hills. With ClearingBlend 3 it reaches 1 at 6
    // units, so a Slope of 0.1 without hills gives 0.15 at distance 3, not 0.3.
    return (slope + rolling) * grow;
}

// A child's own y counts as its height above the ground, so the ground level is added to it.
// Running this twice would lift the children twice.
void Terrain::OnStart() {
    for (SceneObject* child : Object().GetTransform().Children()) {
        Transform& t = child->GetTransform();
        glm::vec3 p = t.GetLocalPosition();
        const float h = Height({p.x, p.z});
        // The same strict test as in Build: ground exactly at LiquidLevel counts as dry.
        if (h < LiquidLevel) {
            child->SetShown(false);
            continue;
        }
        p.y += h;
        t.SetLocalPosition(p);
    }
}

// One disc per visible child, packed as x, z and radius. Children hidden by OnStart are left out
// and so cast no shadow.
std::vector<glm::vec3> Terrain::ChildSpots() const {
    std::vector<glm::vec3> spots;
    for (SceneObject* child : Object().GetTransform().Children()) {
        if (!child->IsShown()) {
            continue;
        }
        const glm::vec3 p = child->GetTransform().GetLocalPosition();
        const glm::vec3 s = child->GetTransform().GetLocalScale();
        float radius = 0.5f;
        if (const MeshRenderer* mesh = child->GetComponentInChildren<MeshRenderer>()) {
            // Half the larger horizontal extent, taking the mesh as one unit wide before scaling:
            // a mesh scale of 2 on a child scaled by 1.5 gives radius 1.5. abs keeps mirrored
            // scales positive.
            radius = 0.5f * std::max(std::abs(mesh->Scale.x * s.x), std::abs(mesh->Scale.z * s.z));
        }
        spots.emplace_back(p.x, p.z, radius);
    }
    return spots;
}

glm::vec4 Terrain::Bed(glm::vec2 at, float ground) const {
    const float patch = Noise(at / std::max(PatchSize, 0.1f), Seed + 101);
    const float depth = std::clamp((LiquidLevel - ground) / 1.5f, 0.0f, 1.0f);
    const glm::vec3 colour = glm::mix(Rgb(LiquidColorAlt), Rgb(LiquidColor),
                                      glm::smoothstep(0.3f, 0.7f, patch) * 0.6f + depth * 0.4f);
    return {colour, LiquidGlow * (0.75f + 0.25f * patch)};
}

// Rounds up, so cells are no larger than Step unless the cap applies: Size 10 with Step 3 gives 4
// cells of 2.5. Both builders use this count, which keeps their grids aligned.
int Terrain::Cells() const {
    return std::clamp(int(std::ceil(Size / std::max(Step, 1e-3f))), 1, MAX_CELLS);
}

TerrainMesh Terrain::BuildSurface() const {
    const int cells = Cells();
    const float step = Size / float(cells), half = 0.5f * Size;
    TerrainMesh mesh;
    const auto at = [&](int i, int j) { return glm::vec2(-half + step * float(i), -half + step * float(j)); };
    // The heights of the grid's points, each worked out once (a cell reads its four corners).
    const size_t side = size_t(cells) + 1;
    std::vector<float> heights(side * side);
    for (int j = 0; j <= cells; ++j) {
        for (int i = 0; i <= cells; ++i) {
            heights[size_t(j) * side + size_t(i)] = Height(at(i, j));
        }
    }
    const auto height = [&](int i, int j) { return heights[size_t(j) * side + size_t(i)]; };
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            // A cell is skipped only when no corner lies below the liquid. Shore cells get a whole
            // quad, and the rising ground covers its dry part.
            if (std::min({height(i, j), height(i + 1, j), height(i, j + 1), height(i + 1, j + 1)}) >=
                LiquidLevel) {
                continue;
            }
            // Cells do not share vertices here, so 16-bit indices reach 16384 quads; at that point
            // the mesh built so far is returned.
            if (mesh.Vertices.size() + 4 > 65536) {
                return mesh;
            }
            const auto first = uint16_t(mesh.Vertices.size());
            for (const glm::ivec2 corner :
                 {glm::ivec2(0, 0), glm::ivec2(0, 1), glm::ivec2(1, 1), glm::ivec2(1, 0)}) {
                const glm::vec2 p = at(i + corner.x, j + corner.y);
                // Ripples: the surface a little lighter and darker in patches.
                const float ripple = Noise(p / 1.7f, Seed + 211) - 0.5f;
                // Opaque, showing the bed below as a surface of its opacity would (the bed's colour
                // where the ground is dry: the shore's edge).
                const float ground = height(i + corner.x, j + corner.y);
                const glm::vec4 bed =
                    ground < LiquidLevel ? Bed(p, ground) : glm::vec4(Rgb(LiquidColorAlt), LiquidGlow);
                const float opacity = std::clamp(Surface.A, 0.0f, 1.0f);
                const glm::vec3 colour =
                    glm::mix(glm::vec3(bed), Rgb(Surface) * (1.0f + 0.22f * ripple), opacity);
                const float glow = glm::mix(bed.a, SurfaceGlow, opacity);
                mesh.Vertices.push_back({{p.x, LiquidLevel, p.y}, {0.0f, 1.0f, 0.0f}, {colour, glow}});
            }
            mesh.Indices.insert(mesh.Indices.end(), {first, uint16_t(first + 1), uint16_t(first + 2), first,
                                                     uint16_t(first + 2), uint16_t(first + 3)});
        }
    }
    return mesh;
}

TerrainMesh Terrain::Build(const std::vector<glm::vec3>& shadowSpots) const {
    const int cells = Cells();
    const float step = Size / float(cells), half = 0.5f * Size;
    TerrainMesh mesh;
    mesh.Vertices.resize(size_t(cells + 1) * size_t(cells + 1));
    const auto surface = [&](glm::vec2 at) { return Height(at); };
    for (int j = 0; j <= cells; ++j) {
        for (int i = 0; i <= cells; ++i) {
            const glm::vec2 at(-half + step * float(i), -half + step * float(j));
            const float ground = Height(at), y = ground;
            const float e = 0.5f * step;
            // Normal from the height difference half a step to either side. Ground rising 1 per
            // unit along x gives (-1, 1, 0) before normalizing when step is 1, leaning away from
            // the climb.
            const glm::vec3 normal = glm::normalize(
                glm::vec3(surface(at - glm::vec2(e, 0.0f)) - surface(at + glm::vec2(e, 0.0f)), 2.0f * e,
                          surface(at - glm::vec2(0.0f, e)) - surface(at + glm::vec2(0.0f, e))));
            const float patch = Noise(at / std::max(PatchSize, 0.1f), Seed + 101);
            const float speck = Hash(i, j, Seed + 7) - 0.5f;
            glm::vec3 colour;
            float glow = 0.0f;
            // Flooded ground takes the bed colour alone, without shore, clearing or shadows. The
            // clearing, at height 0, stays dry as long as LiquidLevel is not above 0.
            if (ground < LiquidLevel) {
                const glm::vec4 bed = Bed(at, ground);
                colour = glm::vec3(bed);
                glow = bed.a;
            } else {
                colour = glm::mix(Rgb(Tint), Rgb(TintAlt), glm::smoothstep(0.35f, 0.65f, patch));
                colour *= 1.0f + 0.10f * speck;
                // The guard also protects the division by ShoreHeight.
                if (ShoreHeight > 0.0f) {
                    colour = glm::mix(Rgb(ShoreColor), colour,
                                      glm::smoothstep(0.0f, 1.0f, (ground - LiquidLevel) / ShoreHeight));
                }
                const float d = ClearingDistance(at);
                // Blended after the shore, so the clearing's colour wins near its edge. It holds
                // for 0.25 units past the edge; with ClearingBlend 2 the blend is half way at 1.25
                // and done at 2.25.
                colour = glm::mix(Rgb(ClearingColor) * (1.0f + 0.06f * speck), colour,
                                  glm::smoothstep(0.0f, std::max(ClearingBlend, 0.01f), d - 0.25f));
                // The board's own shadow along its edge.
                colour *= 1.0f - ContactShadow * 0.8f * (1.0f - glm::smoothstep(0.0f, 1.2f, d)) *
                                     (d > 0.0f ? 1.0f : 0.0f);
                for (const glm::vec3& s : shadowSpots) {
                    // A spot darkens within its reach only (beyond it the factor is exactly 1): the
                    // far ones are passed over on their squared distance, with room for rounding.
                    const glm::vec2 off = at - glm::vec2(s.x, s.y);
                    // The shadow reaches past the object: radius 0.5 gives 0.8, at full strength
                    // up to 0.24 and gone at 0.8. Overlapping spots multiply, so they darken
                    // further.
                    const float reach = std::max(s.z * 1.6f, 0.2f);
                    if (glm::dot(off, off) > 1.001f * reach * reach) {
                        continue;
                    }
                    const float r = glm::distance(at, glm::vec2(s.x, s.y)) / reach;
                    colour *= 1.0f - ContactShadow * (1.0f - glm::smoothstep(0.3f, 1.0f, r));
                }
            }
            mesh.Vertices[size_t(j) * size_t(cells + 1) + size_t(i)] = {
                {at.x, y, at.y}, normal, {colour, glow}};
        }
    }
    mesh.Indices.reserve(size_t(cells) * size_t(cells) * 6);
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            // The largest index is 255 * 256 + 255 = 65535, which just fits; raising MAX_CELLS
            // would make it wrap.
            const auto v = [&](int x, int z) { return uint16_t(z * (cells + 1) + x); };
            // Counter-clockwise seen from above in right-handed terms: cross(b - a, c - a) points up.
            mesh.Indices.insert(mesh.Indices.end(), {v(i, j), v(i, j + 1), v(i + 1, j + 1), v(i, j),
                                                     v(i + 1, j + 1), v(i + 1, j)});
        }
    }
    return mesh;
}

// Hashes the bits of every setting the two builders read; a new setting that affects a mesh must
// be mixed in here too.
uint64_t Terrain::Key() const {
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&](float f) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    };
    for (float f : {Size, Step, Clearing.x, Clearing.y, Clearing.z, Clearing.w, ClearingBlend, PatchSize,
                    Hills, HillSize, Slope, SlopeDirection.x, SlopeDirection.y, LiquidLevel, LiquidGlow,
                    ShoreHeight, ContactShadow, float(Seed)}) {
        mix(f);
    }
    mix(SurfaceGlow);
    mix(Surface.A);
    // Only Surface has its alpha mixed in, since the builders ignore the alpha of the other
    // colours.
    for (const Color* c :
         {&ClearingColor, &Tint, &TintAlt, &LiquidColor, &LiquidColorAlt, &ShoreColor, &Surface}) {
        mix(c->R);
        mix(c->G);
        mix(c->B);
    }
    // The shadows are baked into the ground's colours, so moving, hiding or resizing a child has
    // to change the key as well.
    for (const glm::vec3& spot : ChildSpots()) {
        mix(spot.x);
        mix(spot.y);
        mix(spot.z);
    }
    return h;
}

} // namespace cellkeep::platform
