// The engine's own component classes, registered once per process.
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/engine.h"

namespace mp {

void registerPlatformTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  ClassBuilder<Component>("Component").property("enabled", &Component::enabled, &Component::setEnabled);
  SoundSource::registerType();
  Camera::registerType();
  Renderer::registerType();
}

}  // namespace mp
