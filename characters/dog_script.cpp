/*
 * Runs the dog's jump once a frame: test the ground, then either take off or lose vertical speed,
 * and finally move by the resulting velocity. It borrows the animator and mover held by the
 * walking controller found in start, and skips the whole frame if any of them is absent. The
 * velocity persists between frames, which is what forms the arc.
 */
#include "characters/dog_script.h"

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics.h"

namespace mp {

void dogScript::start() { cc_ = getComponent<Character_Controller>(); }

bool dogScript::GroundedFunct() const {
  // From a little above the dog's feet straight down; trigger volumes are no ground.
  RaycastHit hit;
  Vec3 from = transform().position() + Vec3(0, 0.2f, 0);
  // With the default radius of 0.2 the sphere starts with its lowest point at the dog's position
  // and sweeps 0.3 further down. A mask of -1 converts to all bits set.
  return Physics::sphereCast(from, radius, -math::kUp, dist, hit, static_cast<uint32_t>(ground), QueryTriggers::Ignore);
}

void dogScript::Jump() {
  Character_Controller* cc = cc_.get();
  if (!cc || !cc->animator_ || !cc->controller_) return;
  Animator& anim = *cc->animator_;
  Grounded = GroundedFunct();
  anim.setBool("Grounded", Grounded);
  if (Input::getKeyDown("I") && Grounded) {
    moveDirection = transform().transformDirection(jumpVector);
    anim.setBool("Jump", true);
    anim.play("IdleJump");
    transform().setPosition(transform().position() + transform().forward() * forwardOffset);
    if (GameObject* mouth = mouthSphere.get()) mouth->setActive(true);
  } else {
    // Never reset on landing: standing, the mover's collision holds the dog up.
    anim.setBool("Jump", false);
    // An upright take-off at 14 losing 0.75 a frame turns downward on the 19th frame after it.
    moveDirection.y -= downAccel;
  }
  if (CharacterMover* mover = cc->controller_.get()) mover->move(moveDirection * Time::deltaTime());
}

void dogScript::registerType() {
  ClassBuilder<dogScript>("dogScript")
      .field("cc_", &dogScript::cc_)
      .field("radius", &dogScript::radius)
      .field("dist", &dogScript::dist)
      .field("ground", &dogScript::ground)
      .field("jumpVector", &dogScript::jumpVector)
      .field("forwardOffset", &dogScript::forwardOffset)
      .field("downAccel", &dogScript::downAccel)
      .field("moveDirection", &dogScript::moveDirection)
      .field("Grounded", &dogScript::Grounded)
      .field("mouthSphere", &dogScript::mouthSphere)
      .op("Jump", &dogScript::Jump);
}

}  // namespace mp
