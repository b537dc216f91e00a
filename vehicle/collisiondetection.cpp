#include "vehicle/collisiondetection.h"

#include "platform/collider.h"
#include "platform/log.h"
#include "vehicle/game_controller1.h"
#include "vehicle/ui_manager.h"

namespace mp {

void collisiondetection::onTriggerEnter(Collider& other) {
  if (other.gameObject().tag() != "Miltary") return;
  Log::info("Miltary");
  if (!GameController1::instance || !GameController1::instance->JoyStick) return;
  GameController1::instance->JoyStick->setActive(false);
  invoke("waitfail", 3);
}

// The panel manager keeps one result per level, so a second entry due in the same frame (or any
// later one) fails nothing twice.
void collisiondetection::waitfail() {
  if (UiManager::instance) UiManager::instance->OnFail();
}

void collisiondetection::registerType() {
  ClassBuilder<collisiondetection>("collisiondetection").op("waitfail", &collisiondetection::waitfail);
}

}  // namespace mp
