// A run of the whole game for tests: the game's types, an in-memory progress store, the log kept
// off stderr and captured, and the look-ups and steps that the game's tests share.
#pragma once

#include "app/game_types.h"
#include "common/fixture_io.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace mp::test {

class GameRun : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameTypes();
    Log::clearCapture();
    store = ProgressStore::inMemory();
  }
  void TearDown() override {
    engine.reset();
    store.reset();
  }
  /// A new engine on the run's store; the one before it goes first.
  void startEngine(const EngineSettings& settings = {}) {
    engine.reset();
    engine = std::make_unique<Engine>(settings, store.get());
  }

  /// The object at a path from a root of the loaded scenes (surviving objects included).
  GameObject* at(const std::string& path) const {
    size_t slash = path.find('/');
    std::string root = path.substr(0, slash);
    for (GameObject* r : engine->allRoots()) {
      if (r->name() != root) continue;
      if (slash == std::string::npos) return r;
      if (Transform* t = r->transform().find(path.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
  }
  template <class T>
  T* at(const std::string& path) const {
    GameObject* g = at(path);
    return g ? g->getComponent<T>() : nullptr;
  }
  /// Clicks a button as a player would; fails the test with the reason when it cannot be clicked.
  void click(const std::string& path) {
    Button* b = at<Button>(path);
    ASSERT_NE(b, nullptr) << path;
    ASSERT_EQ(UI::whyNotClickable(*b), "") << path;
    ASSERT_TRUE(UI::click(*b));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->frame();
  }
  /// Runs frames until `seconds` of real time have passed.
  void wait(double seconds) {
    double end = engine->unscaledTime() + seconds - 1e-9;
    while (engine->unscaledTime() < end) engine->frame();
  }
  /// Captured log lines equal to `text`.
  size_t logCount(const std::string& text) const {
    const auto& lines = Log::captured();
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == text; }));
  }
  static size_t countOf(const std::vector<std::string>& list, const std::string& what) {
    return static_cast<size_t>(std::count(list.begin(), list.end(), what));
  }

  QuietLog quiet;  // before the store and the engine: stderr speaks again once both are gone
  std::unique_ptr<ProgressStore> store;
  std::unique_ptr<Engine> engine;
};

}  // namespace mp::test
