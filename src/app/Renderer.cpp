// Drawing with OpenGL ES 3. Sections: shaders (and the helpers that build them and the atlases' mip
// levels), set-up (context objects, atlases, quad batches), a frame (the world target, the draw),
// overlay (sprites drawn over the frame, pixels read back).
#include "app/Renderer.h"

#include <GLES3/gl3.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/Engine.h"
#include "platform/graphics/Lighting.h"
#include "platform/graphics/SpriteSystem.h"
#include "platform/widgets/Canvas.h"
#include "platform/widgets/Text.h"
#include "platform/world/Camera.h"

namespace cellkeep::app {

using namespace platform;

// --- Shaders ---

namespace {

// Lighting per vertex: the meshes are low-poly and flat-faced, so the fragment stage only passes the
// colour on (a software rasteriser spends most of a frame in fragment shading). The scene's Lighting
// gives the key light, the sky/ground ambient, the rim, the edge darkening and the fog; a vertex may
// carry paint (aPaint: rgb times the instance's colour, alpha a glow), as the ground does.
constexpr const char* MESH_VERTEX = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec2 iMaterial; // emission; 1 where the shape darkens toward the ground it stands on
layout(location = 8) in vec4 aPaint;
uniform mat4 uViewProj;
uniform vec3 uLightDir; // toward the light, unit length
uniform vec3 uEye;
uniform vec3 uSun, uSky, uGround, uRim, uFog; // colours times their strengths
uniform vec4 uShade; // edge darkening, fog start, 1 / fog length, contact darkening
uniform float uGrain; // how much shapes on the ground vary in shade
out vec4 vColor; // premultiplied alpha
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    mat3 linear = mat3(model);
    // For a model of translation, rotation and scale, the normal matrix is R S^-1 = M S^-2.
    vec3 scale2 = vec3(dot(linear[0], linear[0]), dot(linear[1], linear[1]), dot(linear[2], linear[2]));
    vec3 n = normalize(linear * (aNormal / max(scale2, vec3(1e-8))));
    vec3 base = iColor.rgb * aPaint.rgb;
    // Shapes that lie on the ground (cells, road, decoration) each vary a little in shade, by where
    // they stand, so a board of one template reads as laid tiles rather than one sheet.
    float grain = fract(sin(dot(floor(iModel3.xz * 2.0 + 0.5), vec2(12.9898, 78.233))) * 43758.5453);
    base *= 1.0 + (1.0 - iMaterial.y) * (grain - 0.5) * uGrain;
    float diffuse = max(dot(n, uLightDir), 0.0);
    vec3 ambient = mix(uGround, uSky, 0.5 + 0.5 * n.y);
    vec3 toEye = uEye - world.xyz;
    vec3 view = normalize(toEye);
    float facing = max(dot(n, view), 0.0);
    // Powers by products: a software renderer's pow is a logarithm and an exponential per vertex.
    float h = max(dot(n, normalize(uLightDir + view)), 0.0);
    float h8 = h * h;
    h8 *= h8;
    h8 *= h8;
    float specular = h8 * h8 * h8 * 0.18; // h^24
    float away = 1.0 - facing;
    float rim = away * away * away;
    // Contact occlusion: a standing shape darkens toward the ground over its lowest 0.4 units.
    float occlusion = 1.0 - uShade.w * iMaterial.y * (1.0 - smoothstep(0.0, 0.4, world.y));
    vec3 lit = base * (ambient * occlusion + uSun * (diffuse * mix(1.0, occlusion, 0.5))) + uSun * specular
               + uRim * rim;
    lit *= 1.0 - uShade.x * (1.0 - smoothstep(0.0, 0.6, facing));
    lit = mix(lit, base, clamp(max(iMaterial.x, aPaint.a), 0.0, 1.0));
    lit = mix(lit, uFog, clamp((length(toEye) - uShade.y) * uShade.z, 0.0, 1.0));
    vColor = vec4(lit * iColor.a, iColor.a);
    gl_Position = uViewProj * world;
}
)";

// The interpolated colour alone, no texture fetch: lit meshes, and plain rectangles among the quads
// (health bars, plain particles, panels).
constexpr const char* COLOR_FRAGMENT = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 oColor;
void main() {
    oColor = vColor;
}
)";

constexpr const char* QUAD_VERTEX = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aOutline;
layout(location = 4) in float aOutlineEdge;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out vec4 vOutline;
out float vOutlineEdge;
void main() {
    vUv = aUv;
    // Premultiplied here, once per corner rather than per pixel.
    vColor = vec4(aColor.rgb * aColor.a, aColor.a);
    vOutline = vec4(aOutline.rgb * aOutline.a, aOutline.a);
    vOutlineEdge = aOutlineEdge;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// One small program per kind of quad, so a pixel runs only what its quad needs: a software rasteriser
// pays for every instruction and branch of a shader on every pixel. Output is premultiplied alpha,
// blended with ONE, ONE_MINUS_SRC_ALPHA; nothing discards, since a transparent pixel blends to no
// change and no quad writes depth.
// A sprite from the atlas.
constexpr const char* SPRITE_FRAGMENT = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uSprites;
out vec4 oColor;
void main() {
    oColor = texture(uSprites, vUv) * vColor;
}
)";

