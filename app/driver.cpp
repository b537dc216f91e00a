#include "app/driver.h"

#include "app/button_press.h"
#include "app/scene_map.h"
#include "app/world_stamp.h"
#include "characters/body_controller.h"
#include "characters/enemy_follow.h"
#include "mission/check_point.h"
#include "mission/game_manager.h"
#include "mission/gate_opening.h"
#include "mission/objectives_handler.h"
#include "mission/parker.h"
#include "mission/remove_parker_visiblilty.h"
#include "platform/ad_networks.h"
#include "platform/car_controller.h"
#include "platform/log.h"
#include "platform/collider.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/navigation.h"
#include "platform/vehicle_registry.h"
#include "vehicle/parking_point_collider.h"
#include "vehicle/parking_point_collider1.h"
#include "vehicle/truck_parking_collider.h"
#include "vehicle/collisiondetection.h"
#include "vehicle/ui_manager.h"

#include <cstdio>
#include <algorithm>
#include <cmath>

namespace mp {

namespace {

/// How hard a planned route is driven.
struct DrivingLimits {
  double manoeuvreSpeed = 1.5;  ///< m/s, the tightest planned turns: slow enough for nearly full lock
  double lateralAccel = 3.0;    ///< m/s² in the bends
  double decel = 2.2;           ///< m/s², slowing for a stop
  double reverseSpeed = 2.5;    ///< m/s
};
constexpr DrivingLimits kLimits;

double steerLock(const CarController& car, double speed) { return car.maxSteerAngle / (1.0 + std::fabs(speed) / 10.0); }

Pose2 poseOf(const CarController& car) {
  Vec3 p = car.transform().position(), f = car.transform().forward();
  return {{p.x, p.z}, dirHeading({f.x, f.z})};
}

Collider* bodyOf(const CarController& car) {
  for (Collider* c : car.gameObject().getComponents<Collider>())
    if (!c->trigger && c->shape().kind == ShapeDesc::Box) return c;
  return nullptr;
}

Objective* currentObjective(int& mission, int& objective) {
  ObjectivesHandler* oh = ObjectivesHandler::instance.get();
  if (!oh) return nullptr;
  mission = oh->currentMission();
  objective = oh->currentObjective();
  if (mission < 0 || mission >= oh->missionCount()) return nullptr;
  auto& list = oh->AllMissions[static_cast<size_t>(mission)].Objectives;
  if (objective < 0 || objective >= static_cast<int>(list.size())) return nullptr;
  return &list[static_cast<size_t>(objective)];
}

/// The spot's collider among an objective's objects: the one its markings sit on, else any
/// collider on the parking layer.
Collider* spotOf(const Objective& o) {
  for (const AssociateObject& a : o.AssociatedObjects) {
    GameObject* g = a.AssociatedObject.get();
    if (!g || !g->activeInHierarchy()) continue;
    if (auto* r = g->getComponentInChildren<RemoveParkerVisiblilty>())
      if (auto* c = r->getComponent<Collider>()) return c;
  }
  int parking = Layers::nameToLayer("Parking");
  for (const AssociateObject& a : o.AssociatedObjects) {
    GameObject* g = a.AssociatedObject.get();
    if (!g || !g->activeInHierarchy()) continue;
    for (Collider* c : g->getComponentsInChildren<Collider>())
      if (c->gameObject().layer() == parking) return c;
  }
  return nullptr;
}

/// What the driver looks for in a level, gathered again only once objects or components have come
/// or gone (a scene load), rather than searched for in the whole tree every frame. Each list is in
/// hierarchy order and holds inactive objects too: whether one is on is read where it is used.
class LevelIndex : public Service {
 public:
  /// The lists for the world as it is now.
  static const LevelIndex& get() {
    Engine& e = Engine::current();
    LevelIndex& index = e.service<LevelIndex>();
    if (index.stamp_.changed()) index.gather(e);
    return index;
  }

  std::vector<Ref<Collider>> gateBodies;       ///< the colliders below each gate
  std::vector<Ref<Component>> bodyTargets;     ///< the parking targets of bodies on the joystick
  std::vector<Ref<GameObject>> parkPoints;     ///< the objects tagged "ParkPoint"
  std::vector<Ref<Collider>> hazardVolumes;    ///< the colliders of the hazards soldiers must keep out of
  std::vector<Ref<Component>> soldiers;        ///< the chasing soldiers

