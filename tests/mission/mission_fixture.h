// A run of the game for mission-mode tests: an engine over a content folder with an in-memory
// progress store, and small helpers to find objects, press buttons and step time.
#pragma once

#include "app/game_types.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace mp::test {

class MissionRun : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameTypes();
    Log::setStderr(false);
    Log::clearCapture();
    store = ProgressStore::inMemory();
  }
  void TearDown() override {
    engine.reset();
    Log::setStderr(true);
  }
  /// Starts the engine over `contentDir` (the game's content by default).
  void boot(const std::string& contentDir = MP_CONTENT_DIR) {
    EngineSettings s;
    s.contentDir = contentDir;
    engine = std::make_unique<Engine>(s, store.get());
    Input::setOwner(InputOwner::Scenario);
  }
  void load(const std::string& scene) {
    auto errors = engine->loadNow(scene);
    ASSERT_TRUE(errors.empty()) << errors.front();
  }
  GameObject* find(const std::string& path) const {
    std::string first = path.substr(0, path.find('/'));
    for (GameObject* r : engine->allRoots()) {
      if (r->name() != first) continue;
      Transform* t = path.find('/') == std::string::npos ? &r->transform() : r->transform().find(path.substr(path.find('/') + 1));
      if (t) return &t->gameObject();
    }
    return nullptr;
  }
  template <class T>
  T* get(const std::string& path) const {
    GameObject* o = find(path);
    return o ? o->getComponent<T>() : nullptr;
  }
  /// Clicks the button at `path` as a player would; fails the test when it cannot be clicked.
  void click(const std::string& path) {
    Button* b = get<Button>(path);
    ASSERT_NE(b, nullptr) << path;
    ASSERT_EQ(UI::whyNotClickable(*b), "") << path;
    UI::click(*b);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->frame();
  }
  /// Runs frames until `seconds` of real time have passed.
  void wait(double seconds) {
    double end = engine->unscaledTime() + seconds - 1e-9;
    while (engine->unscaledTime() < end) engine->frame();
  }
  bool logged(const std::string& text) const {
    for (const LogLine& l : Log::captured())
      if (l.text == text) return true;
    return false;
  }
  int loggedCount(const std::string& text) const {
    int n = 0;
    for (const LogLine& l : Log::captured()) n += l.text == text;
    return n;
  }
  int adCount(const std::string& name) const {
    int n = 0;
    for (const std::string& a : engine->records().adCalls) n += a == name;
    return n;
  }
  int eventCount(const std::string& name) const {
    int n = 0;
    for (const std::string& e : engine->records().events) n += e == name;
    return n;
  }

  std::unique_ptr<ProgressStore> store;
  std::unique_ptr<Engine> engine;
};

}  // namespace mp::test
