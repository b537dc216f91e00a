// The first missions of "Day 1" can be won within their limits through the car controls alone: a
// plain follow-the-points driver steers each objective's vehicle along a route a careful player
// would take, and the mission must end on the success panel. (The built-in driver wins every
// mission: tests/app/test_autoplay.cpp.)
#include "mission/mission_fixture.h"
#include "mission/objectives_handler.h"
#include "mission/timeup.h"
#include "platform/car_controller.h"

#include <cmath>
#include <cstdio>

namespace mp::test {
namespace {

struct Leg {
  std::vector<Vec2> points;  ///< x, z; the last one is where the vehicle stops (a bay) or passes
  bool stop;                 ///< a parking objective: come to rest on the last point
};

class Routes : public MissionRun {
 protected:
  /// Steers towards the next point; true once the leg's objective has moved on.
  void drive(const Leg& leg, int objective, double limit) {
    size_t next = 0;
    // Real time bounds the loop: a failure freezes scaled time.
    while (engine->unscaledTime() < limit && ObjectivesHandler::instance &&
           ObjectivesHandler::instance->currentObjective() == objective && !succeeded() && !failed()) {
      GameObject* car = ObjectivesHandler::instance->Player_Instanced.get();
      Vec3 p = car->transform().position();
      Vec3 f = car->transform().forward();
      Vec2 at(p.x, p.z);
      while (next + 1 < leg.points.size() && glm::length(leg.points[next] - at) < 6) ++next;
      Vec2 to = leg.points[next] - at;
      float heading = std::atan2(f.x, f.z) * math::kRad2Deg;
      float bearing = std::atan2(to.x, to.y) * math::kRad2Deg;
      float turn = math::deltaAngle(heading, bearing);
      float speed = car->getComponent<CarController>()->speed();
      bool last = next + 1 == leg.points.size();
      float dist = glm::length(to);
      float want = 30;
      if (std::fabs(turn) > 25) want = 12;
      if (last && leg.stop) want = std::min(want, dist * 2.2f);
      CarControls c;
      c.steer = math::clamp(turn / 25, -1, 1);
      if (last && leg.stop && dist < 1.0f) {
        c.brake = 1;
      } else if (speed < want) {
        c.throttle = 1;
      } else if (speed > want + 4) {
        c.brake = 0.6f;
      }
      Input::setCarControls(c);
      engine->frame();
    }
    Input::setCarControls({});
    if (ObjectivesHandler::instance && ObjectivesHandler::instance->currentObjective() == objective && !succeeded()) {
      Vec3 p = ObjectivesHandler::instance->Player_Instanced->transform().position();
      std::printf("  objective %d stuck at (%.1f, %.1f) heading for point %zu\n", objective, p.x, p.z, next);
    }
  }
  bool succeeded() { return at("Canvas/SuccessPanel")->activeSelf(); }
  bool failed() { return at("Canvas/FailPanel")->activeSelf(); }

  /// Plays mission `level` along its legs; the time used, or a negative number when it was lost.
  double play(int level, const std::vector<Leg>& legs) {
    boot();
    Prefs::setInt("SelectedLevelIndex", level);
    load("Day 1");
    frames(2);
    click("Canvas/MissionPanel/StartButton");
    frames(1);
    double limit = GameManager_limit();
    double started = engine->time();
    double end = engine->unscaledTime() + limit + 1;
    for (size_t i = 0; i < legs.size(); ++i) drive(legs[i], static_cast<int>(i), end);
    for (int i = 0; i < 60 * 5 && !succeeded() && !failed(); ++i) engine->frame();
    double used = engine->time() - started;
    bool won = succeeded();
    engine.reset();
    return won ? used : -used;
  }
  double GameManager_limit() { return at("GameManager")->getComponent<timeup>()->timeLeft(); }
};

TEST_F(Routes, EachListedMissionIsWonWithinItsLimitByAPlainFollowThePointsDriver) {
  std::vector<std::vector<Leg>> missions = {
      {{{{0, -57}}, true}},
      {{{{0, -60}, {0, 30}, {-12, 40}, {-60, 40}}, false}},
      {{{{-12, -72}, {0, -55}, {0, 100}, {0, 130}, {0, 140}}, true}},
      {{{{12, -72}, {0, -55}, {0, 30}, {12, 40}, {110, 40}}, false},
       {{{-8, -72}, {-25, -60}, {-25, -45}}, true}},
      {{{{0, -60}, {0, 30}, {-12, 40}, {-88, 40}, {-100, 30}, {-100, 20}}, true},
       {{{-10, -78}, {10, -70}, {25, -60}, {25, -45}}, true}},
      {{{{0, -60}, {0, 30}, {12, 40}, {60, 40}}, false},
       {{{100, 40}, {100, 60}}, true},
       {{{-12, -72}, {0, -55}, {0, 121}, {6, 127}, {12, 133}, {12, 142}}, true}},
      {{{{-20, -72}, {-25, -58}, {-25, -45}}, true},
       {{{-60, 40}, {-110, 40}}, false},
       {{{12, -72}, {0, -55}, {0, 30}, {12, 40}, {110, 40}}, false}},
      {{{{0, -55}, {0, 121}, {-6, 127}, {-12, 133}, {-12, 142}}, true},
       {{{-100, 44}, {-92, 40}, {-40, 40}}, false}},
  };
  for (size_t m = 0; m < missions.size(); ++m) {
    double used = play(static_cast<int>(m), missions[m]);
    std::printf("mission %zu: %s in %.1f s\n", m, used > 0 ? "won" : "lost", std::fabs(used));
    EXPECT_GT(used, 0) << "mission " << m;
  }
}

}  // namespace
}  // namespace mp::test