 private:
  void gather(Engine& e) {
    gateBodies.clear(), bodyTargets.clear(), parkPoints.clear(), hazardVolumes.clear(), soldiers.clear();
    const TypeInfo* gate = Types::of<GateOpening>();
    const TypeInfo* target = Types::of<ParkingPointCollider1>();
    const TypeInfo* hazard = Types::of<collisiondetection>();
    const TypeInfo* soldier = Types::of<EnemyFollow>();
    e.forEachObject([&](GameObject& g) {
      if (g.tag() == "ParkPoint") parkPoints.emplace_back(&g);
      for (auto& c : g.components()) {
        const TypeInfo& t = c->type();
        if (t.isA(gate)) {
          for (Collider* k : g.getComponentsInChildren<Collider>(true)) gateBodies.emplace_back(k);
        } else if (t.isA(target)) {
          bodyTargets.emplace_back(c.get());
        } else if (t.isA(hazard)) {
          for (Collider* k : g.getComponents<Collider>()) hazardVolumes.emplace_back(k);
        } else if (t.isA(soldier)) {
          soldiers.emplace_back(c.get());
        }
      }
    });
  }

  WorldStamp stamp_;
};

/// The hazard volumes that are on: a soldier inside one fails the level.
std::vector<Box2> hazards() {
  std::vector<Box2> out;
  for (const Ref<Collider>& c : LevelIndex::get().hazardVolumes)
    if (c && c->trigger && c->inWorld()) out.push_back(SceneMap::outline(*c).box);
  return out;
}

std::vector<Vec2d> chasers() {
  std::vector<Vec2d> out;
  for (const Ref<Component>& c : LevelIndex::get().soldiers) {
    if (!c || !c->gameObject().activeInHierarchy()) continue;
    Vec3 p = c->transform().position();
    out.emplace_back(p.x, p.z);
  }
  return out;
}

/// How near the walk from `a` to `b` comes to any of the boxes (0 when it crosses one).
double clearance(Vec2d a, Vec2d b, const std::vector<Box2>& boxes) {
  double best = 1e9;
  for (const Box2& box : boxes) {
    Box2::Axes axes = box.axes();
    for (int i = 0; i <= 20; ++i) {
      Vec2d l = glm::abs(box.toLocal(a + (b - a) * (i / 20.0), axes)) - box.half;
      best = std::min(best, glm::length(glm::max(l, Vec2d(0))));
    }
  }
  return best;
}

}  // namespace

Driver::Driver() = default;
Driver::~Driver() {
  if (enabled_) setEnabled(false);
}

void Driver::setEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  if (on) {
    previousOwner_ = static_cast<int>(Input::owner());
    Input::setOwner(InputOwner::Driver);
    car_.reset();  // think afresh about whatever is going on now
    mission_ = objective_ = -1;
  } else {
    Input::setCarControls({});
    Input::setOwner(static_cast<InputOwner>(previousOwner_));
  }
}

void Driver::release() {
  Input::setCarControls({});
  phase_ = Phase::Idle;
}

// A full-screen ad covers the game: the player lets go of the controls and waits it out, skipping
// or closing it from the overlay as soon as it offers that. True while one covers the game.
bool Driver::waitOutAd() {
  AdNetworks* ads = AdNetworks::find();
  if (!ads || !ads->covered()) return false;
  Input::setCarControls({});
  ads->playerSkip();
  ads->playerClose();
  return true;
}

