// The dog's bite volume: switched on by a take-off, it closes itself after a short time or at its
// first contact; with `dontCloseBool` it has no timer and shows a dialogue object once.
#pragma once

#include "platform/component.h"

namespace mp {

class dogMouthAttack : public Component {
 public:
  bool dontCloseBool = false;
  Ref<GameObject> dialougueAtk;

  /// Opens the volume: the game runs again (time scale 1) and the timer starts.
  void onEnable() override;
  void update() override;
  void onTriggerEnter(Collider& other) override;

  static void registerType();

 private:
  void closeFunction();

  float timeMax = 0.3f;
  float currentTime = 1;
  bool toShow = false;
};

}  // namespace mp
