#include "characters/enemy_follow.h"

#include "characters/horse_controller.h"
#include "platform/debug_draw.h"
#include "platform/engine.h"

namespace mp {

Ref<EnemyFollow> EnemyFollow::instance;

void EnemyFollow::awake() { instance = this; }

void EnemyFollow::start() { agent = getComponent<NavAgent>(); }

void EnemyFollow::update() {
  Transform* t = target.get();
  NavAgent* a = agent.get();
  if (!t || !a) return;
  Vec3 goal = t->position();
  float d = math::distance(goal, transform().position());
  if (!(d <= LookRadius)) return;
  a->setDestination(goal);
  if (!anim) return;
  // A target that is no horse (a vehicle) has no joystick input: it reads as none, so the soldier
  // stands idle and still turns to face it.
  const Horse_Controller* horse = t->gameObject().getComponent<Horse_Controller>();
  float input = horse ? horse->inputMove : 0.0f;
  anim->play(input >= 0.2f ? "Walk" : "Idle");
  if (d <= a->stoppingDistance) FaceTarget();
}

void EnemyFollow::onDrawGizmosSelected() { Gizmos::wireSphere(transform().position(), LookRadius, {1, 0, 0, 1}); }

void EnemyFollow::FaceTarget() {
  Transform& me = transform();
  Vec3 dir = math::normalize(target->position() - me.position());
  Vec3 flat(dir.x, 0, dir.z);
  // Straight above or below there is no heading to face: the soldier keeps its own.
  Quat wanted = math::lookRotation(flat, math::kUp, me.rotation());
  me.setRotation(math::slerp(me.rotation(), wanted, std::min(Time::deltaTime() * kFaceRate, 1.0f)));
}

void EnemyFollow::registerType() {
  ClassBuilder<EnemyFollow>("EnemyFollow")
      .field("LookRadius", &EnemyFollow::LookRadius)
      .field("target", &EnemyFollow::target)
      .field("agent", &EnemyFollow::agent)
      .staticField("instance", &EnemyFollow::instance)
      .field("anim", &EnemyFollow::anim);
}

}  // namespace mp
