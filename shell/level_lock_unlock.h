// The level panel's locks: one lock overlay per level, shown over every level the selected mode
// has not opened yet, refreshed each time the panel is enabled.
#pragma once

#include "platform/component.h"
#include "platform/ui.h"

#include <vector>

namespace mp {

class LevelLockUnlock : public Component {
 public:
  /// Element i covers level i.
  std::vector<Ref<Button>> LevelsLocks;

  void onEnable() override;

  static void registerType();
};

}  // namespace mp