// A glyph from the distance-field atlas, its edge antialiased over about a pixel.
constexpr const char* GLYPH_FRAGMENT = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uGlyphs;
out vec4 oColor;
void main() {
    float distance = texture(uGlyphs, vUv).r;
    float width = max(fwidth(distance) * 0.7, 0.004);
    oColor = vColor * smoothstep(0.5 - width, 0.5 + width, distance);
}
)";

// A glyph over its outline, both from one distance-field fetch: the outline is the glyph grown to the
// field's value vOutlineEdge, drawn under the glyph as an outline quad of its own would be.
constexpr const char* OUTLINED_GLYPH_FRAGMENT = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in vec4 vOutline;
in float vOutlineEdge;
uniform sampler2D uGlyphs;
out vec4 oColor;
void main() {
    float distance = texture(uGlyphs, vUv).r;
    float width = max(fwidth(distance) * 0.7, 0.004);
    vec4 glyph = vColor * smoothstep(0.5 - width, 0.5 + width, distance);
    float ring = smoothstep(vOutlineEdge - width, vOutlineEdge + width, distance);
    oColor = glyph + vOutline * (ring * (1.0 - glyph.a));
}
)";

// A round soft blob from the uvs (0..1 over the quad): no texture; zero from the rim outward.
constexpr const char* BLOB_FRAGMENT = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
out vec4 oColor;
void main() {
    vec2 d = vUv * 2.0 - 1.0;
    oColor = vColor * (1.0 - smoothstep(0.16, 1.0, dot(d, d)));
}
)";

// The world target stretched over the screen: one triangle larger than the screen, its corners made
// from the vertex number, so the pass needs no vertex buffer.
constexpr const char* UPSCALE_VERTEX = R"(#version 300 es
out vec2 vUv;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* UPSCALE_FRAGMENT = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uWorld;
out vec4 oColor;
void main() {
    oColor = texture(uWorld, vUv);
}
)";

// The world target drawn at a whole multiple of its size: each of its pixels becomes a square of
// screen pixels, read unfiltered (its texture samples the nearest texel): sharp edges, and cheaper
// than filtering. uScale: the screen's size over the multiple times the target's (the target may
// reach past the screen's edge), so the uvs at a pixel's centre are its coordinates over that size
// and the fragment stage is a plain copy.
constexpr const char* PIXEL_UPSCALE_VERTEX = R"(#version 300 es
uniform vec2 uScale;
out vec2 vUv;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = corner * uScale;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The plain copy at full precision: the uvs pick one texel among thousands.
constexpr const char* PIXEL_UPSCALE_FRAGMENT = R"(#version 300 es
precision highp float;
in vec2 vUv;
uniform sampler2D uWorld;
out vec4 oColor;
void main() {
    oColor = texture(uWorld, vUv);
}
)";

// The world target onto the screen with its edges smoothed (for a renderer that cannot multisample
// cheaply): four filtered taps at the pixel's corners, each the mean of a 2×2 block, give the luma's
// slope; where it changes, pixels along the edge (across the slope) are averaged in, and the wider
// average only where it stays within the neighbourhood's range, so thin lines and flat areas keep
// their pixels. uTexel: one over the target's size.
constexpr const char* EDGE_FILTER_FRAGMENT = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uWorld;
uniform vec2 uTexel;
out vec4 oColor;
float Luma(vec3 c) {
    return dot(c, vec3(0.299, 0.587, 0.114));
}
void main() {
    vec3 centre = texture(uWorld, vUv).rgb;
    float nw = Luma(texture(uWorld, vUv + vec2(-0.5, 0.5) * uTexel).rgb);
    float ne = Luma(texture(uWorld, vUv + vec2(0.5, 0.5) * uTexel).rgb);
    float sw = Luma(texture(uWorld, vUv + vec2(-0.5, -0.5) * uTexel).rgb);
    float se = Luma(texture(uWorld, vUv + vec2(0.5, -0.5) * uTexel).rgb);
    float m = Luma(centre);
    float lo = min(m, min(min(nw, ne), min(sw, se)));
    float hi = max(m, max(max(nw, ne), max(sw, se)));
    // Along the edge: across the slope (right minus left, top minus bottom), turned a quarter.
    vec2 dir = vec2((sw + se) - (nw + ne), (ne + se) - (nw + sw));
    float reduce = max((nw + ne + sw + se) * (0.25 / 8.0), 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-4.0), vec2(4.0)) * uTexel;
    vec3 near = 0.5 * (texture(uWorld, vUv - dir * (1.0 / 6.0)).rgb + texture(uWorld, vUv + dir * (1.0 / 6.0)).rgb);
    vec3 wide = 0.5 * near + 0.25 * (texture(uWorld, vUv - dir * 0.5).rgb + texture(uWorld, vUv + dir * 0.5).rgb);
    float lw = Luma(wide);
    oColor = vec4(lw < lo || lw > hi ? near : wide, 1.0);
}
)";

