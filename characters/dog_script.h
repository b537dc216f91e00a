// The dog's jump: a ground test each frame, a take-off on the frame the I key goes down (with a
// small forward nudge and the bite volume switched on), and the dog's own vertical motion through
// the capsule mover of its walking controller. The walking itself is the Character_Controller's.
#pragma once

#include "characters/character_controller.h"

namespace mp {

class dogScript : public Component {
 public:
  float radius = 0.2f;
  float dist = 0.3f;
  int32_t ground = -1;  ///< layer mask; all layers
  Vec3 jumpVector{0, 14, 0};
  float forwardOffset = 0.1f;
  /// Taken off the vertical velocity every frame without a take-off (per frame, not per second).
  float downAccel = 0.75f;
  Ref<GameObject> mouthSphere;

  /// Takes the walking controller of its own object.
  void start() override;
  void update() override { Jump(); }
  /// The ground test, the take-off and the dog's own move, once a frame.
  void Jump();

  const Vec3& velocity() const { return moveDirection; }
  bool grounded() const { return Grounded; }

  static void registerType();

 private:
  bool GroundedFunct() const;

  Ref<Character_Controller> cc_;
  Vec3 moveDirection{0};
  bool Grounded = false;
};

}  // namespace mp
