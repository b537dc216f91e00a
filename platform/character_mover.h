// The capsule character mover: a body that moves only when told to, sliding along what it meets,
// climbing steps up to a set height and walking slopes up to a set angle. It is itself a (capsule)
// collider, so rays and triggers see it; a disabled mover is out of the world and does not move.
#pragma once

#include "platform/collider.h"

namespace mp {

/// Which sides the last move touched.
enum MoveFlags : int { kMoveNone = 0, kMoveSides = 1, kMoveAbove = 2, kMoveBelow = 4 };

class CharacterMover : public Collider {
 public:
  float radius = 0.5f;
  float height = 2;
  /// Tallest step climbed without a jump.
  float stepOffset = 0.3f;
  /// Steepest slope, in degrees, that counts as ground.
  float slopeLimit = 45;
  /// Gap kept between the capsule and what it touches.
  float skinWidth = 0.02f;

  /// Moves by a displacement at once, sliding along what it meets; returns MoveFlags. Nothing while
  /// disabled or inactive.
  int move(const Vec3& displacement);
  /// Moves with a velocity (units per second) over the frame time, ignoring its vertical part and
  /// falling under gravity while not grounded; returns whether it is grounded afterwards.
  bool simpleMove(const Vec3& velocity);
  /// Whether the last move ended on ground.
  bool grounded() const { return grounded_; }
  /// Velocity of the last move (displacement over frame time).
  Vec3 velocity() const { return velocity_; }
  int collisionFlags() const { return flags_; }

  ShapeDesc shape() const override;
  void onEnable() override;

  static void registerType();

 private:
  /// What stays the same through one move: the capsule's rotation and the cosine of the slope limit.
  struct Fixed {
    Quat rotation;
    float cosLimit;
  };
  Vec3 slide(const Fixed& fixed, Vec3 from, Vec3 delta, int iterations, bool flatten, int& flags, bool& ground);
  bool grounded_ = false;
  int flags_ = 0;
  Vec3 velocity_{0};
  float fallSpeed_ = 0;
  Vec3 lastHitPoint_{0};
  Vec3 lastHitNormal_{0};
};

}  // namespace mp
