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
/// op is one of > < >= <= == != (numbers), or true / false (bools).
struct AnimTransition {
  std::string from;
  std::string to;
  std::string parameter;
  std::string op = ">";
  float threshold = 0;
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
  /// Goes to a state at once; a name that is no state is refused with a warning.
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

  /// Takes at most one transition out of the current state (the animation service calls it each frame).
  void evaluate();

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
};

}  // namespace mp
