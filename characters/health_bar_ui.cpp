#include "characters/health_bar_ui.h"

namespace mp {

void HealthBarUi::start() { Cam = Camera::main(); }

void HealthBarUi::update() {
  Camera* cam = Cam.get();
  if (!cam) return;
  Vec3 at = cam->transform().position();
  // A marker at the camera itself has nothing to face and keeps its rotation.
  transform().lookAt(at);
  transform().setLocalScale(factor * math::distance(at, transform().position()));
}

void HealthBarUi::registerType() {
  ClassBuilder<HealthBarUi>("HealthBarUi").field("Cam", &HealthBarUi::Cam).field("factor", &HealthBarUi::factor);
}

}  // namespace mp