unsigned Compile(GLenum kind, const char* source, std::string& error) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

unsigned Link(const char* vertex, const char* fragment, std::string& error) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
    const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, error) : 0;
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error = std::string("shader link: ") + log;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

constexpr size_t MAX_QUADS_PER_DRAW = 16384;
// The mesh shader's light uniforms, in the order of Renderer::meshLight.
constexpr const char* MESH_LIGHT_UNIFORMS[] = {"uSun", "uSky", "uGround", "uRim", "uFog", "uShade", "uGrain"};
// The world target is sampled from this unit; 0 and 1 hold the atlases.
constexpr int WORLD_TEXTURE_UNIT = 2;
// The edge-filtered world, before a whole-multiple upscale, from this one.
constexpr int FILTERED_TEXTURE_UNIT = 3;
// Around-the-axis segments of the round meshes: enough for smooth outlines at phone sizes, few enough
// that vertex work stays small for hundreds of instances.
constexpr int MESH_SEGMENTS = 12;
// A translucent disc (a range zone) shows its outline on the board: it gets a round one.
constexpr int SMOOTH_CYLINDER_SEGMENTS = 48;
const char* REGULAR_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Box-filters rows [top, bottom) of the half-size image `to` from the RGBA image `from` (premultiplied,
// rows of size.x pixels).
void HalveRgbaRows(const std::vector<uint8_t>& from, glm::ivec2 size, std::vector<uint8_t>& to,
                   glm::ivec2 half, int top, int bottom) {
    for (int y = top; y < bottom; ++y) {
        const int y0 = std::min(2 * y, size.y - 1), y1 = std::min(2 * y + 1, size.y - 1);
        for (int x = 0; x < half.x; ++x) {
            const int x0 = std::min(2 * x, size.x - 1), x1 = std::min(2 * x + 1, size.x - 1);
            for (int c = 0; c < 4; ++c) {
                const auto at = [&](int px, int py) {
                    return unsigned(from[(size_t(py) * size_t(size.x) + size_t(px)) * 4 + size_t(c)]);
                };
                to[(size_t(y) * size_t(half.x) + size_t(x)) * 4 + size_t(c)] =
                    uint8_t((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
            }
        }
    }
}

// Sends rows [top, bottom) of a texture level and one more on each side: filtering at an image's edge
// reads a row beyond it. The level's other rows were sent before or are never read.
void SendRows(int level, glm::ivec2 size, int top, int bottom, unsigned format, int bytesPerPixel,
              const uint8_t* pixels) {
    top = std::max(0, top - 1);
    bottom = std::min(size.y, bottom + 1);
    if (bottom > top) {
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, top, size.x, bottom - top, format, GL_UNSIGNED_BYTE,
                        pixels + size_t(top) * size_t(size.x) * size_t(bytesPerPixel));
    }
}

} // namespace

// --- Set-up ---

Renderer::Renderer() : fontError(fonts.Load(REGULAR_FONT, BOLD_FONT)) {}

Renderer::~Renderer() {
    if (previousMeasure) {
        Text::Measure = std::move(previousMeasure);
    }
    if (!ready) {
        return;
    }
    for (GpuMesh& m : meshes) {
        glDeleteVertexArrays(1, &m.Vao);
        glDeleteBuffers(1, &m.Vertices);
        glDeleteBuffers(1, &m.Indices);
    }
    for (GpuMesh* m : {&terrainMesh, &surfaceMesh}) {
        glDeleteVertexArrays(1, &m->Vao);
        glDeleteBuffers(1, &m->Vertices);
        glDeleteBuffers(1, &m->Indices);
    }
    glDeleteBuffers(1, &instanceBuffer);
    glDeleteVertexArrays(1, &quadVao);
    glDeleteBuffers(1, &quadBuffer);
    glDeleteBuffers(1, &quadIndices);
    glDeleteTextures(1, &spriteTexture);
    glDeleteTextures(1, &fontTexture);
    if (worldFramebuffer) {
        glDeleteFramebuffers(1, &worldFramebuffer);
        glDeleteTextures(1, &worldTexture);
        glDeleteRenderbuffers(1, &worldDepth);
    }
    if (multisampleFramebuffer) {
        glDeleteFramebuffers(1, &multisampleFramebuffer);
        glDeleteRenderbuffers(1, &multisampleColor);
        glDeleteRenderbuffers(1, &multisampleDepth);
    }
    if (filteredFramebuffer) {
        glDeleteFramebuffers(1, &filteredFramebuffer);
        glDeleteTextures(1, &filteredTexture);
    }
    glDeleteVertexArrays(1, &upscaleVao);
    glDeleteProgram(edgeFilterProgram);
    glDeleteProgram(upscaleProgram);
    glDeleteProgram(pixelUpscaleProgram);
    glDeleteProgram(meshProgram);
    for (const QuadProgram& q : quadPrograms) {
        glDeleteProgram(q.Program);
    }
}

std::string Renderer::Init() {
    std::string error;
    meshProgram = Link(MESH_VERTEX, COLOR_FRAGMENT, error);
    if (!meshProgram) {
        return error;
    }
    const char* fragments[QUAD_KIND_COUNT] = {SPRITE_FRAGMENT, COLOR_FRAGMENT, BLOB_FRAGMENT, GLYPH_FRAGMENT,
                                              OUTLINED_GLYPH_FRAGMENT};
    for (int k = 0; k < QUAD_KIND_COUNT; ++k) {
        QuadProgram& q = quadPrograms[size_t(k)];
        q.Program = Link(QUAD_VERTEX, fragments[k], error);
        if (!q.Program) {
            return error;
        }
        q.ViewProj = glGetUniformLocation(q.Program, "uViewProj");
        glUseProgram(q.Program);
        glUniform1i(glGetUniformLocation(q.Program, "uSprites"), 0); // -1 where unused: ignored
        glUniform1i(glGetUniformLocation(q.Program, "uGlyphs"), 1);
    }
    upscaleProgram = Link(UPSCALE_VERTEX, UPSCALE_FRAGMENT, error);
    pixelUpscaleProgram = upscaleProgram ? Link(PIXEL_UPSCALE_VERTEX, PIXEL_UPSCALE_FRAGMENT, error) : 0;
    edgeFilterProgram = pixelUpscaleProgram ? Link(UPSCALE_VERTEX, EDGE_FILTER_FRAGMENT, error) : 0;
    if (!edgeFilterProgram) {
        return error;
    }
    edgeFilterTexel = glGetUniformLocation(edgeFilterProgram, "uTexel");
    for (unsigned program : {upscaleProgram, pixelUpscaleProgram, edgeFilterProgram}) {
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "uWorld"), WORLD_TEXTURE_UNIT);
    }
    pixelUpscaleScale = glGetUniformLocation(pixelUpscaleProgram, "uScale");
    pixelUpscaleWorld = glGetUniformLocation(pixelUpscaleProgram, "uWorld");
    // A graphics processor draws the world at the screen's own pixels; a software renderer (each
    // pixel is the processor's work) at the budget.
    const char* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const bool software = IsSoftwareRenderer(rendererName ? rendererName : "");
    if (!worldBudgetSet && !software) {
        worldPixelBudget = LONG_MAX;
    }
    if (antialias == Antialias::Auto) {
        antialias = software ? Antialias::Off : Antialias::Multisample;
    }
    glGenVertexArrays(1, &upscaleVao);
    meshViewProj = glGetUniformLocation(meshProgram, "uViewProj");
    meshLightDir = glGetUniformLocation(meshProgram, "uLightDir");
    meshEye = glGetUniformLocation(meshProgram, "uEye");
    for (size_t u = 0; u < meshLight.size(); ++u) {
        meshLight[u] = glGetUniformLocation(meshProgram, MESH_LIGHT_UNIFORMS[u]);
    }

    glGenBuffers(1, &instanceBuffer);
    for (int k = 0; k <= SMOOTH_CYLINDER; ++k) {
        const MeshData data =
            k == SMOOTH_CYLINDER ? ProceduralMesh::Build(MeshKind::Cylinder, SMOOTH_CYLINDER_SEGMENTS)
            : k >= COARSE        ? ProceduralMesh::Build(MeshKind(k - COARSE), COARSE_MESH_SEGMENTS)
                                 : ProceduralMesh::Build(MeshKind(k), MESH_SEGMENTS);
        GpuMesh& m = meshes[size_t(k)];
        glGenVertexArrays(1, &m.Vao);
        glBindVertexArray(m.Vao);
        glGenBuffers(1, &m.Vertices);
        glBindBuffer(GL_ARRAY_BUFFER, m.Vertices);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.Vertices.size() * sizeof(MeshVertex)),
                     data.Vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, Normal)));
        glGenBuffers(1, &m.Indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.Indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.Indices.size() * sizeof(uint16_t)),
                     data.Indices.data(), GL_STATIC_DRAW);
        m.IndexCount = int(data.Indices.size());
        for (GLuint a = 2; a <= 7; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    }
    // Shapes carry no paint: theirs is this constant (the colour as it is, no glow).
    glVertexAttrib4f(8, 1.0f, 1.0f, 1.0f, 0.0f);

    glGenVertexArrays(1, &quadVao);
    glBindVertexArray(quadVao);
    glGenBuffers(1, &quadBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    const GLsizei stride = sizeof(QuadVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(QuadVertex, Position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(QuadVertex, Uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(QuadVertex, Color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(QuadVertex, Outline)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(QuadVertex, OutlineEdge)));
    std::vector<uint16_t> indices;
    indices.reserve(MAX_QUADS_PER_DRAW * 6);
    for (size_t q = 0; q < MAX_QUADS_PER_DRAW; ++q) {
        const uint16_t b = uint16_t(q * 4);
        indices.insert(indices.end(),
                       {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)});
    }
    glGenBuffers(1, &quadIndices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    glBindVertexArray(0);

    for (unsigned* texture : {&spriteTexture, &fontTexture}) {
        glGenTextures(1, texture);
        glBindTexture(GL_TEXTURE_2D, *texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Storage only: the atlases send their rows as they fill (UploadAtlases).
    glBindTexture(GL_TEXTURE_2D, spriteTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    spriteMips.clear();
    for (glm::ivec2 size(SpriteAtlas::WIDTH, SpriteAtlas::HEIGHT);;
         size = glm::max(size / 2, glm::ivec2(1))) {
        glTexImage2D(GL_TEXTURE_2D, GLint(spriteMips.size()), GL_RGBA8, size.x, size.y, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
        if (size == glm::ivec2(1)) {
            break;
        }
        const glm::ivec2 half = glm::max(size / 2, glm::ivec2(1));
        spriteMips.emplace_back(size_t(half.x) * size_t(half.y) * 4, uint8_t(0));
    }
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::ATLAS_SIZE, FontAtlas::ATLAS_SIZE, 0, GL_RED,
                 GL_UNSIGNED_BYTE, nullptr);

    if (!fontError.empty()) {
        std::fprintf(stderr, "cellkeep: %s; text is not drawn\n", fontError.c_str());
    } else {
        previousMeasure = Text::Measure;
        Text::Measure = [this](std::string_view text, float size, bool bold) {
            return fonts.Measure(text, size, bold);
        };
    }
    ready = true;
    return {};
}

void Renderer::UploadAtlases() {
    // Only the rows that changed: at the start most of each atlas is blank, and a sprite or glyph
    // added in play would otherwise send the whole atlas again.
    if (const ChangedRows rows = sprites.TakeChanged(); !rows.Empty()) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, spriteTexture);
        // The mipmaps are averaged here: the driver's own generation (a software renderer draws each level
        // with shaders it first has to build) costs far more on the first frame.
        glm::ivec2 size(SpriteAtlas::WIDTH, SpriteAtlas::HEIGHT);
        int top = rows.Top, bottom = rows.Bottom;
        const std::vector<uint8_t>* level = &sprites.Pixels();
        for (size_t l = 0;; ++l) {
            SendRows(int(l), size, top, bottom, GL_RGBA, 4, level->data());
            if (l == spriteMips.size()) {
                break;
            }
            const glm::ivec2 half = glm::max(size / 2, glm::ivec2(1));
            top /= 2;
            bottom = std::min(half.y, (bottom + 1) / 2);
            HalveRgbaRows(*level, size, spriteMips[l], half, top, bottom);
            level = &spriteMips[l];
            size = half;
        }
    }
    if (const ChangedRows rows = fonts.TakeChanged(); !rows.Empty()) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, fontTexture);
        SendRows(0, glm::ivec2(FontAtlas::ATLAS_SIZE), rows.Top, rows.Bottom, GL_RED, 1,
                 fonts.Pixels().data());
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, spriteTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glActiveTexture(GL_TEXTURE0);
}

void Renderer::GroupQuadsByKind() {
    std::array<size_t, QUAD_KIND_COUNT> counts{};
    for (size_t v = 0; v < quads.size(); v += 4) {
        ++counts[size_t(QuadKind(quads[v].Mode))];
    }
    std::array<size_t, QUAD_KIND_COUNT> next{};
    for (size_t k = 1; k < next.size(); ++k) {
        next[k] = next[k - 1] + counts[k - 1] * 4;
    }
    quadScratch.resize(quads.size());
    for (size_t v = 0; v < quads.size(); v += 4) {
        size_t& at = next[size_t(QuadKind(quads[v].Mode))];
        std::copy(quads.begin() + std::ptrdiff_t(v), quads.begin() + std::ptrdiff_t(v + 4),
                  quadScratch.begin() + std::ptrdiff_t(at));
        at += 4;
    }
    quads.swap(quadScratch);
}

int Renderer::QuadKind(float mode) {
    if (mode == QUAD_SOLID) {
        return 1;
    }
    if (mode == QUAD_BLOB) {
        return 2;
    }
    if (mode == QUAD_GLYPH) {
        return 3;
    }
    return mode == QUAD_OUTLINED_GLYPH ? 4 : 0;
}

void Renderer::FlushQuads(const glm::mat4& viewProj) {
    if (quads.empty()) {
        return;
    }
    // Glyphs and sprites met while batching may have grown an atlas.
    UploadAtlases();
    glBindVertexArray(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    const size_t count = quads.size() / 4;
    // Fresh storage for every batch: the previous batch's draw may still be reading the old one, and a
    // software driver waits for it before it lets the buffer change.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quads.size() * sizeof(QuadVertex)), quads.data(),
                 GL_STREAM_DRAW);
    // One draw per run of quads of one kind, in the order they were added (later on top).
    std::array<bool, QUAD_KIND_COUNT> viewSet{};
    int bound = -1;
    for (size_t first = 0; first < count;) {
        const int kind = QuadKind(quads[first * 4].Mode);
        size_t end = first + 1;
        while (end < count && end - first < MAX_QUADS_PER_DRAW && QuadKind(quads[end * 4].Mode) == kind) {
            ++end;
        }
        const QuadProgram& program = quadPrograms[size_t(kind)];
        if (kind != bound) {
            glUseProgram(program.Program);
            bound = kind;
        }
        if (!viewSet[size_t(kind)]) {
            glUniformMatrix4fv(program.ViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
            viewSet[size_t(kind)] = true;
        }
        // The shared index buffer counts from 0: point the attributes at this run's first vertex.
        const size_t base = first * 4 * sizeof(QuadVertex);
        const GLsizei stride = sizeof(QuadVertex);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(QuadVertex, Uv)));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(QuadVertex, Color)));
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(QuadVertex, Outline)));
        glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(QuadVertex, OutlineEdge)));
        glDrawElements(GL_TRIANGLES, GLsizei((end - first) * 6), GL_UNSIGNED_SHORT, nullptr);
        ++stats.DrawCalls;
        first = end;
    }
    stats.Quads += int(count);
    quads.clear();
}

