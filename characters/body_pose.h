// Shows a character's state machine on its visible parts, as an animation clip would: the legs
// swing and the body bobs while it walks, the body tips back for a rear-up and falls onto its side
// for "dead". It moves only child parts of the model, never the body that collides.
#pragma once

#include "platform/animator.h"
#include "platform/component.h"

#include <string>
#include <vector>

namespace mp {

class BodyPose : public Component {
 public:
  /// The state machine shown; when absent, the one on this object or above, taken at start.
  Ref<Animator> animator;
  /// The part that bobs, rears and falls (the model's root under the body).
  Ref<Transform> body;
  /// Legs, swung in turn: even entries forward while odd ones go back.
  std::vector<Ref<Transform>> legs;
  /// When set, it walks while in this state; otherwise while the float "Speed" is above 0.
  std::string walkState;
  /// Swing of each leg either way, degrees.
  float stride = 28;
  /// Rise of the body at each step, scene units.
  float bob = 0.06f;
  /// Steps per second.
  float cadence = 2.2f;
  std::string rearState = "horse_rear_up";
  /// How far the body tips back at the top of a rear-up, degrees, and how long it lasts.
  float rearAngle = 40;
  float rearTime = 1.2f;
  std::string deadState = "dead";
  /// How far the body rolls onto its side, degrees, and how long the fall takes.
  float deadAngle = 90;
  float fallTime = 0.6f;

  void start() override;
  void lateUpdate() override;

  static void registerType();

 private:
  struct Rest {
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
  };
  /// What a part was last given and from what: the rest is fixed between takeRest() calls, so the
  /// same key gives the same pose, and a part still holding that pose needs no write (a watched
  /// one is written all the same, so that its watcher hears of it as before).
  struct Written {
    struct Key {
      Vec3 offset{0};  ///< added to the rest position (the body only)
      Vec3 angles{0};  ///< Euler angles of the turn after the rest rotation, when `tilted`
      bool tilted = false;
    };
    bool valid = false;
    Key key;
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    /// Whether `t` holds what the key gave last time (its position too, `withPosition`).
    bool holds(const Transform& t, const Key& k, bool withPosition) const;
    void take(const Transform& t, const Key& k);
  };
  void takeRest();
  std::vector<Rest> legRest_;
  std::vector<Written> legWritten_;
  Written bodyWritten_;
  Rest bodyRest_;
  bool rested_ = false;
  float phase_ = 0;
};

}  // namespace mp
