/*
 * Keeps at most one SDL controller open and turns its axes into car controls and a joystick
 * vector. start() takes the first usable device already plugged in, added() and removed() follow
 * later changes, and read() gives a neutral reading while no pad is attached. read() only scales
 * the raw axes; dead zone, clamping and sensitivity are applied afterwards by padDrive(), which
 * touches no SDL state.
 */
#include "app/window/gamepad.h"


#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <string>

namespace mp {

namespace {

constexpr float kDeadZone = 0.15f;

float finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// The dead zone is subtracted before rescaling, so the output rises from 0 at its edge instead of
// jumping to 0.15. For example 0.575 gives (0.575 - 0.15) / 0.85 = 0.5, and -0.575 gives -0.5.
float stickAxis(float v) {
  v = std::clamp(finite(v), -1.0f, 1.0f);
  float a = std::fabs(v);
  if (a <= kDeadZone) return 0;
  return std::copysign((a - kDeadZone) / (1 - kDeadZone), v);
}

float trigger(float v) {
  v = std::clamp(finite(v), 0.0f, 1.0f);
  return v <= 0.05f ? 0.0f : v;
}

// SDL's lowest axis value is -32768, so the result can fall just below -1; padDrive() clamps it.
float axisOf(SDL_GameController* c, SDL_GameControllerAxis a) {
  return static_cast<float>(SDL_GameControllerGetAxis(c, a)) / 32767.0f;
}

}  // namespace

PadDrive padDrive(const PadReading& r, float sensitivity) {
  PadDrive d;
  float sens = std::isfinite(sensitivity) && sensitivity > 0 ? sensitivity : 1.0f;
  float x = stickAxis(r.leftX), y = stickAxis(r.leftY);
  d.stick = {x, y};
  // Only steering takes the sensitivity, while d.stick keeps the plain axes. With a sensitivity of
  // 2, an axis of 0.5 already steers fully, and the clamp holds anything beyond that at 1.
  d.car.steer = std::clamp(x * sens, -1.0f, 1.0f);
  d.car.throttle = trigger(r.rightTrigger);
  d.car.brake = trigger(r.leftTrigger);
  return d;
}

struct Gamepads::Impl {
  bool started = false;
  SDL_GameController* pad = nullptr;
};

Gamepads::Gamepads() : impl_(std::make_unique<Impl>()) {}

Gamepads::~Gamepads() {
  // The pad is closed before the subsystem that owns it shuts down.
  if (impl_->pad) SDL_GameControllerClose(impl_->pad);
  if (impl_->started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Gamepads::start() {
  if (impl_->started) return true;
  impl_->started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!impl_->started) return false;
  for (int i = 0; i < SDL_NumJoysticks() && !impl_->pad; ++i) added(i);
  return true;
}

void Gamepads::added(int deviceIndex) {
  if (!impl_->started || impl_->pad || !SDL_IsGameController(deviceIndex)) return;
  impl_->pad = SDL_GameControllerOpen(deviceIndex);
  if (impl_->pad) {
    const char* name = SDL_GameControllerName(impl_->pad);
    // On stderr, not in the game's log: a recording replays the same with or without a pad.
    std::fprintf(stderr, "window: gamepad connected: %s\n", name ? name : "unnamed");
  }
}

void Gamepads::removed(int id) {
  // SDL's removal events carry an instance id, unlike the device index that added() takes, so the
  // two must not be mixed.
  if (!impl_->pad || id != instanceId()) return;
  SDL_GameControllerClose(impl_->pad);
  impl_->pad = nullptr;
  std::fprintf(stderr, "window: gamepad disconnected\n");
  // The rescan works only because pad was set to null above: added() refuses while one is open.
  for (int i = 0; i < SDL_NumJoysticks() && !impl_->pad; ++i) added(i);
}

bool Gamepads::connected() const { return impl_->pad && SDL_GameControllerGetAttached(impl_->pad); }

int Gamepads::instanceId() const {
  if (!impl_->pad) return -1;
  return static_cast<int>(SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(impl_->pad)));
}

PadReading Gamepads::read() const {
  PadReading r;
  if (!connected()) return r;
  SDL_GameController* c = impl_->pad;
  r.leftX = axisOf(c, SDL_CONTROLLER_AXIS_LEFTX);
  r.leftY = -axisOf(c, SDL_CONTROLLER_AXIS_LEFTY);  // SDL's y grows downwards
  r.leftTrigger = axisOf(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
  r.rightTrigger = axisOf(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
  return r;
}

}  // namespace mp
