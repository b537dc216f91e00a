// A component that writes down every callback it gets, for tests that pin the engine's order.
#pragma once

#include "platform/engine.h"

#include <functional>
#include <string>
#include <vector>

namespace mp::test {

class Recorder : public Component {
 public:
  std::string label;
  Ref<Recorder> peer;
  int32_t counter = 0;
  /// Also writes down the per-frame callbacks (frame, late frame, physics step, GUI) and trigger
  /// entries, for tests that pin a whole frame.
  bool everyStep = false;
  /// A static with a program-start value of 7.
  static int32_t shared;

  /// Every callback of every recorder, as "label:callback", oldest first.
  static std::vector<std::string>& events();
  /// Optional hooks a test sets to act inside a callback.
  std::function<void(Recorder&)> onStart, onUpdate, onAwake;
  /// Runs in its destroy callback, after the note.
  std::function<void(Recorder&)> whenDestroyed;

  void awake() override;
  void onEnable() override;
  void start() override;
  void update() override;
  void lateUpdate() override;
  void fixedUpdate() override;
  void onTriggerEnter(Collider& other) override;
  void onGui() override;
  void onDisable() override;
  void onDestroy() override;

  void Ping();
  void PingWith(float v);
  Routine ScaledWait();
  Routine RealWait();
  Routine FrameWait();
  Routine EndWait();

  /// Registers the class once; also the engine's own classes.
  static void registerOnce();
  void note(const std::string& what);
};

/// The test content folder.
std::string fixtureDir(const std::string& name);

}  // namespace mp::test
