// The engine's own component classes, registered once per process.
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/car_controller.h"
#include "platform/character_mover.h"
#include "platform/chase_camera.h"
#include "platform/collider.h"
#include "platform/engine.h"
#include "platform/nav_agent.h"
#include "platform/real_time_fill.h"
#include "platform/rigid_body.h"
#include "platform/ui.h"
#include "platform/vehicle_registry.h"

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
  RealTimeFill::registerType();
  Collider::registerType();
  RigidBody::registerType();
  CharacterMover::registerType();
  CarController::registerType();  // before the registry: its static field refers to this class
  VehicleRegistry::registerType();
  NavAgent::registerType();
  ChaseCamera::registerType();
  Animator::registerType();
}

}  // namespace mp
