#include "mission/gate_opening.h"

#include "platform/collider.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace mp {

void GateOpening::onTriggerEnter(Collider&) {
  Log::info("called");
  startRoutine("OpenGate");
  // The trigger goes with the first entry, so the gate opens once.
  if (Collider* trigger = getComponent<Collider>()) Objects::destroy(trigger);
}

Routine GateOpening::OpenGate() {
  const float s = static_cast<float>(Time::time());
  const Quat open = math::euler(0, -90, 0);
  for (;;) {
    float e = static_cast<float>(Time::time()) - s;
    if (e >= 1) break;
    // Eased from wherever the gate is now, so it is not snapped to the end pose.
    transform().setRotation(math::slerp(transform().rotation(), open, e));
    Log::info("called +" + math::formatFloat(e));
    co_await NextFrame{};
  }
}

void GateOpening::registerType() { ClassBuilder<GateOpening>("GateOpening").op("OpenGate", &GateOpening::OpenGate); }

}  // namespace mp
