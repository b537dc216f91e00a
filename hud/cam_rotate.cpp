/*
 * Aims first and steps second, so the sideways step is square to the line of sight just set.
 */
#include "hud/cam_rotate.h"

#include "platform/engine.h"

namespace mp {

void camrotate::update() {
  if (!Target) return;
  transform().lookAt(*Target);
  transform().translate(math::kRight * Time::deltaTime());
}

void camrotate::registerType() { ClassBuilder<camrotate>("camrotate").field("Target", &camrotate::Target); }

}  // namespace mp
