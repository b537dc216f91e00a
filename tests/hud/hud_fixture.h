// An engine on the HUD fixture content, with helpers to build objects in code.
#pragma once

#include "app/game_types.h"
#include "platform/engine.h"
#include "platform/log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace mp::test {

class HudFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameTypes();
    Log::setStderr(false);
    EngineSettings s;
    s.contentDir = content();
    engine = std::make_unique<Engine>(s, nullptr);
    ASSERT_TRUE(engine->loadNow("Empty").empty());
  }
  /// The content the engine starts on: the HUD fixture's, unless a test needs another.
  virtual std::string content() const { return MP_TEST_DIR "/fixtures/hud"; }
  void TearDown() override {
    engine.reset();
    Log::setStderr(true);
  }
  GameObject* object(const char* name, Vec3 at = {0, 0, 0}, float yaw = 0, Transform* parent = nullptr) {
    GameObject* o = engine->createObject(name);
    if (parent) o->transform().setParent(parent, false);
    o->transform().setPosition(at);
    o->transform().setEulerAngles({0, yaw, 0});
    return o;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->frame();
  }
  static void expectNear(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
  }
  /// Angle difference wrapped into (-180, 180].
  static float angleGap(float a, float b) { return math::deltaAngle(a, b); }

  std::unique_ptr<Engine> engine;
};

}  // namespace mp::test
