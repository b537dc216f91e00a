// The engine's own component classes, registered once per process.
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace mp {

void registerPlatformTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  ClassBuilder<Component>("Component").property("enabled", &Component::enabled, &Component::setEnabled);
  SoundSource::registerType();
  Camera::registerType();
  Renderer::registerType();
  Canvas::registerType();
  RectLayout::registerType();
  Label::registerType();
  Image::registerType();
  Button::registerType();  // before the other widgets: it registers the binding record
  Slider::registerType();
  Toggle::registerType();
}

}  // namespace mp
