/*
 * Publishes itself on waking but looks the tagged object up only once, at start, so a player
 * object created later is not picked up here.
 */
#include "characters/player_manager.h"

#include "platform/engine.h"

namespace mp {

Ref<PlayerManager> PlayerManager::instance;

void PlayerManager::awake() { instance = this; }

void PlayerManager::start() { Player = Engine::current().findWithTag("Player"); }

void PlayerManager::registerType() {
  ClassBuilder<PlayerManager>("PlayerManager")
      .staticField("instance", &PlayerManager::instance)
      .field("Player", &PlayerManager::Player);
}

}  // namespace mp
