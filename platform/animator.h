// Animation state machines: named states, float, integer and bool parameters, and transitions on
// parameter conditions, all from content. Only the logic runs headless: which state is current and
// what each parameter holds; the window may pose models from it.
#pragma once

#include "platform/component.h"

#include <string>
#include <vector>

namespace mp {

enum class AnimParamType : int { Float = 0, Int = 1, Bool = 2 };

/// A parameter as content declares it, with its starting value (bools: 0 or 1).
struct AnimParameter {
  std::string name;
  AnimParamType type = AnimParamType::Float;
  float value = 0;
};

/// Goes from `from` ("" or "Any": any other state) to `to` when `parameter` `op` `threshold` holds;
/// op is one of > < >= <= == != (numbers), or true / false (bools). With `exitTime`, only once the
/// state has lasted that many seconds of scaled time (a one-shot such as a rear-up ends so); an
/// empty `parameter` is then no condition.
struct AnimTransition {
  std::string from;
  std::string to;
  std::string parameter;
  std::string op = ">";
  float threshold = 0;
  float exitTime = 0;
};

class Animator : public Component {
 public:
  /// The states; empty: any name may be played.
  std::vector<std::string> states;
  /// The state it starts in (empty: the first state).
  std::string defaultState;
  std::vector<AnimParameter> parameters;
  std::vector<AnimTransition> transitions;

  /// The current state's name.
  const std::string& state() const { return current_; }
  /// Seconds of scaled time since the current state was last played (or entered by a transition).
  float stateTime() const { return stateTime_; }
  /// Goes to a state at once (playing the current state again starts it over); a name that is no
  /// state is refused with a warning.
  void play(const std::string& stateName);
  /// Whether the current state is `name`.
  bool isInState(const std::string& name) const { return current_ == name; }

  // Parameters. Setting an undeclared one declares it with that type; reading one gives 0 / false.
  void setFloat(const std::string& name, float v);
  void setInt(const std::string& name, int v);
  void setBool(const std::string& name, bool v);
  float getFloat(const std::string& name) const;
  int getInt(const std::string& name) const;
  bool getBool(const std::string& name) const;
  /// A parameter's value by name (number, integer or boolean); null when there is none.
  Value parameter(const std::string& name) const;

  /// Counts `dt` seconds in the current state, then takes at most one transition out of it (the
  /// animation service calls it each frame).
  void evaluate(float dt);

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  static void registerType();

 private:
  AnimParameter* find(const std::string& name);
  const AnimParameter* find(const std::string& name) const;
  void set(const std::string& name, AnimParamType type, float v);
  std::string current_;
  float stateTime_ = 0;
};

}  // namespace mp
