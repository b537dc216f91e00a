/*
 * Measures how long every checker point has had a target below it and reports once that time
 * reaches ParkingTime. update casts the rays, fills or resets the gauge made in start, and calls
 * ParkIt; from then on Parked makes it return at once. The hold must be unbroken: one frame with a
 * miss puts the time back to 0.
 */
#include "mission/parker.h"

#include "mission/objectives_handler.h"
#include "mission/remove_parker_visiblilty.h"
#include "platform/car_controller.h"
#include "platform/collider.h"
#include "platform/debug_draw.h"
#include "platform/engine.h"

namespace mp {

void Parker::start() {
  Parked = false;
  if (!ParkingImage_prefab) return;
  ParkingImage_Inst = Objects::instantiate(*ParkingImage_prefab);
  ParkingImage_Inst->setActive(false);
  ParkImg = ParkingImage_Inst->getComponentInChildren<Image>(true);
}

void Parker::update() {
  if (Parked) return;
  count = 0;
  const Vec3 down(0, -1, 0);
  for (Ref<Transform>& point : CheckerPoints) {
    // An empty slot casts no ray but still counts in the size compared below, so it keeps the
    // vehicle from parking.
    if (!point) continue;
    RaycastHit h;
    bool found = Physics::raycast(point->position(), down, RayLenth, h, static_cast<uint32_t>(TargetLayer));
    // Overwritten for each point, so ParkIt sees the hit of the last assigned one.
    hit = found ? KeptRaycastHit(h) : KeptRaycastHit{};
    if (found) ++count;
  }
  if (count >= static_cast<int32_t>(CheckerPoints.size())) {
    if (ParkingImage_Inst) ParkingImage_Inst->setActive(true);
    // Compared before adding: the report comes one frame after the gauge is full.
    if (timeParked >= ParkingTime) {
      Parked = true;
      ParkIt();
    } else {
      timeParked += Time::deltaTime();
    }
    if (ParkImg) ParkImg->setFill(timeParked / ParkingTime);
  } else {
    if (ParkingImage_Inst) ParkingImage_Inst->setActive(false);
    timeParked = 0;
  }
}

void Parker::onDrawGizmos() {
  const Color red{1, 0, 0, 1};
  for (const Ref<Transform>& point : CheckerPoints) {
    if (!point) continue;
    Vec3 p = point->position();
    Gizmos::sphere(p, 0.3f, red);
    Gizmos::line(p, p + math::kUp * -RayLenth, red);
  }
}

void Parker::ParkIt() {
  // The markings are looked up on the object that was hit; a spot without that component is still
  // accepted.
  if (hit.collider)
    if (auto* spot = hit.collider->gameObject().getComponent<RemoveParkerVisiblilty>()) spot->RemoveVisibility();
  if (auto* car = getComponentInParent<CarController>(true)) car->control = false;
  // The form without a delay also suits a middle objective, where the next one starts at once.
  if (ObjectivesHandler::instance) ObjectivesHandler::instance->Progressed();
  // The full gauge stays visible for one more second, as update no longer touches it.
  if (ParkingImage_Inst) Objects::destroy(ParkingImage_Inst.get(), 1);
}

void Parker::registerType() {
  ClassBuilder<Parker>("Parker")
      .field("ParkingImage_prefab", &Parker::ParkingImage_prefab)
      .field("ParkingImage_Inst", &Parker::ParkingImage_Inst)
      .field("ParkImg", &Parker::ParkImg)
      .field("ParkingTime", &Parker::ParkingTime).notNegative()
      .field("TargetLayer", &Parker::TargetLayer)
      .field("RayLenth", &Parker::RayLenth)
      .field("count", &Parker::count)
      .field("CheckerPoints", &Parker::CheckerPoints)
      .field("Parked", &Parker::Parked)
      .field("timeParked", &Parker::timeParked)
      .field("hit", &Parker::hit)
      .op("ParkIt", &Parker::ParkIt);
}

}  // namespace mp
