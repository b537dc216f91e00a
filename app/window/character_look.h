// How the characters are drawn: the horse and its rider, the man on foot, the soldiers and the dog
// built from the renderer's primitives in the style of the vehicles (round limbs with knees and
// hooves or boots, faces, a helmet with its brim, a rifle with stock and barrel). Content gives
// each a rough set of boxes under "Model", named by part ("Torso", "LegFL", "Snout" ...); each part
// is drawn in its own place and pose, so the legs still swing and the body still bobs, rears and
// falls as the game moves those parts.
#pragma once

#include "platform/math.h"

#include <vector>

namespace mp {

class GameObject;

class CharacterLook {
 public:
  enum class Kind { Person, Horse, Dog };
  /// A primitive in world space: mesh in the order of Renderer::Shape.
  struct Part {
    int mesh;
    Mat4 model;
    Color color;
    bool castShadows;
    int layer;  ///< the content part's, for the cameras' culling masks
  };

  /// Whether `root` is a character drawn by the look: a "Model" child holding a "Torso" (a person),
  /// a "Barrel" (a horse, its rider on it) or a "Snout" (a dog).
  static bool isCharacter(const GameObject& root);
  /// The look of every shown part of the character's model, and the part objects it stands in
  /// for (to be left out of the plain drawing). Parts with no look of their own are left alone.
  /// Farther than kDetailDistance from `eye` the small details (faces, straps, joints) are left
  /// out: a few pixels each, they would cost as much to draw as the rest.
  static void build(const GameObject& root, const Vec3& eye, std::vector<Part>& out,
                    std::vector<const GameObject*>& replaced);
  static constexpr float kDetailDistance = 25;
};

}  // namespace mp
