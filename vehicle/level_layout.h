// What both vehicle-mode level controllers are filled with by the GamePlay scene: the vehicles with
// their spots, one root per level, the intro cameras, the car controls and the chase camera, and
// the parkings that complete each level. Each controller registers these fields as its own; the
// steps both take with them are here too.
#pragma once

#include "platform/component.h"

#include <cstdint>
#include <vector>

namespace mp {

class LevelLayout : public Component {
 public:
  /// The selectable vehicles of the ten levels of the controller's range (entries 0 to 14).
  std::vector<Ref<GameObject>> vehicles;
  /// One root per level of the controller's range, the first level at 0.
  std::vector<Ref<GameObject>> Levels;
  /// The end position (the spot) of each vehicle, same index.
  std::vector<Ref<GameObject>> endPositions;
  /// The intro camera of each level; only levels 0 to 9 have one.
  std::vector<Ref<GameObject>> RotatorCamera;
  /// The on-screen car controls.
  Ref<GameObject> CarController;
  /// The chase camera rig.
  Ref<GameObject> CarCamera;
  /// Parkings that complete each level, indexed by the level number itself.
  std::vector<int32_t> LevelStaticCounts;

 protected:
  /// Shows vehicle `num` with its end position (vehicle_selection.h); null when a step was missing.
  GameObject* showVehicle(int32_t num) const;
  /// Play begins: the game-play music and the clock running.
  static void beginPlay();
  /// Registers the fields from `vehicles` to `CarCamera`, in that order, on the controller T.
  template <class T>
  static ClassBuilder<T>& registerLayout(ClassBuilder<T>& b) {
    return b.field("vehicles", &LevelLayout::vehicles)
        .field("Levels", &LevelLayout::Levels)
        .field("endPositions", &LevelLayout::endPositions)
        .field("RotatorCamera", &LevelLayout::RotatorCamera)
        .field("CarController", &LevelLayout::CarController)
        .field("CarCamera", &LevelLayout::CarCamera);
  }
};

}  // namespace mp
