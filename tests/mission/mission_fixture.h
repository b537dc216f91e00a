// A run of the game for mission-mode tests: an engine over a content folder with an in-memory
// progress store, and small helpers to find objects, press buttons and step time.
#pragma once

#include "common/game_run.h"
#include "mission/game_manager.h"
#include "mission/objectives_handler.h"
#include "platform/input.h"

#include <set>
#include <string>

namespace mp::test {

class MissionRun : public GameRun {
 protected:
  /// Starts the engine over `contentDir` (the game's content by default).
  void boot(const std::string& contentDir = MP_CONTENT_DIR) {
    EngineSettings s;
    s.contentDir = contentDir;
    startEngine(s);
    Input::setOwner(InputOwner::Scenario);
  }
  /// Starts the engine on the mission fixture's empty scene, for objects built in code.
  void bootEmpty() {
    boot(MP_TEST_DIR "/fixtures/mission");
    load("Empty");
  }
  void load(const std::string& scene) {
    auto errors = engine->loadNow(scene);
    ASSERT_TRUE(errors.empty()) << errors.front();
  }
  /// Past a controller's statement, which freezes the game at start.
  void unfreeze() {
    frames(2);
    engine->setTimeScale(1);
  }
  bool logged(const std::string& text) const { return logCount(text) > 0; }
  size_t adCount(const std::string& name) const { return countOf(engine->records().adCalls, name); }
  size_t eventCount(const std::string& name) const { return countOf(engine->records().events, name); }
};

/// A mission built in code on the fixture's empty scene: its controller object, "Mission", with the
/// game manager and the objectives handler on it; each test adds what its objectives need.
class BuiltMission : public MissionRun {
 protected:
  void SetUp() override {
    MissionRun::SetUp();
    bootEmpty();
    root = engine->createObject("Mission");
    manager = root->addComponent<GameManager>();
    handler = root->addComponent<ObjectivesHandler>();
  }
  GameObject* root = nullptr;
  GameManager* manager = nullptr;
  ObjectivesHandler* handler = nullptr;
};

}  // namespace mp::test
