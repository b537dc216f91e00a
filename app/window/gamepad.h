// A gamepad through SDL's game controller API: the left stick steers (through the player's
// steering sensitivity) and, in the rider levels, pushes the on-screen joystick; the right trigger
// is the throttle and the left the brake (held at a standstill it reverses, as the pads do). Pads
// can come and go while the game runs; the first one plugged in drives.
#pragma once

#include "platform/input.h"
#include "platform/math.h"
#include "platform/non_copyable.h"

#include <memory>

namespace mp {

/// One reading of a pad: sticks in -1..1 (y up), triggers in 0..1.
struct PadReading {
  float leftX = 0, leftY = 0;
  float leftTrigger = 0, rightTrigger = 0;
};

/// What a reading asks of the game: the car controls, and the joystick axes of the rider levels.
struct PadDrive {
  CarControls car;
  Vec2 stick{0};
  bool operator==(const PadDrive&) const = default;
};

/// Turns a reading into controls. Inside the dead zone a stick reads 0; outside it the travel is
/// spread over the whole range again. Steering is scaled by `sensitivity` and clamped; readings
/// that are no number count as centred.
PadDrive padDrive(const PadReading& r, float sensitivity);

/// The SDL side: which pad is plugged in and what it reads now.
class Gamepads : NonCopyable {
 public:
  Gamepads();
  ~Gamepads();

  /// Starts SDL's game controller subsystem; false when it cannot start (no pads then).
  bool start();
  /// Opens a pad SDL has just announced (by device index) if none is open yet.
  void added(int deviceIndex);
  /// Closes the pad of that instance id if it is the open one, and takes the next one there is.
  void removed(int instanceId);
  bool connected() const;
  /// The instance id of the open pad (-1 when none), to tell its button events from others'.
  int instanceId() const;
  PadReading read() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mp