void Driver::frame() {
  if (!enabled_ || !Engine::exists()) return;
  if (waitOutAd()) return;
  if (!ObjectivesHandler::instance && UiManager::instance) {
    vehicleFrame();
    return;
  }
  if (pressStart_ && GameManager::instance && GameManager::instance->Missionpanel &&
      GameManager::instance->Missionpanel->activeInHierarchy())
    ButtonPress::press("GameManager.StartGamePlay");

  CarController* car = VehicleRegistry::active();
  int mission = -1, objective = -1;
  Objective* o = currentObjective(mission, objective);
  if (!car || !o) {
    bool statement = GameManager::instance && GameManager::instance->Missionpanel &&
                     GameManager::instance->Missionpanel->activeInHierarchy();
    activity_ = statement ? "mission statement" : car ? "no objective" : "no vehicle";
    release();
    return;
  }
  double now = Time::time();
  if (car != car_.get() || mission != mission_ || objective != objective_) {
    if (car != car_.get()) ++vehicleCount_;
    parker_ = car->getComponentInChildren<Parker>(true);
    if (!parker_) parker_ = car->getComponentInParent<Parker>(true);
    checkers_ = parker_ ? parker_->CheckerPoints : std::vector<Ref<Transform>>{};
    mission_ = mission, objective_ = objective;
    crossed_.assign(o->CheckPoints.size(), false);
    adopt(*car);
  }
  if (now >= nextSample_) {
    Vec3 p = car->transform().position();
    trail_.push_back({now, {p.x, p.z}, car->speed(), vehicleCount_});
    nextSample_ = now + 0.1;
  }
  if (!car->driven()) {
    activity_ = parker_ && parker_->parked() ? "parked" : "waiting for the vehicle";
    release();
    return;
  }
  if (Time::timeScale() == 0) return;  // statement, pause or result panel: nothing moves

  if (o->ObjectiveType == ObjectiveTypes::Park && parker_ && parker_->parked()) {
    Input::setCarControls({0, 0, 1});
    return;
  }
  updateCrossings();
  Target t;
  if (!findTarget(t)) {
    activity_ = "objective done";
    Input::setCarControls({0, 0, 1});
    return;
  }
  // Written into the text it holds: a frame says this every time.
  activity_.assign(t.park ? "park " : "take ").append(car->gameObject().name()).append(t.park ? " at " : " through ").append(t.name);
  driveToTarget(t, now);
}

void Driver::adopt(CarController& car) {
  car_ = &car;
  target_ = {};
  route_.clear();
  phase_ = Phase::Idle;
  // The vehicle as a planner needs it, from its own body, wheels and steering.
  Collider* body = bodyOf(car);
  Vec3 scale = car.transform().lossyScale();
  if (body) {
    ShapeDesc d = body->shape();
    shape_.halfWidth = d.halfExtents.x;
    shape_.halfLength = d.halfExtents.z;
    shape_.boxCenterZ = body->center.z * scale.z;
  }
  double front = -1e9, rear = 1e9;
  for (const Vec3& w : car.wheelPositions) front = std::max<double>(front, w.z * scale.z), rear = std::min<double>(rear, w.z * scale.z);
  if (car.wheelPositions.empty()) front = 1.4, rear = -1.4;
  shape_.rearAxleZ = rear;
  shape_.wheelbase = std::max(0.5, front - rear);
  shape_.maxCurvature = std::tan(steerLock(car, kLimits.manoeuvreSpeed) * 0.85 * kDeg) / shape_.wheelbase;
  checkerAcross_ = checkerAlong_ = 0;
  for (auto& p : checkers_)
    if (p) {
      Vec3 l = car.transform().inverseTransformPoint(p->position());
      checkerAcross_ = std::max<double>(checkerAcross_, std::fabs(l.x));
      checkerAlong_ = std::max<double>(checkerAlong_, std::fabs(l.z));
    }
}

void Driver::vehicleFrame() {
  UiManager* ui = UiManager::instance.get();
  if (!ui || !ui->hasResult()) {
    // A body on the joystick whose parking target is on: the rider and animal levels.
    for (const Ref<Component>& ref : LevelIndex::get().bodyTargets) {
      Component* c = ref.get();
      if (!c || !c->isActiveAndEnabled()) continue;
      BodyController* body = nullptr;
      for (Transform* t = &c->transform(); t && !body; t = t->parent())
        for (auto& k : t->gameObject().components())
          if (auto* b = dynamic_cast<BodyController*>(k.get()); b && !body && b->isActiveAndEnabled()) body = b;
      if (body) {
        riderFrame(*body, *c);
        return;
      }
    }
  }
  CarController* car = VehicleRegistry::active();
  // A parking freezes the vehicle where it stands, on its spot.
  bool driven = car_ && car_->driven();
  if (wasDriven_ && !driven && car_ && checkersInside()) ++parkings_;
  wasDriven_ = driven;
  if (!car || !car->driven() || (ui && ui->hasResult())) {
    activity_ = ui && ui->hasResult() ? "level over" : car ? "waiting for the vehicle" : "no vehicle";
    release();
    return;
  }
  double now = Time::time();
  if (car != car_.get()) {
    ++vehicleCount_;
    parker_.reset();
    checkers_.clear();
    // The parking target that is on: its ray must end on the spot.
    Component* target = nullptr;
    for (Component* c : car->gameObject().getComponentsInChildren<Component>(true))
      if (!target && c->enabled() &&
          (dynamic_cast<ParkingPointCollider*>(c) || dynamic_cast<TruckParkingCollider*>(c) ||
           dynamic_cast<ParkingPointCollider1*>(c)))
        target = c;
    if (target) checkers_.push_back(&target->transform());
    adopt(*car);
  }
  if (now >= nextSample_) {
    Vec3 p = car->transform().position();
    trail_.push_back({now, {p.x, p.z}, car->speed(), vehicleCount_});
    nextSample_ = now + 0.1;
  }
  if (Time::timeScale() == 0) return;  // paused or a panel up: nothing moves
  Target t;
  if (!vehicleTarget(car->transform().position(), t)) {
    activity_ = "no spot";
    Input::setCarControls({0, 0, 1});
    return;
  }
  activity_.assign("park ").append(car->gameObject().name()).append(" at ").append(t.name);
  driveToTarget(t, now);
}

