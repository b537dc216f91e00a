// Cameras and what they see: the main camera, perspective or orthographic, an optional target
// texture (the minimap draws into one). The window's renderer draws through them; headless they
// only hold their settings.
#pragma once

#include "platform/component.h"

#include <string>
#include <vector>

namespace mp {

class Camera : public Component {
 public:
  bool orthographic = false;
  float orthographicSize = 5;
  float fieldOfView = 60;
  float nearClip = 0.3f, farClip = 1000;
  float depth = 0;
  /// Name of the render texture this camera draws into; empty: the screen.
  std::string targetTexture;
  Color background{0.45f, 0.6f, 0.8f, 1};
  /// Layers this camera draws.
  int32_t cullingMask = -1;

  /// The enabled camera tagged "MainCamera" on an active object (the first in hierarchy order).
  static Camera* main();
  /// Every enabled camera on an active object, lowest depth first.
  static std::vector<Camera*> allEnabled();

  /// World point to screen pixels (y up from the bottom) for a screen of w x h; z is the depth.
  Vec3 worldToScreenPoint(const Vec3& p, float w, float h) const;
  Mat4 viewMatrix() const;
  Mat4 projectionMatrix(float aspect) const;

  static void registerType();
};

/// Something drawn: a primitive mesh or a flat sprite (painted markings), with the colours of its
/// material slots.
class Renderer : public Component {
 public:
  enum class Shape : int { Box = 0, Cylinder = 1, Sphere = 2, Capsule = 3, Plane = 4, Sprite = 5 };
  Shape shape = Shape::Box;
  /// One colour per material slot. Slot 0 is the primitive's own colour (`color`); the window draws
  /// slot k of n as the k-th of n equal bands of the primitive from the bottom up. Each renderer
  /// holds its own list: a copy of a template changes apart from every other copy.
  std::vector<Color> materials{Color{}};
  /// Slot 0's colour (white when the renderer has no slot).
  Color color() const { return materials.empty() ? Color{} : materials.front(); }
  /// Sets slot 0's colour, making the slot if there is none.
  void setColor(const Color& c);
  /// The colour of a slot; false, with nothing changed, when the renderer has no such slot.
  bool setMaterialColor(size_t slot, const Color& c);
  /// Size of the primitive before the object's scale (a unit primitive by default).
  Vec3 size{1, 1, 1};
  Vec3 offset{0, 0, 0};
  bool castShadows = true;

  static void registerType();
};

/// The six quality levels (0 lowest .. 5 highest) and what the renderer does at each.
class Quality {
 public:
  static int level();
  static void setLevel(int level);  ///< clamped to 0..5
  static const char* name(int level);
  /// What the window's renderer does at a level.
  struct Settings {
    float resolutionScale;
    int msaa;
    bool shadows;
  };
  static Settings settings(int level);
  static void reset();
};

}  // namespace mp
