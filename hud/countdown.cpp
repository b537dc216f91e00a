/*
 * Advances a timer whose remaining time and expiry flag belong to the caller.
 */
#include "hud/countdown.h"

#include "platform/engine.h"

#include <cmath>
#include <string>

namespace mp::countdown {

void tick(float& left, bool& over, Label* display, Label* message, void (*timeUp)()) {
  float t = left;
  // Taken before the subtraction: 75.5 left gives minutes 1 and seconds 15, shown as 01:15.
  int seconds = static_cast<int>(t) % 60;
  int minutes = static_cast<int>(std::fabs(t / 60));
  // A count of exactly 0 still steps, which takes it below 0 and lets the expiry run.
  if (t >= 0) left -= Time::deltaTime();
  if (left < 0 && !over) {
    if (message) {
      if (Transform* panel = message->transform().parent()) panel->gameObject().setActive(true);
      message->text = "Time's Up You Are Late ";
    }
    timeUp();
    over = true;
  }
  if (display) {
    std::string text = "0" + std::to_string(minutes) + ":";
    text += seconds < 10 ? "0" + std::to_string(seconds) : std::to_string(seconds);
    display->text = text;
  }
}

}  // namespace mp::countdown
