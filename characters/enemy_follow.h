// A soldier: a navigation agent that chases its target once it is within the look radius, walks
// or idles by the player's forward deflection of the joystick, and turns to face the target once
// it has arrived.
#pragma once

#include "platform/animator.h"
#include "platform/component.h"
#include "platform/nav_agent.h"

namespace mp {

class EnemyFollow : public Component {
 public:
  /// The most recently woken soldier.
  static Ref<EnemyFollow> instance;

  float LookRadius = 10;
  /// What is chased; the level controller writes it.
  Ref<Transform> target;
  Ref<Animator> anim;

  void awake() override;
  /// Takes the agent of its own object.
  void start() override;
  /// The chase step.
  void update() override;
  /// A red wire sphere of the look radius, while the soldier is the selected object.
  void onDrawGizmosSelected() override;

  /// Turn rate of the facing step, share per second of frame time.
  static constexpr float kFaceRate = 5;

  static void registerType();

 private:
  void FaceTarget();
  Ref<NavAgent> agent;
};

}  // namespace mp
