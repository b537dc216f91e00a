// A checkpoint: a trigger volume that reports every entry to the mission table. It has no filter
// and stays active after a crossing, so every entry counts.
#pragma once

#include "platform/component.h"

namespace mp {

class CheckPoint : public Component {
 public:
  void onTriggerEnter(Collider& other) override;
  static void registerType();
};

}  // namespace mp
