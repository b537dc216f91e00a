/*
 * Hands registration on to each class's own registerType, so the function here only settles which
 * classes take part. Adding a component class takes its include and one more call.
 */
#include "characters/characters_types.h"

#include "characters/body_pose.h"
#include "characters/character_controller.h"
#include "characters/dog_mouth_attack.h"
#include "characters/dog_script.h"
#include "characters/enemy_follow.h"
#include "characters/health_bar_ui.h"
#include "characters/horse_controller.h"
#include "characters/player_manager.h"

namespace mp {

void registerCharactersTypes() {
  Character_Controller::registerType();
  Horse_Controller::registerType();
  dogScript::registerType();
  dogMouthAttack::registerType();
  EnemyFollow::registerType();
  HealthBarUi::registerType();
  PlayerManager::registerType();
  BodyPose::registerType();
}

}  // namespace mp