bool Driver::vehicleTarget(const Vec3& at, Target& t) const {
  // The spot its end position switched on: the nearest "ParkPoint" whose collider is in the world.
  Collider* best = nullptr;
  float bestDistance = 0;
  const TypeInfo* collider = Types::of<Collider>();
  for (const Ref<GameObject>& ref : LevelIndex::get().parkPoints) {
    GameObject* g = ref.get();
    if (!g || !g->activeInHierarchy()) continue;
    for (auto& comp : g->components()) {  // getComponents<Collider>(), without a list made each frame
      if (!comp->type().isA(collider)) continue;
      auto* c = static_cast<Collider*>(comp.get());
      if (!c->inWorld()) continue;
      float d = glm::length(c->worldCenter() - at);
      if (!best || d < bestDistance) best = c, bestDistance = d;
    }
  }
  if (!best) return false;
  parkTarget(*best, t);
  return true;
}

void Driver::parkTarget(const Collider& spot, Target& t) {
  MapShape s = SceneMap::outline(spot);
  t.area = s.box;
  // Its long axis is the way in.
  if (t.area.half.x > t.area.half.y) {
    std::swap(t.area.half.x, t.area.half.y);
    t.area.yaw += 90;
  }
  t.park = true;
  t.name = s.name;
  t.valid = true;
}

