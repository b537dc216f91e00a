#include "characters/dog_mouth_attack.h"

#include "platform/engine.h"

namespace mp {

void dogMouthAttack::onEnable() {
  Time::setTimeScale(1);  // even under a panel that froze the game
  timeMax = 0.3f;
  currentTime = 0;
  gameObject().setActive(true);
}

void dogMouthAttack::update() {
  if (dontCloseBool) return;
  currentTime += Time::deltaTime();
  if (currentTime > timeMax) closeFunction();
}

void dogMouthAttack::onTriggerEnter(Collider&) {
  if (dontCloseBool) {
    if (toShow) return;  // shown once: from now on it stays open
    toShow = true;
    if (!dialougueAtk) return;  // no dialogue to show: no contact closes it
    dialougueAtk->setActive(true);
    gameObject().setActive(false);
    return;
  }
  if (GameObject* d = dialougueAtk.get()) d->setActive(false);
  gameObject().setActive(false);
}

void dogMouthAttack::closeFunction() { gameObject().setActive(false); }

void dogMouthAttack::registerType() {
  ClassBuilder<dogMouthAttack>("dogMouthAttack")
      .field("timeMax", &dogMouthAttack::timeMax)
      .field("currentTime", &dogMouthAttack::currentTime)
      .field("dontCloseBool", &dogMouthAttack::dontCloseBool)
      .field("dialougueAtk", &dogMouthAttack::dialougueAtk)
      .field("toShow", &dogMouthAttack::toShow);
}

}  // namespace mp
