/*
 * Places a shape and its glyph in the world. The shape's own matrix is applied first, then its
 * object's, and the glyph is set from the resulting top point.
 */
#include "platform/graphics/MeshRenderer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/Math.h"
#include "platform/core/Transform.h"

namespace cellkeep::platform {

CELLKEEP_DEFINE_COMPONENT(MeshRenderer, Component) {
    type.Field("Mesh", &MeshRenderer::Mesh);
    type.Field("Color", &MeshRenderer::Tint);
    type.Field("Emission", &MeshRenderer::Emission);
    type.Field("Offset", &MeshRenderer::Offset);
    type.Field("Rotation", &MeshRenderer::Rotation);
    type.Field("Scale", &MeshRenderer::Scale);
    type.Field("CastShadow", &MeshRenderer::CastShadow);
    type.Field("Glyph", &MeshRenderer::Glyph);
    type.Field("GlyphColor", &MeshRenderer::GlyphColor);
    type.Field("GlyphSize", &MeshRenderer::GlyphSize);
    type.Field("GlyphOffset", &MeshRenderer::GlyphOffset);
    type.Field("GlyphBacking", &MeshRenderer::GlyphBacking);
}

glm::mat4 MeshRenderer::LocalMatrix() const {
    // Scale acts on a point first, then rotation, then offset: an unrotated Box top at y = 0.5
    // with Scale 2 and Offset y = 1 lands at 0.5 * 2 + 1 = 2.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), Offset);
    if (Rotation != glm::vec3(0.0f)) {
        m *= glm::mat4_cast(Euler(Rotation));
    }
    return glm::scale(m, Scale);
}

glm::mat4 MeshRenderer::WorldMatrix() const {
    return GetTransform().WorldMatrix() * LocalMatrix();
}

glm::vec3 MeshRenderer::WorldTop() const {
    return glm::vec3(WorldMatrix() * glm::vec4(0.0f, ProceduralMesh::Top(Mesh), 0.0f, 1.0f));
}

glm::vec3 MeshRenderer::WorldGlyphCentre(const glm::vec3& cameraUp) const {
    if (GlyphOffset == glm::vec3(0.0f)) {
        return WorldTop() + cameraUp * (0.6f * GlyphSize);
    }
    // The w of 0 leaves out the object's translation, which WorldTop() already includes; the
    // object's rotation and scale still apply, but not the shape's own.
    return WorldTop() + glm::vec3(GetTransform().WorldMatrix() * glm::vec4(GlyphOffset, 0.0f));
}

} // namespace cellkeep::platform