void Driver::riderFrame(BodyController& body, Component& target) {
  double now = Time::time();
  Vec3 at = body.transform().position();
  if (&body != body_.get()) {
    body_ = &body;
    car_.reset();
    ++vehicleCount_;
    path_.clear();
    nextPathTime_ = 0;
    lured_ = haveLure_ = false;
    nextLureTime_ = 0;
  }
  if (now >= nextSample_) {
    trail_.push_back({now, {at.x, at.z}, 0, vehicleCount_});
    nextSample_ = now + 0.1;
  }
  auto stick = [](float h, float v) {
    Input::setAxis("Horizontal", h);
    Input::setAxis("Vertical", v);
  };
  Target t;
  if (Time::timeScale() == 0 || !vehicleTarget(at, t)) {
    activity_ = Time::timeScale() == 0 ? "paused" : "no spot";
    stick(0, 0);
    return;
  }
  activity_ = "ride " + body.gameObject().name() + " to " + t.name;
  // On the spot: stand still while the timed gauge fills.
  Vec3 p = target.transform().position();
  if (t.area.contains({p.x, p.z}, -0.25)) {
    stick(0, 0);
    return;
  }
  Vec3 goal = body.transform().position() + (Vec3(static_cast<float>(t.area.center.x), at.y, static_cast<float>(t.area.center.y)) - p);
  // Soldiers chase the body, and one that follows it onto a hazard fails the level. While they
  // are near the spot, lead them away first, to a place they can walk to without crossing a
  // hazard, and come back once they are far enough behind.
  std::vector<Box2> danger = hazards();
  std::vector<Vec2d> squad = chasers();
  double nearest = 1e9;
  for (const Vec2d& q : squad) nearest = std::min(nearest, glm::length(q - t.area.center));
  if (!danger.empty() && nearest < kLureDistance && !lured_) {
    if (now >= nextLureTime_) {
      nextLureTime_ = now + 1.0;
      auto& nav = Engine::current().service<Navigation>();
      double bestScore = -1e9;
      for (int gx = -8; gx <= 8; ++gx)
        for (int gz = -8; gz <= 8; ++gz) {
          Vec3 c(at.x + static_cast<float>(gx) * 4, at.y, at.z + static_cast<float>(gz) * 4), onMesh;
          if (!nav.nearestPoint(c, onMesh) || glm::length(Vec2(onMesh.x - c.x, onMesh.z - c.z)) > 0.5f) continue;
          Vec2d q(onMesh.x, onMesh.z);
          // The soldiers walk at the body wherever it is on its way there.
          Vec2d from(at.x, at.z);
          double worst = clearance(from, q, danger);
          for (const Vec2d& sp : squad)
            for (double f : {0.25, 0.5, 0.75, 1.0}) worst = std::min(worst, clearance(sp, from + (q - from) * f, danger));
          if (worst < 2) continue;
          double score = glm::length(q - t.area.center) - 0.3 * glm::length(q - Vec2d(at.x, at.z)) + 2 * worst;
          if (score > bestScore) bestScore = score, lure_ = onMesh;
        }
      haveLure_ = bestScore > -1e9;
    }
    if (haveLure_) {
      activity_ = "lead the soldiers away from " + t.name;
      goal = lure_;
      path_.clear();
      nextPathTime_ = 0;
    }
  } else if (!danger.empty() && nearest >= kLureDistance + 4) {
    lured_ = true;  // far enough behind: now for the spot
  }
  if (now >= nextPathTime_ || path_.empty()) {
    nextPathTime_ = now + 0.5;
    auto& nav = Engine::current().service<Navigation>();
    if (!nav.findPath(at, goal, path_)) path_ = {at, goal};
    if (path_.size() > 1) path_.erase(path_.begin());  // where it stands
  }
  if (goal == lure_ && !lured_ && glm::length(Vec2(goal.x - at.x, goal.z - at.z)) < 1.0f) {
    stick(0, 0);  // wait for them here
    return;
  }
  // Corners reached are done with; the last one is the spot itself.
  while (path_.size() > 1 && glm::length(Vec2(path_.front().x - at.x, path_.front().z - at.z)) < 0.8f) path_.erase(path_.begin());
  Vec3 aim = path_.empty() ? goal : path_.front();
  Camera* cam = body.mainCamera();
  double camYaw = cam ? cam->transform().localEulerAngles().y : 0;
  double want = std::atan2(aim.x - at.x, aim.z - at.z) / kDeg;
  // The controller turns the body to the camera's yaw, plus a quarter turn per unit of sideways
  // stick, and half a turn more for a stick pulled back.
  double off = std::remainder(want - camYaw, 360.0);
  float h, v;
  if (std::fabs(off) <= 90) {
    v = 1;
    h = static_cast<float>(off / 90);
  } else {
    v = -1;
    h = static_cast<float>(-std::remainder(off - 180, 360.0) / 90);
  }
  // Slower over the last stretch, so that the target stops inside the spot.
  double left = glm::length(Vec2(static_cast<float>(t.area.center.x) - p.x, static_cast<float>(t.area.center.y) - p.z));
  float scale = static_cast<float>(std::clamp(left / 3.0, 0.3, 1.0));
  stick(h * scale, v * scale);
}

void Driver::driveToTarget(const Target& t, double now) {
  bool newTarget = !target_.valid || t.checkpoint != target_.checkpoint || t.name != target_.name;
  target_ = t;
  if (newTarget) route_.clear();
  if (phase_ == Phase::Holding) {
    if (checkersInside()) {
      Input::setCarControls({0, 0, 1});
      return;
    }
    route_.clear();  // pushed off the spot: go again
  }
  if (!route_.empty() && now >= nextWorldCheck_ && worldChanged()) route_.clear();
  if (route_.empty()) {
    if (now < nextPlanTime_) {
      Input::setCarControls({0, 0, 1});
      return;
    }
    if (!planRoute()) {
      nextPlanTime_ = now + 1.0;  // no way through now: wait for the world to change
      Input::setCarControls({0, 0, 1});
      return;
    }
  }
  follow(Time::deltaTime());
}


bool Driver::findTarget(Target& t) {
  int m, j;
  Objective* o = currentObjective(m, j);
  if (!o) return false;
  if (o->ObjectiveType == ObjectiveTypes::Park) {
    Collider* c = spotOf(*o);
    if (!c) return false;
    parkTarget(*c, t);
    return true;
  }
  if (o->ObjectiveType == ObjectiveTypes::CheckPoints) {
    for (size_t i = 0; i < o->CheckPoints.size(); ++i) {
      if (crossed_[i] || !o->CheckPoints[i]) continue;
      CheckPoint* cp = o->CheckPoints[i].get();
      Collider* c = nullptr;
      for (Collider* k : cp->gameObject().getComponents<Collider>())
        if (k->trigger) c = k;
      if (!c || !c->inWorld()) continue;
      MapShape s = SceneMap::outline(*c);
      t.area = s.box;
      t.name = s.name;
      t.checkpoint = static_cast<int>(i);
      t.valid = true;
      return true;
    }
  }
  return false;
}

