#include "characters/health_bar_ui.h"

namespace mp {

void HealthBarUi::start() { Cam = Camera::main(); }

void HealthBarUi::update() {
  Camera* cam = Cam.get();
  if (!cam) return;
  Transform& me = transform();
  const Transform& camT = cam->transform();
  // What follows is a function of the two chains of local poses and the factor alone: found as it
  // was left last frame (the marker's own rotation and scale included), it would write what is
  // already there. A watched marker is always written, so that its watcher hears of it as before.
  if (!me.watched() && math::sameBits(factor, factorSeen_) && barSeen_.same(me) &&
      camSeen_.same(camT))
    return;
  Vec3 at = camT.position();
  // A marker at the camera itself has nothing to face and keeps its rotation.
  me.lookAt(at);
  me.setLocalScale(factor * math::distance(at, me.position()));
  factorSeen_ = factor;
  barSeen_.take(me);
  camSeen_.take(camT);
}

void HealthBarUi::registerType() {
  ClassBuilder<HealthBarUi>("HealthBarUi").field("Cam", &HealthBarUi::Cam).field("factor", &HealthBarUi::factor);
}

}  // namespace mp
