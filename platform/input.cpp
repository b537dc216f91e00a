/*
 * Holds one shared input state that the source writes and the game reads. Presses and releases set
 * held state plus one-frame edge flags; endFrame() clears only the edges, so it must run after the
 * game has read them. Axes and car controls are clamped when written and read as neutral under a
 * covering ad, with the stored values left untouched.
 */
#include "platform/input.h"

#include "platform/ad_networks.h"

#include <algorithm>

namespace mp {
namespace {
struct State {
  InputOwner owner = InputOwner::None;
  std::set<std::string, std::less<>> held, down, up;
  Vec2 pointer{0};
  bool pointerHeld = false, pointerDown = false, pointerUp = false;
  float horizontal = 0, vertical = 0;
  CarControls car;
};
State& s() {
  static State st;
  return st;
}
}  // namespace

bool Input::getKey(std::string_view k) { return s().held.count(k) > 0; }
bool Input::getKeyDown(std::string_view k) { return s().down.count(k) > 0; }
bool Input::getKeyUp(std::string_view k) { return s().up.count(k) > 0; }
Vec2 Input::pointerPosition() { return s().pointer; }
bool Input::pointerHeld() { return s().pointerHeld; }
bool Input::pointerDown() { return s().pointerDown; }
bool Input::pointerUp() { return s().pointerUp; }
namespace {
// Held on-screen controls read neutral while a full-screen ad covers the game.
bool adCovers() {
  AdNetworks* n = AdNetworks::find();
  return n && n->covered();
}
}  // namespace

float Input::getAxis(std::string_view a) {
  if (adCovers()) return 0;
  if (a == "Horizontal") return s().horizontal;
  if (a == "Vertical") return s().vertical;
  return 0;
}
const CarControls& Input::carControls() {
  static const CarControls neutral;
  return adCovers() ? neutral : s().car;
}

InputOwner Input::owner() { return s().owner; }
void Input::setOwner(InputOwner o) {
  if (s().owner == o) return;
  InputOwner keep = o;
  // reset() also clears the owner, so the new one is stored after it.
  reset();
  s().owner = keep;
}
void Input::keyDown(std::string_view k) {
  // Only a key not already held counts as going down, so a repeated press while held sets no
  // second edge.
  if (s().held.insert(std::string(k)).second) s().down.insert(std::string(k));
}
void Input::keyUp(std::string_view k) {
  auto it = s().held.find(k);
  if (it != s().held.end()) {
    s().held.erase(it);
    s().up.insert(std::string(k));
  }
}
void Input::setPointer(const Vec2& p) { s().pointer = p; }
void Input::pointerPress(bool d) {
  // Only a change of state sets an edge; a press and release within one frame leave both flags set
  // and the pointer not held.
  if (d && !s().pointerHeld) s().pointerDown = true;
  if (!d && s().pointerHeld) s().pointerUp = true;
  s().pointerHeld = d;
}
void Input::setAxis(std::string_view a, float v) {
  v = std::clamp(v, -1.0f, 1.0f);
  if (a == "Horizontal") s().horizontal = v;
  else if (a == "Vertical") s().vertical = v;
}
void Input::setCarControls(const CarControls& c) {
  s().car = {std::clamp(c.throttle, -1.0f, 1.0f), std::clamp(c.steer, -1.0f, 1.0f), std::clamp(c.brake, 0.0f, 1.0f)};
}
void Input::endFrame() {
  s().down.clear();
  s().up.clear();
  s().pointerDown = s().pointerUp = false;
}
void Input::reset() { s() = State{}; }

}  // namespace mp