void Driver::updateCrossings() {
  int m, j;
  Objective* o = currentObjective(m, j);
  CarController* car = car_.get();
  if (!o || !car || o->ObjectiveType != ObjectiveTypes::CheckPoints) return;
  Pose2 p = poseOf(*car);
  Box2 body{p.pos + headingDir(p.heading) * shape_.boxCenterZ, {shape_.halfWidth - 0.1, shape_.halfLength - 0.1},
            p.heading};
  for (size_t i = 0; i < o->CheckPoints.size() && i < crossed_.size(); ++i) {
    if (crossed_[i] || !o->CheckPoints[i]) continue;
    for (Collider* c : o->CheckPoints[i]->gameObject().getComponents<Collider>())
      if (c->trigger && c->inWorld() && boxesOverlap(body, SceneMap::outline(*c).box)) crossed_[i] = true;
  }
}

bool Driver::planRoute() {
  CarController* car = car_.get();
  if (!car) return false;
  ++plans_;
  Pose2 start = poseOf(*car);
  double groundY = SceneMap::groundBelow(car->transform().position());
  SceneMap map = SceneMap::capture(&car->gameObject(), groundY);
  plannedObstacles_.clear();
  for (auto& s : map.obstacles) plannedObstacles_.push_back(s.box.center);
  nextWorldCheck_ = Time::time() + 0.5;

  RouteGoal goal;
  goal.area = target_.area;
  if (target_.park) {
    goal.kind = RouteGoal::Kind::Park;
    // Room the checker points leave inside the spot, less what steering and stopping may miss.
    double across = target_.area.half.x - checkerAcross_ - checkerAlong_ * std::sin(4 * kDeg) - 0.3;
    double along = target_.area.half.y - checkerAlong_ - 0.6;
    goal.tolAcross = std::clamp(across, 0.15, 0.5);
    goal.tolAlong = std::clamp(along, 0.2, 1.0);
    goal.tolHeading = 4;
  } else {
    goal.kind = RouteGoal::Kind::Pass;
    // The origin through the middle of the trigger: the whole body crosses it.
    goal.area.half.x = std::max(0.5, goal.area.half.x - shape_.halfWidth - 0.5);
  }
  RoutePlanner planner;
  std::vector<RoutePoint> route;
  bool found = false;
  for (double extra : {50.0, 150.0}) {
    Vec2d lo = glm::min(start.pos, goal.area.center) - Vec2d(extra), hi = glm::max(start.pos, goal.area.center) + Vec2d(extra);
    map.fill(planner, lo, hi);
    planner.build(0.5);
    for (double margin : {0.4, 0.15}) {
      if (planner.plan(start, goal, shape_, route, margin)) {
        found = true;
        break;
      }
    }
    if (found) break;
  }
  if (!found) {
    ++failedPlans_;
    route_.clear();
    // A vehicle moved far off its level (or to no number at all) is no search that ran out: say so,
    // once for as long as it stays there.
    bool onMap = planner.mapUsable() && planner.inMap(start.pos) && planner.inMap(goal.area.center);
    if (!onMap && !reportedOffMap_) {
      char text[320];
      std::snprintf(text, sizeof text,
                    "autopilot: no route can be planned: the vehicle at (%g, %g) or its goal at (%g, %g) lies off "
                    "the level's map",
                    start.pos.x, start.pos.y, goal.area.center.x, goal.area.center.y);
      Log::warning(text);
    }
    reportedOffMap_ = !onMap;
    return false;
  }
  reportedOffMap_ = false;
  setRoute(std::move(route), !target_.park);
  return true;
}

