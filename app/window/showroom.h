// The menu's showroom: the showcase entry the selector shows is a box on screen; the window draws
// the vehicle that entry names in it (the renderer turns it slowly on a turntable), built with the
// same models as the vehicles in play.
#pragma once

#include "app/window/vehicle_look.h"
#include "platform/handle.h"
#include "platform/ui.h"

#include <optional>
#include <string>
#include <cstdint>
#include <vector>

namespace mp {

class GameObject;
class PlayerCarsSpecUI;
class Scene;

class Showroom {
 public:
  /// One showcase entry on screen and what stands in it.
  struct Stage {
    const GameObject* entry = nullptr;
    ScreenRect rect;
    /// The vehicle template the entry names ("Jeep", "Tank", "Truck").
    std::string templateName;
    /// A truck shown as the fuel tanker: a tank on its bed instead of the canvas.
    bool fuelTanker = false;
    /// The entry's colour: the backdrop of the box.
    Color backdrop;
  };

  /// The entries shown now, one per showcase selector whose index points at a shown entry that
  /// names a vehicle. The selectors are looked up again only when the active scene changes.
  std::vector<Stage> stages();

  /// The template an entry's name points to: a name holding "Tank" the tank, "Truck" the truck,
  /// "Jeep" the jeep; empty for anything else.
  static std::string templateFor(const std::string& entryName);
  /// The model of a stage's vehicle, as it stands in its template (wheels where content put them);
  /// nullopt when the template is missing or describes no vehicle.
  static std::optional<VehicleLook::Source> sourceFor(const Stage& stage);

 private:
  uint64_t load_ = 0;
  std::vector<Ref<PlayerCarsSpecUI>> selectors_;
};

}  // namespace mp
