// How a vehicle is drawn: the jeep, tank and truck built from the renderer's primitives into
// models that read at a glance (round wheels that roll and steer with the physics, a roll bar,
// tracks, a turret, a canvas-covered bed). Content gives each vehicle a rough stack of boxes named
// by part ("Body", "Cabin", "Turret", "Cab", "Wheel0" ...); the look is sized from those parts and
// drawn in their place, so a level's vehicle keeps its size, colours and collider.
#pragma once

#include "platform/car_controller.h"
#include "platform/math.h"

#include <optional>
#include <string>
#include <vector>

namespace mp {

class GameObject;

class VehicleLook {
 public:
  enum class Kind { Jeep, Tank, Truck };
  /// A primitive of the model: mesh in the order of Renderer::Shape, placed in the vehicle's local
  /// space (unit mesh -> vehicle).
  struct Part {
    int mesh;
    Mat4 local;
    Color color;
  };
  /// A rough content part: its box in the vehicle's local space and its colour.
  struct Box {
    Vec3 centre{0}, size{0};
    Color color;
    Mat4 frame{1};  ///< the part object's frame relative to the vehicle (a turret may turn)
    bool present = false;
  };
  /// What a vehicle's content says about it.
  struct Source {
    Kind kind = Kind::Jeep;
    Box body, cabin, spare, turret, barrel, trackL, trackR, cab, canvas;
    std::vector<CarController::WheelState> wheels;
    float wheelRadius = 0.4f;
    /// A truck that carries a fuel tank on its bed (in place of a canvas).
    bool tanker = false;
  };

  /// The vehicle described by `root`'s parts: a "Turret" makes a tank, a "Cab" a truck, a "Cabin"
  /// a jeep; each needs a "Body" and at least one "Wheel0"/"Wheel1"... or a car controller. The
  /// wheels are the physics' where a car controller drives them, else where content put them.
  static std::optional<Source> describe(GameObject& root);
  /// Whether this direct child (or the turret's barrel) of a described vehicle is drawn by the look.
  static bool replaces(const std::string& partName);
  /// The model's primitives.
  static std::vector<Part> build(const Source& s);
};

}  // namespace mp
