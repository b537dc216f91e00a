// The calls of the vehicle mode into the HUD and the characters: the typed level message, the
// minimap's target arrow, the soldiers' target and the rider's controllers. Gathered here so that
// the level code reads as its tables and the other folders are named in one place.
#pragma once

#include "platform/object.h"

#include <string>

namespace mp::links {

/// Types `msg` on the typewriter of `text`, starting after `startTime` seconds.
void typeMessage(GameObject& text, const std::string& msg, float startTime);
/// Points the minimap arrow on `mapPlayer` at `target`.
void pointArrow(GameObject& mapPlayer, Transform* target);
/// Points the follow camera on `camera` (or below it) at `body`.
void followBody(GameObject& camera, Transform* body);
/// Points the soldier `soldier` at `target`; false when it is no soldier.
bool pointSoldier(GameObject& soldier, Transform* target);
/// Disables the horse controller, then the rider controller, on `from` or its parents; false
/// (and the second left alone) when the first is missing.
bool stopRider(GameObject& from);

}  // namespace mp::links
