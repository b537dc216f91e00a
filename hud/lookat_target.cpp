/*
 * A repeating timer rather than update drives the pointing, so the pointer holds its angle between
 * steps.
 */
#include "hud/lookat_target.h"

namespace mp {

void LookatTarget::start() { invokeRepeating("PointToTarget", kPeriod, kPeriod); }

void LookatTarget::PointToTarget() {
  if (!Target || !DummyArrow) return;
  DummyArrow->lookAt(*Target);
  // The yaw is local on both sides, so it carries over unchanged only if both parents are oriented
  // alike.
  transform().setLocalEulerAngles({0, DummyArrow->localEulerAngles().y, 0});
}

void LookatTarget::registerType() {
  ClassBuilder<LookatTarget>("LookatTarget")
      .field("Target", &LookatTarget::Target)
      .field("DummyArrow", &LookatTarget::DummyArrow)
      .op("PointToTarget", &LookatTarget::PointToTarget);
}

}  // namespace mp