// --- A frame ---

bool Renderer::IsSoftwareRenderer(std::string_view name) {
    for (std::string_view software : {"llvmpipe", "softpipe", "SwiftShader", "Software"}) {
        if (name.find(software) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

int Renderer::WorldDivisor(glm::ivec2 size, long budget) {
    const double pixels = double(size.x) * double(size.y);
    if (pixels <= double(budget) * PIXEL_DOUBLING_FROM * PIXEL_DOUBLING_FROM) {
        return 1;
    }
    for (int n = 2;; ++n) {
        const double part = std::ceil(double(size.x) / n) * std::ceil(double(size.y) / n);
        if (part <= double(budget) * WORLD_BUDGET_SLACK) {
            return n;
        }
    }
}

glm::ivec2 Renderer::WorldSize(glm::ivec2 size) const {
    if (const int n = WorldDivisor(size, worldPixelBudget); n > 1) {
        return (size + glm::ivec2(n - 1)) / n;
    }
    const double pixels = double(size.x) * double(size.y);
    const double scale = std::min(1.0, std::sqrt(double(worldPixelBudget) / std::max(pixels, 1.0)));
    return glm::max(glm::ivec2(glm::dvec2(size) * scale + 0.5), glm::ivec2(1));
}

bool Renderer::BindWorldTarget(glm::ivec2 worldSize, bool whole) {
    if (worldSize == worldTargetSize && whole == worldTargetWhole) {
        glBindFramebuffer(GL_FRAMEBUFFER, worldFramebuffer);
        return true;
    }
    if (!worldFramebuffer) {
        glGenFramebuffers(1, &worldFramebuffer);
        glGenTextures(1, &worldTexture);
        glGenRenderbuffers(1, &worldDepth);
    } else {
        // Immutable storage: a new size needs a new texture.
        glDeleteTextures(1, &worldTexture);
        glGenTextures(1, &worldTexture);
    }
    glActiveTexture(GL_TEXTURE0 + WORLD_TEXTURE_UNIT);
    glBindTexture(GL_TEXTURE_2D, worldTexture);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, worldSize.x, worldSize.y);
    // Unfiltered when it is drawn at a whole multiple of its size.
    const GLint filter = whole ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glActiveTexture(GL_TEXTURE0);
    glBindRenderbuffer(GL_RENDERBUFFER, worldDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, worldSize.x, worldSize.y);
    glBindFramebuffer(GL_FRAMEBUFFER, worldFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, worldTexture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, worldDepth);
    worldTargetSize = worldSize;
    worldTargetWhole = whole;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "cellkeep: no off-screen target for the world here; it is drawn at full size\n");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        worldPixelBudget = LONG_MAX;
        return false;
    }
    return true;
}

