/*
 * Chooses which cameras count, turns a camera's pose and lens settings into matrices and screen
 * points, and keeps renderer slot colours and the quality level. The camera lookups share one
 * cached list in hierarchy order, and worldToScreenPoint goes through the same view and projection
 * matrices that the class hands out. The quality level is one value for the whole process,
 * separate from the table that says what a level means.
 */
#include "platform/camera.h"

#include "platform/engine.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace mp {

namespace {

/// The enabled cameras on active objects in hierarchy order, gathered again only once the tree
/// changed; what may change without that (tags, depths) is read afresh by each caller.
const std::vector<Camera*>& enabledCameras() {
  static uint64_t generation = 0;
  static std::vector<Camera*> gathered;
  if (generation != TreeGeneration::value()) {
    gathered.clear();
    Engine::current().forEachObject([&](GameObject& g) {
      if (!g.activeInHierarchy()) return;
      for (Camera* c : g.getComponents<Camera>())
        if (c->enabled()) gathered.push_back(c);
    });
    // Recorded after the gathering, so later calls reuse the list until the generation moves
    // again.
    generation = TreeGeneration::value();
  }
  return gathered;
}

}  // namespace

Camera* Camera::main() {
  // On an object with several cameras only the one getComponent returns can match. If that one is
  // disabled, the search goes on to other objects.
  for (Camera* c : enabledCameras())
    if (c->gameObject().tag() == "MainCamera" && c->gameObject().getComponent<Camera>() == c) return c;
  return nullptr;
}

std::vector<Camera*> Camera::allEnabled() {
  // Sorts a copy, because main() relies on the shared list staying in hierarchy order.
  std::vector<Camera*> out = enabledCameras();
  // Stable, so cameras of equal depth keep hierarchy order: depths 1, 0, 1 come out as second,
  // first, third.
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return out;
}

Mat4 Camera::viewMatrix() const {
  // Left-handed view: the camera looks down its +z.
  Vec3 p = transform().position();
  return glm::lookAtLH(p, p + transform().forward(), transform().up());
}

Mat4 Camera::projectionMatrix(float aspect) const {
  if (orthographic) {
    // orthographicSize is half the view's height: size 5 at aspect 2 shows 10 units by 20.
    float h = orthographicSize, w = h * aspect;
    return glm::orthoLH_NO(-w, w, -h, h, nearClip, farClip);
  }
  return glm::perspectiveLH_NO(fieldOfView * math::kDeg2Rad, aspect, nearClip, farClip);
}

Vec3 Camera::worldToScreenPoint(const Vec3& p, float w, float h) const {
  glm::vec4 clip = projectionMatrix(w / h) * viewMatrix() * glm::vec4(p, 1);
  // In perspective w is the distance along the view axis, so it is 0 in the camera's own plane,
  // where the division below has no result. Behind the camera it is negative, and so is the
  // returned z.
  if (clip.w == 0) return Vec3(0);
  Vec3 ndc = Vec3(clip) / clip.w;
  // An orthographic w is always 1 and says nothing of distance, so the depth is measured along
  // forward instead.
  float depthOut = orthographic ? glm::dot(p - transform().position(), transform().forward()) : clip.w;
  // Maps -1..1 to pixels: ndc (0, 0.5) on 800 x 600 gives (400, 450).
  return Vec3((ndc.x * 0.5f + 0.5f) * w, (ndc.y * 0.5f + 0.5f) * h, depthOut);
}

void Camera::registerType() {
  ClassBuilder<Camera>("Camera")
      .single()
      .field("orthographic", &Camera::orthographic)
      .field("orthographicSize", &Camera::orthographicSize).notNegative()
      .field("fieldOfView", &Camera::fieldOfView)
      .field("nearClip", &Camera::nearClip)
      .field("farClip", &Camera::farClip)
      .field("depth", &Camera::depth)
      .field("targetTexture", &Camera::targetTexture)
      .field("background", &Camera::background)
      .field("cullingMask", &Camera::cullingMask);
}

void Renderer::setColor(const Color& c) {
  if (materials.empty()) materials.push_back(c);
  else materials.front() = c;
}

bool Renderer::setMaterialColor(size_t slot, const Color& c) {
  if (slot >= materials.size()) return false;
  materials[slot] = c;
  return true;
}

void Renderer::registerType() {
  // These numbers must match the values of Renderer::Shape.
  Types::enumeration<Renderer::Shape>("Shape", {{"Box", 0}, {"Cylinder", 1}, {"Sphere", 2}, {"Capsule", 3},
                                                {"Plane", 4}, {"Sprite", 5}});
  ClassBuilder<Renderer>("Renderer")
      .field("shape", &Renderer::shape)
      .field("materials", &Renderer::materials)
      .property("color", &Renderer::color, &Renderer::setColor)
      .field("size", &Renderer::size)
      .field("offset", &Renderer::offset)
      .field("castShadows", &Renderer::castShadows);
}

namespace {
int gQuality = 5;
}

int Quality::level() { return gQuality; }
void Quality::setLevel(int l) { gQuality = std::clamp(l, 0, 5); }
void Quality::reset() { gQuality = 5; }
const char* Quality::name(int l) {
  static const char* names[] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
  // Clamped here too, since the level comes from the caller: 9 reads as "Ultra", -1 as "Very Low".
  return names[std::clamp(l, 0, 5)];
}
Quality::Settings Quality::settings(int l) {
  // Columns are resolution scale, msaa and shadows. Shadows start at level 2, full resolution and
  // msaa at level 3.
  static const Settings table[] = {{0.5f, 0, false}, {0.66f, 0, false}, {0.8f, 0, true},
                                   {1.0f, 2, true},  {1.0f, 4, true},   {1.0f, 8, true}};
  return table[std::clamp(l, 0, 5)];
}

}  // namespace mp
