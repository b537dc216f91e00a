// The vehicle package's scene registry: which car controller the player drives now.
#pragma once

#include "platform/component.h"

namespace mp {

class CarController;

/// Holds the active player vehicle; a scene may carry one as a component, but the registry is static.
class VehicleRegistry : public Component {
 public:
  /// The car controller that takes the on-screen car controls; null: none.
  static Ref<CarController> activePlayer;
  static void setActivePlayer(CarController* c);
  static CarController* active();

  static void registerType();
};

}  // namespace mp
