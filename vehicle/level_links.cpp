/*
 * Each call searches from the object it is given for the component it needs and changes that
 * component; if there is none, the call changes nothing. Only the soldier and rider calls tell the
 * caller whether the component was found.
 */
#include "vehicle/level_links.h"

#include "characters/character_controller.h"
#include "characters/enemy_follow.h"
#include "characters/horse_controller.h"
#include "hud/cam_follow.h"
#include "hud/smooth_follow_arrow.h"
#include "hud/typing.h"
#include "platform/component.h"
#include "vehicle/part_switches.h"

namespace mp::links {

void typeMessage(GameObject& text, const std::string& msg, float startTime) {
  if (auto* typing = text.getComponent<Typing>()) typing->Typer(msg, startTime);
}

void pointArrow(GameObject& mapPlayer, Transform* target) {
  if (auto* arrow = mapPlayer.getComponent<SmoothFollowArrow1>()) arrow->target.reset(target);
}

void followBody(GameObject& camera, Transform* body) {
  auto* follow = camera.getComponentInChildren<CamFollow>(true);
  if (follow && follow->target.get() != body) follow->target.reset(body);
}

bool pointSoldier(GameObject& soldier, Transform* target) {
  auto* enemy = soldier.getComponent<EnemyFollow>();
  if (!enemy) return false;
  enemy->target.reset(target);
  return true;
}

bool stopRider(GameObject& from) {
  // The && fixes the order. If the horse controller is found but the rider controller is not, the
  // result is false although the horse controller is already off.
  return switchAbove<Horse_Controller>(from, false) && switchAbove<Character_Controller>(from, false);
}

}  // namespace mp::links
