/*
 * Turns each trigger entry into a log line and a CheckPointCrossed report; without an
 * ObjectivesHandler instance only the log line remains.
 */
#include "mission/check_point.h"

#include "mission/objectives_handler.h"
#include "platform/collider.h"
#include "platform/log.h"

namespace mp {

void CheckPoint::onTriggerEnter(Collider& other) {
  Log::info("Check Point Crossed " + other.gameObject().name());
  if (ObjectivesHandler::instance) ObjectivesHandler::instance->CheckPointCrossed();
}

void CheckPoint::registerType() { ClassBuilder<CheckPoint>("CheckPoint"); }

}  // namespace mp