bool Renderer::BindMultisampleTarget(glm::ivec2 worldSize) {
    if (worldSize != multisampleSize) {
        if (!multisampleFramebuffer) {
            glGenFramebuffers(1, &multisampleFramebuffer);
            glGenRenderbuffers(1, &multisampleColor);
            glGenRenderbuffers(1, &multisampleDepth);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, multisampleColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, MULTISAMPLES, GL_RGBA8, worldSize.x, worldSize.y);
        glBindRenderbuffer(GL_RENDERBUFFER, multisampleDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, MULTISAMPLES, GL_DEPTH_COMPONENT16, worldSize.x,
                                         worldSize.y);
        glBindFramebuffer(GL_FRAMEBUFFER, multisampleFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, multisampleColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, multisampleDepth);
        multisampleSize = worldSize;
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            std::fprintf(stderr,
                         "cellkeep: no multisampled target here; the world's edges are not smoothed\n");
            glBindFramebuffer(GL_FRAMEBUFFER, worldFramebuffer);
            antialias = Antialias::Off;
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, multisampleFramebuffer);
    return true;
}

bool Renderer::BindFilteredTarget(glm::ivec2 worldSize) {
    if (worldSize != filteredSize) {
        if (!filteredFramebuffer) {
            glGenFramebuffers(1, &filteredFramebuffer);
        } else {
            glDeleteTextures(1, &filteredTexture);
        }
        glGenTextures(1, &filteredTexture);
        glActiveTexture(GL_TEXTURE0 + FILTERED_TEXTURE_UNIT);
        glBindTexture(GL_TEXTURE_2D, filteredTexture);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, worldSize.x, worldSize.y);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glActiveTexture(GL_TEXTURE0);
        glBindFramebuffer(GL_FRAMEBUFFER, filteredFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, filteredTexture, 0);
        filteredSize = worldSize;
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            filteredSize = glm::ivec2(0);
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, filteredFramebuffer);
    return true;
}

