// The splash scene's loading bar: it fills over 15 seconds of game time, then the main menu
// (build index 1) loads.
#pragma once

#include "platform/component.h"
#include "platform/ui.h"

namespace mp {

class SplashLoading : public Component {
 public:
  static constexpr double kSeconds = 15;

  Ref<Image> Loadingbar;
  /// Scaled time since the game started, taken when the splash starts.
  float startTime = 0;

  void start() override;
  Routine Loading();

  static void registerType();
};

}  // namespace mp