void Driver::setRoute(std::vector<RoutePoint> route, bool passThrough) {
  route_ = std::move(route);
  passThrough_ = passThrough;
  if (passThrough_ && !route_.empty() && !route_.back().reverse) {
    // Drive on through the checkpoint rather than stopping in it.
    RoutePoint last = route_.back();
    for (int i = 1; i <= 30; ++i) {
      RoutePoint p = last;
      p.pos = last.pos + headingDir(last.heading) * (0.3 * i);
      p.curvature = 0;
      route_.push_back(p);
    }
  }
  size_t n = route_.size();
  // Where the rear axle is at each point, for the pursuit: the shape is the one the route was planned for.
  rearAxle_.resize(n);
  for (size_t i = 0; i < n; ++i) rearAxle_[i] = route_[i].pos + headingDir(route_[i].heading) * shape_.rearAxleZ;
  along_.assign(n, 0);
  for (size_t i = 1; i < n; ++i) along_[i] = along_[i - 1] + glm::length(route_[i].pos - route_[i - 1].pos);
  segEnd_.clear();
  for (size_t i = 1; i < n; ++i)
    if (route_[i].reverse != route_[i - 1].reverse && i > 1) segEnd_.push_back(i);
  segEnd_.push_back(n);
  // Speed limits: what the curve allows, then slowing in time for each stop.
  CarController* car = car_.get();
  double top = car ? std::min(car->maxSpeed / 3.6 * 0.8, 14.0) : 8;
  vmax_.assign(n, top);
  for (size_t i = 0; i < n; ++i) {
    double k = std::fabs(route_[i].curvature);
    double v = top;
    if (k > 1e-6) {
      v = std::min(v, std::sqrt(kLimits.lateralAccel / k));
      double need = std::atan(shape_.wheelbase * k) / kDeg;
      if (car) v = std::min(v, std::max(kLimits.manoeuvreSpeed, 10.0 * (car->maxSteerAngle * 0.9 / need - 1.0)));
    }
    if (route_[i].reverse) v = std::min(v, kLimits.reverseSpeed);
    vmax_[i] = v;
  }
  size_t start = 0;
  for (size_t e = 0; e < segEnd_.size(); ++e) {
    size_t end = segEnd_[e];
    bool last = e + 1 == segEnd_.size();
    double vNext = last && passThrough_ ? top : 0;
    for (size_t i = end; i-- > start;) {
      double ds = i + 1 < end ? along_[i + 1] - along_[i] : 0;
      vNext = std::sqrt(vNext * vNext + 2 * kLimits.decel * ds);
      vmax_[i] = std::min(vmax_[i], vNext);
      vNext = vmax_[i];
    }
    start = end;
  }
  seg_ = 0;
  idx_ = 0;
  stuckFor_ = 0;
  phase_ = Phase::Driving;
}

bool Driver::checkersInside() const {
  if (checkers_.empty() || !target_.park) return false;
  for (auto& p : checkers_) {
    if (!p) continue;
    Vec3 w = p->position();
    if (!target_.area.contains({w.x, w.z}, -0.05)) return false;
  }
  return true;
}

bool Driver::worldChanged() {
  nextWorldCheck_ = Time::time() + 0.5;
  CarController* car = car_.get();
  if (!car) return false;
  double groundY = SceneMap::groundBelow(car->transform().position());
  SceneMap map = SceneMap::capture(&car->gameObject(), groundY, SceneMap::Parts::Planning);
  bool moved = map.obstacles.size() != plannedObstacles_.size();
  for (size_t i = 0; !moved && i < map.obstacles.size(); ++i)
    moved = glm::length(map.obstacles[i].box.center - plannedObstacles_[i]) > 0.5;
  if (!moved) return false;
  plannedObstacles_.clear();
  for (auto& s : map.obstacles) plannedObstacles_.push_back(s.box.center);
  // Something moved (a gate swung, a vehicle rolled on): keep the route while it is still clear.
  Vec2d lo(1e30), hi(-1e30);
  for (size_t i = idx_; i < route_.size(); ++i) lo = glm::min(lo, route_[i].pos), hi = glm::max(hi, route_[i].pos);
  RoutePlanner planner;
  map.fill(planner, lo - Vec2d(10), hi + Vec2d(10));
  planner.build(0.5);
  for (size_t i = idx_; i < route_.size(); ++i)
    if (!planner.fits({route_[i].pos, route_[i].heading}, shape_, 0.05)) return true;
  return false;
}

double Driver::gateSlowdown() const {
  // A gate swings open as the vehicle arrives: come up to it at walking pace.
  CarController* car = car_.get();
  if (!car) return 1e9;
  Pose2 p = poseOf(*car);
  double limit = 1e9;
  for (const Ref<Collider>& c : LevelIndex::get().gateBodies) {
    if (!c || c->trigger || !c->inWorld()) continue;
    Vec3 w = c->worldCenter();
    Vec2d d = Vec2d(w.x, w.z) - p.pos;
    if (glm::length(d) < 14 && glm::dot(d, headingDir(p.heading)) > 0) limit = 3.0;
  }
  return limit;
}