void Renderer::CopyWorld(unsigned program) {
    glUseProgram(program);
    glBindVertexArray(upscaleVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    ++stats.DrawCalls;
}

void Renderer::MarkPass(double* into) {
    if (!passTiming) {
        return;
    }
    glFinish();
    const double now =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    if (into) {
        *into += now - passClock;
    }
    passClock = now;
}

void Renderer::Draw(Engine& engine, glm::ivec2 size) {
    stats = {};
    passTimes = {};
    MarkPass(nullptr);
    // The atlas draws the sprites of the engine it shows; a new engine starts it over.
    if (engine.Serial() != atlasEngine) {
        sprites.Use(Sprites(engine));
        atlasEngine = engine.Serial();
    }
    Scene& scene = engine.GetScene();
    Camera* camera = ready ? Camera::MainOf(scene) : nullptr;
    // The world goes to a smaller target on large screens and is scaled up onto the screen: its pixel
    // work stays within the budget whatever the screen (the interface is drawn at full size).
    glm::ivec2 worldSize = camera ? WorldSize(size) : size;
    const int divisor = WorldDivisor(size, worldPixelBudget);
    // The edge filter reads the world target with filtering, and writes the screen or, before a
    // whole-multiple upscale, a target of its own.
    // Multisampling resolves into the world target too: the screen's own format may differ from the
    // multisampled one's (a resolve needs them equal).
    const bool filter = camera && antialias == Antialias::Filter;
    const bool multisampled = camera && antialias == Antialias::Multisample;
    bool scaled = worldSize != size || filter || multisampled;
    if (scaled && !BindWorldTarget(worldSize, divisor > 1 && !filter)) {
        worldSize = size;
        scaled = false;
    }
    const bool multisample = multisampled && scaled && BindMultisampleTarget(worldSize);
    glViewport(0, 0, worldSize.x, worldSize.y);
    if (const Lighting* light = camera ? Lighting::Of(scene) : nullptr) {
        clearColor = {light->Fog.R, light->Fog.G, light->Fog.B};
    } else {
        clearColor = {0.62f, 0.74f, 0.80f};
    }
    glClearColor(clearColor.r, clearColor.g, clearColor.b, 1.0f);
    glClearDepthf(1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!ready) {
        return;
    }
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    if (camera) {
        const glm::mat4 viewProj = camera->ProjectionMatrix() * camera->ViewMatrix();
        const Transform& eye = camera->GetTransform();
        // The world pass: opaque meshes, then the depth-tested quads that lie in the world.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW); // see the class comment: the left-handed world reaches the screen unmirrored
        glDisable(GL_BLEND);
        UseLighting(engine);
        DrawMeshes(engine, viewProj, eye.GetPosition(),
                   0.5f * float(worldSize.y) * camera->ProjectionMatrix()[1][1]);
        // A software driver starts shading the meshes on its worker threads while the quads are built.
        glFlush();
        MarkPass(&passTimes.Shapes);
        // The canvases are laid out after the shapes are on their way: their layout is needed only by
        // the quads.
        Canvas::RefreshAll(scene);

        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -2.0f);
        AddShadowsAndGlyphs(engine, eye.Right(), eye.Up());
        AddHighlights(engine);
        AddParticles(engine, eye.Right(), eye.Up());
        AddCombatEffects(engine, eye.Right(), eye.Up(), eye.GetPosition());
        FlushQuads(viewProj);
        // Filled by the driver's threads while the canvases are laid out and batched.
        glFlush();
        MarkPass(&passTimes.WorldQuads);
        glDisable(GL_POLYGON_OFFSET_FILL);
        std::vector<Canvas*> worldCanvases = Canvas::InDrawOrder(scene, CanvasMode::WorldSpace);
        KeepCanvasesClear(worldCanvases, viewProj);
        for (Canvas* canvas : worldCanvases) {
            AddCanvas(*canvas);
        }
        // Pictures (health bars) first, then texts (damage numbers) over them: a few draws, however
        // many canvases take turns, and a number is never hidden under another enemy's bar.
        GroupQuadsByKind();
        FlushQuads(viewProj);
        glFlush();
        MarkPass(&passTimes.WorldCanvases);
    }
    if (multisample) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampleFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, worldFramebuffer);
        glBlitFramebuffer(0, 0, worldSize.x, worldSize.y, 0, 0, worldSize.x, worldSize.y, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (scaled) {
        // The world target drawn over the whole screen, replacing what is there: a textured triangle,
        // which a software driver shades much faster than it performs a scaling blit.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glActiveTexture(GL_TEXTURE0 + WORLD_TEXTURE_UNIT);
        glBindTexture(GL_TEXTURE_2D, worldTexture);
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(edgeFilterProgram);
        glUniform2f(edgeFilterTexel, 1.0f / float(worldSize.x), 1.0f / float(worldSize.y));
        if (filter && divisor > 1 && BindFilteredTarget(worldSize)) {
            // Filtered at the world's own size (a quarter of the screen's pixels or fewer), then each
            // of its pixels made a square of screen pixels.
            CopyWorld(edgeFilterProgram);
            glActiveTexture(GL_TEXTURE0 + FILTERED_TEXTURE_UNIT);
            glBindTexture(GL_TEXTURE_2D, filteredTexture);
            glActiveTexture(GL_TEXTURE0);
            glUseProgram(pixelUpscaleProgram);
            glUniform1i(pixelUpscaleWorld, FILTERED_TEXTURE_UNIT);
        } else {
            glUseProgram(pixelUpscaleProgram);
            glUniform1i(pixelUpscaleWorld, WORLD_TEXTURE_UNIT);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, size.x, size.y);
        if (divisor > 1) {
            glUniform2f(pixelUpscaleScale, float(size.x) / float(divisor * worldSize.x),
                        float(size.y) / float(divisor * worldSize.y));
            CopyWorld(pixelUpscaleProgram);
        } else {
            CopyWorld(filter ? edgeFilterProgram : upscaleProgram);
        }
        MarkPass(&passTimes.Upscale);
    }

    if (!camera) {
        Canvas::RefreshAll(scene);
    }
    // The screen pass: canvas world units are pixels from the lower-left corner.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    const glm::mat4 screen = glm::ortho(0.0f, float(size.x), 0.0f, float(size.y), -100000.0f, 100000.0f);
    for (Canvas* canvas : Canvas::InDrawOrder(scene, CanvasMode::ScreenSpace)) {
        AddCanvas(*canvas);
    }
    FlushQuads(screen);
    glDepthMask(GL_TRUE);
    MarkPass(&passTimes.Screen);
}

// --- Overlay ---

void Renderer::BeginOverlay(glm::ivec2 size) {
    overlayProjection = glm::ortho(0.0f, float(size.x), 0.0f, float(size.y), -1.0f, 1.0f);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void Renderer::OverlaySprite(const std::string& sprite, const UiRect& rect, Color color) {
    const AtlasSprite* s = sprite.empty() ? &sprites.White() : sprites.Get(sprite);
    AddSprite(s ? *s : sprites.White(), rect, glm::mat4(1.0f), {color.R, color.G, color.B, color.A});
}

void Renderer::OverlayText(std::string_view text, const UiRect& rect, float fontSize, Color color,
                           Alignment align, bool bold) {
    AddGlyphs(text, rect, fontSize, bold, align, glm::mat4(1.0f), {color.R, color.G, color.B, color.A});
}

void Renderer::EndOverlay() {
    FlushQuads(overlayProjection);
}

std::vector<uint8_t> Renderer::ReadPixels(glm::ivec2 size) {
    std::vector<uint8_t> rgba(size_t(size.x) * size_t(size.y) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

} // namespace cellkeep::app
