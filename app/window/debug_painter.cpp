/*
 * Turns each debug shape into 2D strokes or a filled disc. The draw call builds one projector from
 * the view matrix and screen size, then wire spheres and boxes are broken into world segments that
 * all go through its line method, where clipping and projection happen. Solid spheres skip that
 * path and project two points themselves. Nothing is kept between calls.
 */
#include "app/window/debug_painter.h"

#include <algorithm>

#include <imgui.h>

#include <cmath>

namespace mp {

namespace {

constexpr float kNear = 1e-3f;

struct Projector {
  Mat4 viewProj;
  float w, h;

  // Needs a positive w, so callers clip or test against kNear first. Y is flipped for the top left
  // origin: on an 800 wide screen, x/w of 0.5 lands at 600.
  ImVec2 toScreen(const glm::vec4& c) const {
    return {(c.x / c.w * 0.5f + 0.5f) * w, (0.5f - c.y / c.w * 0.5f) * h};
  }
  /// A world segment in clip space, cut where it passes behind the near plane.
  void line(ImDrawList& list, const Vec3& a, const Vec3& b, ImU32 color, float thickness) const {
    glm::vec4 ca = viewProj * glm::vec4(a, 1), cb = viewProj * glm::vec4(b, 1);
    if (ca.w < kNear && cb.w < kNear) return;
    // Past the return at most one end is behind, so the divisor cannot be zero. With w of -1 and 3
    // the cut lies about a quarter of the way along.
    if (ca.w < kNear) ca = glm::mix(ca, cb, (kNear - ca.w) / (cb.w - ca.w));
    if (cb.w < kNear) cb = glm::mix(cb, ca, (kNear - cb.w) / (ca.w - cb.w));
    list.AddLine(toScreen(ca), toScreen(cb), color, thickness);
  }
};

ImU32 toImColor(const Color& c) {
  auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return IM_COL32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

// u and v must be perpendicular unit vectors, or the ring comes out skewed. Each chord is clipped
// separately, so a ring partly behind the camera keeps its visible arc.
void circle(const Projector& p, ImDrawList& list, const Vec3& center, const Vec3& u, const Vec3& v, float r,
            ImU32 color) {
  constexpr int kSegments = 32;
  Vec3 prev = center + u * r;
  for (int i = 1; i <= kSegments; ++i) {
    float a = 2 * glm::pi<float>() * static_cast<float>(i) / kSegments;
    Vec3 next = center + (u * std::cos(a) + v * std::sin(a)) * r;
    p.line(list, prev, next, color, 1.5f);
    prev = next;
  }
}

}  // namespace

void DebugPainter::draw(ImDrawList& list, const std::vector<DebugShape>& shapes, const Mat4& viewProj, const Vec3& right,
                        float w, float h) {
  if (w <= 0 || h <= 0) return;
  Projector p{viewProj, w, h};
  const Vec3 x = math::kRight, y = math::kUp, z = math::kForward;
  for (const DebugShape& s : shapes) {
    ImU32 color = toImColor(s.color);
    switch (s.kind) {
      case DebugShape::Kind::Line: p.line(list, s.from, s.to, color, 2); break;
      case DebugShape::Kind::WireSphere:
        circle(p, list, s.from, x, y, s.radius, color);
        circle(p, list, s.from, y, z, s.radius, color);
        circle(p, list, s.from, z, x, s.radius, color);
        break;
      case DebugShape::Kind::Sphere: {
        // A disc of the sphere's size on screen: its centre, and a point one radius off along the
        // camera's right.
        glm::vec4 c = p.viewProj * glm::vec4(s.from, 1);
        // The disc is dropped whole once its centre is behind, as there is no segment to cut.
        if (c.w < kNear) break;
        Vec3 side = s.from + right * s.radius;
        glm::vec4 e = p.viewProj * glm::vec4(side, 1);
        ImVec2 sc = p.toScreen(c), se = p.toScreen(e);
        // The minimum keeps tiny or distant spheres visible.
        float r = std::max(1.5f, std::hypot(se.x - sc.x, se.y - sc.y));
        list.AddCircleFilled(sc, r, color, 20);
        break;
      }
      case DebugShape::Kind::WireBox: {
        Vec3 corner[8];
        for (int i = 0; i < 8; ++i) {
          // Bits 0, 1 and 2 of the index pick the sign of x, y and z: corner 5 is +x, -y, +z.
          Vec3 local((i & 1) ? s.halfExtents.x : -s.halfExtents.x, (i & 2) ? s.halfExtents.y : -s.halfExtents.y,
                     (i & 4) ? s.halfExtents.z : -s.halfExtents.z);
          corner[i] = s.from + s.rotation * local;
        }
        // Joining only towards a set bit draws each of the 12 edges once: corner 5 links just to
        // 7.
        for (int i = 0; i < 8; ++i)
          for (int bit : {1, 2, 4})
            if (!(i & bit)) p.line(list, corner[i], corner[i | bit], color, 1.5f);
        break;
      }
    }
  }
}

}  // namespace mp
