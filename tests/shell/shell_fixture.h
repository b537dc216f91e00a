// A fresh run of the game with the real content and an in-memory progress store, plus the few
// look-ups the shell tests share.
#pragma once

#include "common/game_run.h"

#include <string>

namespace mp::test {

class ShellRun : public GameRun {
 public:
  void SetUp() override {
    GameRun::SetUp();
    startEngine();
  }

  /// A new run on the same store, as a player who quits and starts the game again.
  void restart() {
    engine.reset();
    Log::clearCapture();
    startEngine();
  }
  /// Loads a scene and runs one frame, as the scenario language's `load` does.
  void load(const std::string& scene) {
    auto errors = engine->loadNow(scene);
    ASSERT_TRUE(errors.empty()) << errors.front();
    engine->frame();
  }
  bool clickable(const std::string& path) const {
    Button* b = at<Button>(path);
    return b && UI::whyNotClickable(*b).empty();
  }
  bool visible(const std::string& path) const {
    GameObject* g = at(path);
    return g && g->activeInHierarchy();
  }
};

}  // namespace mp::test
