#include "hud/typing.h"

#include "platform/engine.h"

namespace mp {
namespace {

/// Bytes and UTF-16 units of the character that starts at `i` (a malformed byte is one of each).
struct Char {
  size_t bytes;
  size_t units;
};

Char charAt(const std::string& s, size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return {1, 1};
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return {1, 1};
  return {n, n == 4 ? 2u : 1u};
}

}  // namespace

size_t Typing::length(const std::string& text) {
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    Char c = charAt(text, i);
    units += c.units;
    i += c.bytes;
  }
  return units;
}

std::string Typing::prefix(const std::string& text, size_t units) {
  size_t i = 0, used = 0;
  while (i < text.size()) {
    Char c = charAt(text, i);
    if (used + c.units > units) break;
    used += c.units;
    i += c.bytes;
  }
  return text.substr(0, i);
}

void Typing::awake() { textComp = getComponent<Label>(); }

void Typing::Typer(std::string msg, float startTime) {
  message = std::move(msg);
  startdelay = startTime;
  startRoutine("TypeIn");
}

Routine Typing::TypeIn() {
  if (!textComp) co_return;
  co_await WaitSeconds{startdelay};
  // The message is read at each step: a second run started meanwhile changes what this one types.
  for (size_t n = 0; n <= length(message); ++n) {
    if (textComp) textComp->setText(prefix(message, n));
    co_await WaitSeconds{typingDelay};
  }
  startRoutine("clearText");
}

Routine Typing::TypeOff() {
  if (!textComp) co_return;
  for (size_t n = length(message) + 1; n-- > 0;) {
    if (textComp) textComp->setText(prefix(message, n));
    co_await WaitSeconds{typingDelay};
  }
}

Routine Typing::clearText() {
  co_await WaitSeconds{kHoldSeconds};
  Transform* panel = transform().parent();
  if (!panel) co_return;
  // Switching the panel off ends this object's routines, this one too once it returns; the steps
  // below still run.
  panel->gameObject().setActive(false);
  if (Label* label = getComponent<Label>()) label->setText("");
  stopRoutine("clearText");
}

void Typing::registerType() {
  ClassBuilder<Typing>("Typing")
      .field("message", &Typing::message)
      .field("textComp", &Typing::textComp)
      .field("startdelay", &Typing::startdelay)
      .field("typingDelay", &Typing::typingDelay)
      .op("Typer", &Typing::Typer)
      .op("TypeIn", &Typing::TypeIn)
      .op("TypeOff", &Typing::TypeOff)
      .op("clearText", &Typing::clearText);
}

}  // namespace mp