void Driver::follow(double dt) {
  CarController* car = car_.get();
  if (!car || route_.empty()) return;
  Pose2 pose = poseOf(*car);
  double speed = car->speed() / 3.6;
  size_t end = segEnd_[seg_];
  size_t begin = seg_ == 0 ? 0 : segEnd_[seg_ - 1];
  idx_ = std::max(idx_, begin);
  bool reverse = route_[std::min(idx_, end - 1)].reverse;
  double dir = reverse ? -1 : 1;

  // Where on its run the vehicle is: the nearest point a little way ahead.
  double best = 1e18;
  size_t bestI = idx_;
  for (size_t i = idx_; i < end && i < idx_ + 60; ++i) {
    double d = glm::length(route_[i].pos - pose.pos);
    if (d < best) best = d, bestI = i;
  }
  idx_ = bestI;
  if (best > 3.0) {
    route_.clear();  // knocked off the route: plan again from here
    Input::setCarControls({0, 0, 1});
    return;
  }
  double remaining = along_[end - 1] - along_[idx_];
  bool lastRun = seg_ + 1 == segEnd_.size();
  bool stopAtEnd = !(lastRun && passThrough_);

  if (phase_ == Phase::Stopping || (stopAtEnd && remaining < 0.25)) {
    phase_ = Phase::Stopping;
    Input::setCarControls({0, 0, 1});
    if (std::fabs(speed) < 0.1) {
      if (!lastRun) {
        ++seg_;
        idx_ = segEnd_[seg_ - 1];
        phase_ = Phase::Driving;
      } else if (target_.park && checkersInside()) {
        phase_ = Phase::Holding;
      } else {
        route_.clear();  // stopped short of the goal: look again from here
      }
    }
    return;
  }
  if (!stopAtEnd && remaining < 1.0) {
    route_.clear();  // through the checkpoint and on: the next target plans from here
    return;
  }

  // Pure pursuit about the rear axle, the same geometry forwards and backwards.
  double look = std::clamp(1.5 + 0.6 * std::fabs(speed), reverse ? 2.0 : 2.5, reverse ? 3.0 : 8.0);
  Vec2d rear = pose.pos + headingDir(pose.heading) * shape_.rearAxleZ;
  Vec2d aim;
  bool found = false;
  for (size_t i = idx_; i < end; ++i) {
    const Vec2d& r = rearAxle_[i];
    if (glm::length(r - rear) >= look) {
      aim = r;
      found = true;
      break;
    }
  }
  if (!found) {
    const RoutePoint& last = route_[end - 1];
    const Vec2d& r = rearAxle_[end - 1];
    double left = std::max(0.0, look - glm::length(r - rear));
    aim = r + headingDir(last.heading) * (dir * left);
  }
  Vec2d across = headingDir(pose.heading + 90);
  Vec2d d = aim - rear;
  double dist = std::max(0.5, glm::length(d));
  double lateral = glm::dot(d, across);
  double curvature = 2 * lateral / (dist * dist);
  double wheel = std::atan(curvature * shape_.wheelbase) / kDeg;
  float steer = static_cast<float>(std::clamp(wheel / std::max(1.0, steerLock(*car, speed)), -1.0, 1.0));

  // Speed: the route's limit here, slowing for the end of the run, the heading error and gates.
  double vt = vmax_[idx_];
  if (stopAtEnd) vt = std::min(vt, std::max(0.5, std::sqrt(2 * 1.2 * std::max(0.0, remaining - 0.2))));
  double headingError = std::fabs(std::remainder(dirHeading(d) - (reverse ? pose.heading + 180 : pose.heading), 360.0));
  if (headingError > 30) vt = std::min(vt, kLimits.manoeuvreSpeed);
  vt = std::min(vt, gateSlowdown());
  double v = dir * speed;  // along the run's direction
  CarControls c{0, steer, 0};
  double err = vt - v;
  if (v < -0.3) {
    c.brake = 1;  // still rolling the other way
  } else if (err > 0) {
    c.throttle = static_cast<float>(dir * std::clamp(0.15 + 0.5 * err, 0.0, 1.0));
  } else if (err < -0.4) {
    c.brake = static_cast<float>(std::clamp(-0.35 * err, 0.0, 1.0));
  }
  Input::setCarControls(c);

  if (vt > 0.4 && std::fabs(speed) < 0.15) {
    stuckFor_ += dt;
    if (stuckFor_ > 2.5) route_.clear();  // pinned against something: plan a way out
  } else {
    stuckFor_ = 0;
  }
}

}  // namespace mp
