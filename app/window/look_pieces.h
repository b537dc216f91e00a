// What the vehicle and character looks build their models from: the renderer's unit meshes, a
// colour shaded for a darker or lighter piece, and the turn that lays a mesh's axis along z.
#pragma once

#include "platform/camera.h"
#include "platform/math.h"

#include <glm/gtc/matrix_transform.hpp>

namespace mp::look {

/// The unit meshes, numbered as Renderer::Shape numbers them.
inline constexpr int kBox = static_cast<int>(Renderer::Shape::Box);
inline constexpr int kCylinder = static_cast<int>(Renderer::Shape::Cylinder);
inline constexpr int kSphere = static_cast<int>(Renderer::Shape::Sphere);
inline constexpr int kCapsule = static_cast<int>(Renderer::Shape::Capsule);

/// `c` with its red, green and blue scaled by `k` (below 1 darker), its alpha kept.
inline Color shade(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

/// The turn that lays a unit mesh's axis (its y) along z, forward.
inline Mat4 yAlongZ() { return glm::rotate(Mat4(1), math::kPi / 2, Vec3(1, 0, 0)); }

}  // namespace mp::look
