// A gate that swings open the first time something drives into its trigger volume.
#pragma once

#include "platform/component.h"

namespace mp {

class GateOpening : public Component {
 public:
  void onTriggerEnter(Collider& other) override;
  Routine OpenGate();
  static void registerType();
};

}  // namespace mp
