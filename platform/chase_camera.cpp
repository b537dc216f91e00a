/*
 * Places the camera behind and above a followed transform once per late update. Target choice and
 * placement are separate: one helper picks the transform, another computes the pose, taking either
 * the frame time to ease by or 1 to jump. A jump happens on request, on the first update and
 * whenever the followed transform changes.
 */
#include "platform/chase_camera.h"

#include "platform/car_controller.h"
#include "platform/engine.h"
#include "platform/vehicle_registry.h"

#include <algorithm>
#include <cmath>

namespace mp {

void ChaseCamera::setTarget(Ref<GameObject> object) {
  GameObject* o = object.get();
  target.reset(o ? &o->transform() : nullptr);
  // The jump waits for the next late update, so it uses the pose the target has by then.
  snapNext_ = true;
}

void ChaseCamera::snap() { follow(1); }

Transform* ChaseCamera::followed() const {
  CarController* car = VehicleRegistry::active();
  Transform* driven = car && car->gameObject().activeInHierarchy() ? &car->transform() : nullptr;
  Transform* given = target.get();
  if (followActivePlayer && driven) return driven;
  return given ? given : driven;
}

void ChaseCamera::follow(float t) {
  Transform* tt = followed();
  if (!tt) return;
  if (tt != last_.get()) {
    last_.reset(tt);
    t = 1;
  }
  Transform& me = transform();
  Vec3 goal = tt->position();
  float wantedYaw = tt->eulerAngles().y;
  // The step is a share of the remaining angle: at damping 3 and a 0.02 s frame, 6% of it. The
  // clamp stops a long frame from overshooting.
  float yaw = math::lerpAngle(me.eulerAngles().y, wantedYaw, std::clamp(t * rotationDamping, 0.0f, 1.0f));
  if (t >= 1) yaw = wantedYaw;
  float wantedHeight = goal.y + height;
  float y = t >= 1 ? wantedHeight : math::lerp(me.position().y, wantedHeight, std::clamp(t * heightDamping, 0.0f, 1.0f));
  // This vector points forward along the eased yaw, so subtracting it lands behind the target.
  Vec3 back = math::euler(0, yaw, 0) * math::kForward * distance;
  Vec3 pos = goal - back;
  pos.y = y;
  me.setPosition(pos);
  me.lookAt(goal + Vec3(0, lookHeight, 0));
}

void ChaseCamera::lateUpdate() {
  if (snapNext_) {
    snapNext_ = false;
    follow(1);
    return;
  }
  follow(Time::deltaTime());
}

void ChaseCamera::registerType() {
  ClassBuilder<ChaseCamera>("ChaseCamera")
      .field("target", &ChaseCamera::target)
      .field("followActivePlayer", &ChaseCamera::followActivePlayer)
      .field("distance", &ChaseCamera::distance)
      .field("height", &ChaseCamera::height)
      .field("lookHeight", &ChaseCamera::lookHeight)
      .field("heightDamping", &ChaseCamera::heightDamping)
      .field("rotationDamping", &ChaseCamera::rotationDamping)
      .op("SetTarget", &ChaseCamera::setTarget)
      .op("Snap", &ChaseCamera::snap);
}

}  // namespace mp
