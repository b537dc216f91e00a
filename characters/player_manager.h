// Publishes the scene's player object (the first active object tagged "Player") for others.
#pragma once

#include "platform/component.h"

namespace mp {

class PlayerManager : public Component {
 public:
  static Ref<PlayerManager> instance;
  Ref<GameObject> Player;

  void awake() override;
  void start() override;

  static void registerType();
};

}  // namespace mp
