// A self-running percentage bar: fills at a set speed, then reads "Done".
#pragma once

#include "platform/component.h"

namespace mp {

class ParkingLoading : public Component {
 public:
  /// Set when the component wakes.
  static Ref<ParkingLoading> instance;

  /// Carries the bar image (fill 0 to 1).
  Ref<Transform> LoadingBar;
  /// Carries the percentage text.
  Ref<Transform> TextIndicator;
  /// Shown while the bar is still filling.
  Ref<Transform> TextLoading;

  void awake() override;
  void update() override;
  static void registerType();

 private:
  float CurrentAmount = 0;  ///< percent
  float Speed = 0;          ///< percent per second
};

}  // namespace mp
