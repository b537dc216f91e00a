/*
 * Passes a component's enable switch, delayed calls and routines on to the current engine, which
 * keeps and runs them; the component itself holds only the flag. Each call hands over the
 * component as owner along with a name.
 */
#include "platform/component.h"

#include "platform/engine.h"
#include "platform/log.h"

namespace mp {

void Component::setEnabled(bool on) {
  // Writing the value it already has ends here, so the engine is told of real changes only. The
  // flag is set before that, and without an engine it is all that changes.
  if (enabled_ == on) return;
  enabled_ = on;
  TreeGeneration::bump();
  if (Engine::exists()) Engine::current().componentEnabledChanged(*this);
}

void Component::invoke(std::string_view operation, double delay) { Engine::current().invoke(*this, operation, delay, -1); }

void Component::invokeRepeating(std::string_view operation, double delay, double rate) {
  // A single call passes -1 as its rate, so a negative rate is raised to 0 to stay a repeating
  // one.
  Engine::current().invoke(*this, operation, delay, rate < 0 ? 0 : rate);
}

void Component::cancelInvoke(std::string_view operation) { Engine::current().cancelInvoke(*this, operation, false); }
void Component::cancelInvoke() { Engine::current().cancelInvoke(*this, {}, true); }
bool Component::isInvoking(std::string_view operation) const { return Engine::current().isInvoking(*this, operation); }

void Component::startRoutine(std::string_view name, Routine routine) {
  Engine::current().startRoutine(*this, name, std::move(routine));
}

void Component::startRoutine(std::string_view operation) {
  const OperationInfo* op = type_->operation(operation, 0);
  if (!op || !op->routine) {
    Log::warning("no routine '" + std::string(operation) + "' on " + toString());
    return;
  }
  op->call(this, {});
}

void Component::stopRoutine(std::string_view name) { Engine::current().stopRoutine(*this, name, false); }
void Component::stopAllRoutines() { Engine::current().stopRoutine(*this, {}, true); }

std::string Component::toString() const { return object_->name() + " (" + type_->name + ")"; }

void startRoutineByOperation(Component* owner, const std::string& name, Routine&& routine) {
  Engine::current().startRoutine(*owner, name, std::move(routine));
}

}  // namespace mp
