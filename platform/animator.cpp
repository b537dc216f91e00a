/*
 * Steps the state machines of enabled animators from one engine service that holds their handles.
 * Enabling an animator puts its handle on that list and disabling takes it off. In the frame step,
 * evaluate adds the frame's time, scans the transitions in order and enters the new state through
 * the same play that other code calls. Parameter values are stored as floats, and the type tag
 * decides how one is rounded when set and which kind of Value it is read out as.
 */
#include "platform/animator.h"

#include "platform/engine.h"
#include "platform/log.h"

#include <algorithm>
#include <cmath>

namespace mp {

namespace {

/// Runs the transitions of every enabled animator once a frame, after update (the frame step).
class AnimationSystem : public Service {
 public:
  std::vector<Handle> animators;
  void frameStep(double dt, double) override {
    std::vector<Handle> now = animators;  // a transition's owner may switch animators on or off
    // Handles are looked up afresh, so an animator that an earlier one in this pass destroyed or
    // disabled is skipped.
    for (Handle h : now)
      if (auto* a = static_cast<Animator*>(HandleTable::lookup(h)); a && a->isActiveAndEnabled()) a->evaluate(static_cast<float>(dt));
  }
};

// Content may spell an operator as a symbol or as a word. An unknown one gives false, so its
// transition does not fire; the true and false forms ignore the threshold.
bool holds(const std::string& op, float v, float t) {
  if (op == ">" || op == "Greater") return v > t;
  if (op == "<" || op == "Less") return v < t;
  if (op == ">=") return v >= t;
  if (op == "<=") return v <= t;
  if (op == "==" || op == "Equals") return v == t;
  if (op == "!=" || op == "NotEqual") return v != t;
  if (op == "true" || op == "If") return v != 0;
  if (op == "false" || op == "IfNot") return v == 0;
  return false;
}

}  // namespace

AnimParameter* Animator::find(const std::string& name) {
  for (auto& p : parameters)
    if (p.name == name) return &p;
  return nullptr;
}

const AnimParameter* Animator::find(const std::string& name) const {
  for (auto& p : parameters)
    if (p.name == name) return &p;
  return nullptr;
}

void Animator::set(const std::string& name, AnimParamType type, float v) {
  if (AnimParameter* p = find(name)) {
    // The declared type wins over the setter's: 2.7 set on an Int parameter is stored as 2, and
    // 0.3 set on a Bool as 1.
    p->value = p->type == AnimParamType::Bool ? (v != 0 ? 1.0f : 0.0f) : p->type == AnimParamType::Int ? std::trunc(v) : v;
    return;
  }
  parameters.push_back({name, type, v});
}

void Animator::setFloat(const std::string& name, float v) { set(name, AnimParamType::Float, v); }
void Animator::setInt(const std::string& name, int v) { set(name, AnimParamType::Int, static_cast<float>(v)); }
void Animator::setBool(const std::string& name, bool v) { set(name, AnimParamType::Bool, v ? 1.0f : 0.0f); }

float Animator::getFloat(const std::string& name) const {
  const AnimParameter* p = find(name);
  return p ? p->value : 0.0f;
}

int Animator::getInt(const std::string& name) const {
  const AnimParameter* p = find(name);
  return p ? static_cast<int>(p->value) : 0;
}

bool Animator::getBool(const std::string& name) const {
  const AnimParameter* p = find(name);
  return p && p->value != 0;
}

// Unlike the typed getters, which read 0 or false for an unknown name, this one lets the caller
// tell undeclared from zero.
Value Animator::parameter(const std::string& name) const {
  const AnimParameter* p = find(name);
  if (!p) return Value::null();
  switch (p->type) {
    case AnimParamType::Bool: return Value::boolean(p->value != 0);
    case AnimParamType::Int: return Value::integer(static_cast<int64_t>(p->value));
    case AnimParamType::Float:
    default: return Value::number(p->value);
  }
}

void Animator::play(const std::string& stateName) {
  if (!states.empty() && std::find(states.begin(), states.end(), stateName) == states.end()) {
    Log::warning("Animator on " + gameObject().toString() + " has no state '" + stateName + "'");
    return;
  }
  current_ = stateName;
  stateTime_ = 0;
}

void Animator::evaluate(float dt) {
  // A NaN added here would stay in the clock and make the exit time test below let timed
  // transitions through early.
  if (std::isfinite(dt) && dt > 0) stateTime_ += dt;
  // List order is priority: the first transition that passes wins the frame.
  for (const AnimTransition& t : transitions) {
    // A wildcard leaves out its own target, or it would restart that state each frame while its
    // condition held. A transition that names its source may lead back to the same state.
    bool fromHere = t.from.empty() || t.from == "Any" ? t.to != current_ : t.from == current_;
    if (!fromHere) continue;
    if (stateTime_ < t.exitTime) continue;
    // With exitTime 1.5 and no parameter, the state is left once its clock reaches 1.5. With a
    // parameter as well, both must be met.
    bool timedOnly = t.exitTime > 0 && t.parameter.empty();
    if (!timedOnly && !holds(t.op, getFloat(t.parameter), t.threshold)) continue;
    play(t.to);
    return;
  }
}

void Animator::awake() {
  if (!defaultState.empty()) current_ = defaultState;
  else if (!states.empty()) current_ = states.front();
}

void Animator::onEnable() {
  auto& sys = Engine::current().service<AnimationSystem>();
  // A second entry would count the frame's time twice for this animator.
  if (std::find(sys.animators.begin(), sys.animators.end(), handle()) == sys.animators.end())
    sys.animators.push_back(handle());
}

void Animator::onDisable() {
  if (auto* sys = Engine::current().findService<AnimationSystem>()) std::erase(sys->animators, handle());
}

// Erasing a handle that is already off the list changes nothing, so a disable before this does no
// harm.
void Animator::onDestroy() { onDisable(); }

void Animator::registerType() {
  Types::enumeration<AnimParamType>("AnimParamType", {{"Float", 0}, {"Int", 1}, {"Bool", 2}});
  Types::record<AnimParameter>("AnimParameter")
      .field("name", &AnimParameter::name)
      .field("type", &AnimParameter::type)
      .field("value", &AnimParameter::value);
  Types::record<AnimTransition>("AnimTransition")
      .field("from", &AnimTransition::from)
      .field("to", &AnimTransition::to)
      .field("parameter", &AnimTransition::parameter)
      .field("op", &AnimTransition::op)
      .field("threshold", &AnimTransition::threshold)
      .field("exitTime", &AnimTransition::exitTime);
  ClassBuilder<Animator>("Animator")
      .field("states", &Animator::states)
      .field("defaultState", &Animator::defaultState)
      .field("parameters", &Animator::parameters)
      .field("transitions", &Animator::transitions)
      .readOnly("state", &Animator::state)
      .readOnly("stateTime", &Animator::stateTime)
      .op("Play", &Animator::play);
}

}  // namespace mp
