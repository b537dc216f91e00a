// The engine: owns every object and component of a run, advances time and runs the frame.
//
// One frame, in this order:
//   1. advance time: unscaled step (real in the window, the fixed frame time headless);
//      scaled step = unscaled step x time scale;
//   2. physics steps (0.02 s of scaled time each, as many as the accumulator holds; none while the
//      time scale is 0), each: fixedUpdate() of every component, then each service's
//      physicsStep() (the simulation), then onTriggerEnter() for the entries it collected;
//   3. start() of components due to start, in rounds: a component switched on by a start() of
//      this step starts in the same step (it repeats until no start is due);
//   4. update();
//      then each service's frameStep() (agents and movers that follow this frame's input);
//   5. the ad networks' notifications that are due, then delayed calls and routines that are
//      due (scaled and real waits, next-frame waits);
//   6. lateUpdate();
//   7. the draw and GUI pass (onGui(), then the front end's draw hook);
//   8. end-of-frame waits;
//   9. destructions that are due, then a pending scene load (old scenes go, the new scene's
//      objects are created and woken; their start() runs in the next frame).
//
// Anything scheduled during a frame (a 0-second delayed call, any wait) runs at the earliest on
// the next frame. Game code reaches the engine of the run through the static fronts below
// (Time, Scenes, Objects).
#pragma once

#include "platform/component.h"
#include "platform/non_copyable.h"
#include "platform/object.h"
#include "platform/records.h"
#include "platform/scheduler.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mp {

class ProgressStore;
class ContentLibrary;
class Engine;

/// One loaded scene (or the scene of surviving objects).
class Scene {
 public:
  Scene() = default;
  explicit Scene(std::string name, int buildIndex = -1) : name_(std::move(name)), buildIndex_(buildIndex) {}
  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  const std::vector<GameObject*>& roots() const { return roots_; }
  bool isSurvivors() const { return survivors_; }

 private:
  friend class Engine;
  friend class Transform;
  friend class GameObject;
  std::string name_;
  int buildIndex_ = -1;
  bool survivors_ = false;
  bool templates_ = false;
  /// While the scene is unloaded root by root, a removed root leaves a null in `roots_` rather than
  /// shifting every later root down (which made an unload quadratic); `unloadCursor_` is where the
  /// next root in order sits.
  bool unloading_ = false;
  size_t unloadCursor_ = 0;
  std::vector<GameObject*> roots_;
};

/// A subsystem that takes part in the frame (physics, navigation, audio mixing). Services are made
/// on first use and live as long as the engine.
class Service {
 public:
  virtual ~Service() = default;
  /// One physics step of `dt` scaled seconds, after every fixedUpdate().
  virtual void physicsStep(double dt) { (void)dt; }
  /// After the frame's update, before late update (for agents and movers that follow input).
  virtual void frameStep(double dt, double unscaledDt) { (void)dt, (void)unscaledDt; }
  /// A scene finished loading and waking (navigation bakes here).
  virtual void sceneLoaded(Scene& scene) { (void)scene; }
  /// Right after the frame's time advanced (step 1), before anything else of the frame.
  virtual void frameBegin() {}
  /// At the start of step 5, before the delayed calls and routines (the ad networks deliver here).
  virtual void deliveryStep() {}
};

struct EngineSettings {
  std::string contentDir = MP_CONTENT_DIR;
  double frameTime = 1.0 / 60.0;  ///< unscaled duration of a headless frame
  uint64_t seed = 0;
  float screenWidth = 1280, screenHeight = 720;
  /// Where the run writes its files (the analytics event file); empty: nowhere.
  std::string dataDir;
  /// Identifies the run in files that outlive it.
  std::string runId = "run";
  /// Keeps the ad networks' options as set (a restart); otherwise they start at their defaults.
  bool keepAdOptions = false;
};

class Engine : NonCopyable {
 public:
  /// Makes this engine the current one; the store stays owned by the caller (a restart keeps it).
  Engine(EngineSettings settings, ProgressStore* store);
  ~Engine();

  /// The engine of the run. Only valid while one exists.
  static Engine& current();
  static bool exists();

  // --- frame -----------------------------------------------------------------------------------
  /// Runs one frame of the fixed frame time.
  void frame();
  /// Runs one frame of `unscaledDt` real seconds.
  void frame(double unscaledDt);
  void setFrameTime(double dt) { settings_.frameTime = dt; }
  double frameTime() const { return settings_.frameTime; }
  /// Called in step 7 of every frame (the window draws here).
  void setDrawHook(std::function<void()> hook) { drawHook_ = std::move(hook); }
  const EngineSettings& settings() const { return settings_; }
  void setScreenSize(float w, float h) { settings_.screenWidth = w, settings_.screenHeight = h; }

  // --- time ------------------------------------------------------------------------------------
  double time() const { return time_; }
  double unscaledTime() const { return unscaledTime_; }
  double deltaTime() const { return deltaTime_; }
  double unscaledDeltaTime() const { return unscaledDeltaTime_; }
  double timeScale() const { return timeScale_; }
  void setTimeScale(double s) { timeScale_ = s < 0 ? 0 : s; }
  int64_t frameCount() const { return frameCount_; }
  static constexpr double kFixedStep = 0.02;
  /// The most scaled time one frame adds to the physics accumulator (about 17 fixed steps).
  static constexpr double kMaxPhysicsPerFrame = 1.0 / 3.0;
  /// What a scenario or a recording may ask of the clock: a longer frame, a shorter one (which
  /// would never add up to a wait) or a faster time scale is a fault, refused with its line.
  static constexpr double kMaxFrameTime = 60;
  static constexpr double kMinFrameTime = 1e-4;
  static constexpr double kMaxTimeScale = 100;

  // --- scenes ----------------------------------------------------------------------------------
  /// Scene names in build order, from the content's build list.
  const std::vector<std::string>& buildOrder() const;
  int buildIndexOf(const std::string& name) const;
  /// Asks for a scene load; it happens at the end of this frame (step 9). False for an unknown scene.
  bool requestLoad(const std::string& name);
  bool requestLoad(int buildIndex);
  /// Loads at once: old scenes go, the new one is created and woken. Returns the content errors,
  /// empty on success; on error nothing of the new scene is kept. Only between frames (a front end
  /// or a test); from inside a frame, where callers still hold the old scene's objects, ask with
  /// requestLoad() (checked in debug builds).
  std::vector<std::string> loadNow(const std::string& name);
  Scene* activeScene() const { return active_; }
  /// Counts the scenes made active, in every engine of the process: what is gathered from the
  /// active scene is gathered again when this moves (a scene loaded anew may sit at the address of
  /// the one before it).
  static uint64_t sceneLoads() { return sceneLoads_; }
  const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
  Scene& survivors() { return *survivors_; }
  bool loadPending() const { return pendingLoad_.has_value(); }
  /// Content errors of the scene loads that game code asked for, since the last call (they are
  /// logged too); a front end that cannot go on without the scene stops on them.
  std::vector<std::string> takeLoadErrors() { return std::exchange(frameLoadErrors_, {}); }

  // --- objects ---------------------------------------------------------------------------------
  /// A new, empty, active object at the root of the active scene (or `scene`).
  GameObject* createObject(std::string name, Scene* scene = nullptr);
  /// A copy of `original` (an object template or any object) with its components and children;
  /// woken and enabled at once when it ends up active.
  GameObject* instantiate(const GameObject& original, Transform* parent = nullptr);
  GameObject* instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                          Transform* parent = nullptr);
  /// Destroyed at the end of the frame (or after `delay` scaled seconds).
  void destroy(GameObject* object, double delay = 0);
  void destroy(Component* component);
  /// Keeps the object's root across scene loads.
  void keepAcrossLoads(GameObject* object);
  /// The object template of that name from the content's templates, loaded on first use.
  GameObject* loadTemplate(const std::string& name);

  /// Roots of every loaded scene then of surviving objects, in order.
  std::vector<GameObject*> allRoots() const;
  /// Calls fn on every object of the loaded scenes and survivors, depth first, in hierarchy order.
  /// fn may change objects but not the tree: no object made, re-parented or kept across loads
  /// while the walk runs (checked in debug builds; destruction is queued, so it may).
  void forEachObject(const std::function<void(GameObject&)>& fn) const;
  /// Whether forEachObject() is walking the tree now.
  bool walkingTree() const { return treeWalks_ > 0; }
  Component* findObjectOfType(const TypeInfo& type, bool includeInactive = false) const;
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const {
    const TypeInfo* t = Types::of<T>();
    return t ? static_cast<T*>(findObjectOfType(*t, includeInactive)) : nullptr;
  }
  std::vector<Component*> findObjectsOfType(const TypeInfo& type, bool includeInactive = false) const;
  /// The first active object with that tag, in hierarchy order.
  GameObject* findWithTag(std::string_view tag) const;
  std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
  /// The first active object of that name.
  GameObject* find(std::string_view name) const;
  size_t liveObjectCount() const { return objects_.size(); }

  // --- services and records ----------------------------------------------------------------------
  /// The service of type S of this engine, made on first use. Hot paths (every ray cast) call
  /// this, so the last answer is kept per type, keyed by the engine's serial number.
  template <class S>
  S& service() {
    static uint64_t cachedSerial = 0;
    static S* cached = nullptr;
    if (cachedSerial == serial_) return *cached;
    auto it = services_.find(std::type_index(typeid(S)));
    S* found;
    if (it == services_.end()) {
      auto s = std::make_unique<S>();
      found = s.get();
      serviceOrder_.push_back(found);
      services_.emplace(std::type_index(typeid(S)), std::move(s));
    } else {
      found = static_cast<S*>(it->second.get());
    }
    cachedSerial = serial_;
    cached = found;
    return *found;
  }
  template <class S>
  S* findService() const {
    auto it = services_.find(std::type_index(typeid(S)));
    return it == services_.end() ? nullptr : static_cast<S*>(it->second.get());
  }
  RunRecords& records() { return records_; }
  ProgressStore* store() const { return store_; }
  ContentLibrary& content() { return *content_; }

  // --- used by components and objects ----------------------------------------------------------
  void componentEnabledChanged(Component& c);
  void objectActivated(GameObject& o, bool on);
  void componentAdded(Component& c);
  void invoke(Component& c, std::string_view op, double delay, double rate);
  void cancelInvoke(const Component& c, std::string_view op, bool all);
  bool isInvoking(const Component& c, std::string_view op) const;
  void startRoutine(Component& c, std::string_view name, Routine r);
  void stopRoutine(const Component& c, std::string_view name, bool all);
  size_t routineCount() const { return scheduler_.routineCount(); }
  size_t delayedCallCount() const { return scheduler_.delayedCallCount(); }

 private:
  // The content loader builds objects into holding scenes through the helpers marked below.
  friend class ContentLibrary;
  friend class ContentBuilder;
  enum List { kUpdate, kLate, kFixed, kGui, kListCount };
  struct TimedDestroy {
    Handle object;
    double due;
  };

  /// A new object under `parent` (or at the root of `scene`), not woken. (content loader)
  GameObject* newObject(std::string name, Transform* parent, Scene* scene);
  /// Writes the own active flag of an object that is not woken yet. (content loader)
  static void setUnwokenActive(GameObject& o, bool on);
  /// Room for the components and children a new object is about to get. (content loader)
  static void reserveParts(GameObject& o, size_t components, size_t children) {
    o.components_.reserve(components);
    o.transform_.children_.reserve(children);
  }
  /// Room for the roots a scene is about to get. (content loader)
  static void reserveRoots(Scene& s, size_t roots) { s.roots_.reserve(s.roots_.size() + roots); }
  /// Frees an object that never joined a loaded scene. (content loader)
  void discard(GameObject* o) { destroyNow(o); }
  Scene& templateScene() { return *templateScene_; }  ///< (content loader)
  void adopt(GameObject* o, Scene* scene);
  void wakeTree(GameObject& root);
  void deactivateTree(GameObject& o);
  void setListMembership(Component& c);
  void addToList(Component& c, List l);
  void removeFromList(Component& c, List l);
  void compactLists();
  void queueStart(Component& c);
  void runStarts();
  SchedulerClock clock() const { return {time_, unscaledTime_, deltaTime_, frameCount_}; }
  void flushDestroys();
  void destroyNow(GameObject* o);
  /// Before `doomed` (the subtree of `o` when its destruction began) is freed: settles what its
  /// destroy callbacks moved into or out of it, so no live object keeps a freed parent or child.
  void settleMoves(GameObject& o, const std::vector<GameObject*>& doomed);
  void destroyComponentNow(Component* c);
  void unloadScenes();
  void finishLoad(Scene* scene);
  GameObject* copyTree(const GameObject& src, Transform* parent, Scene* scene,
                       std::unordered_map<uint32_t, Handle>& map, std::vector<std::pair<Component*, const Component*>>& pairs);
  Scene* sceneForNew() const;
  /// A copy of `original` under `parent` (or at the root of `scene`), not woken. (content loader)
  GameObject* copyInto(const GameObject& original, Transform* parent, Scene* scene);
  std::vector<std::string> performLoad(const std::string& name);
  void installStore(ProgressStore* store);

  EngineSettings settings_;
  uint64_t serial_;  ///< unique for every engine of the process (never 0)
  ProgressStore* store_;
  std::unique_ptr<ContentLibrary> content_;
  std::function<void()> drawHook_;

  double time_ = 0, unscaledTime_ = 0, deltaTime_ = 0, unscaledDeltaTime_ = 0, timeScale_ = 1;
  double fixedAccumulator_ = 0;
  int64_t frameCount_ = 0;
  bool inFrame_ = false;
  mutable int treeWalks_ = 0;

  /// Every object of the run, each at its `engineSlot_`.
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::unique_ptr<Scene> survivors_;
  std::unique_ptr<Scene> templateScene_;
  Scene* active_ = nullptr;
  static inline uint64_t sceneLoads_ = 0;
  std::optional<std::string> pendingLoad_;
  std::vector<std::string> frameLoadErrors_;

  std::vector<Component*> lists_[kListCount];
  bool listsDirty_ = false;
  std::vector<Handle> startQueue_;
  Scheduler scheduler_;
  std::vector<Handle> destroyQueue_;
  std::vector<Handle> componentDestroyQueue_;
  bool tearingDown_ = false;
  std::vector<TimedDestroy> timedDestroys_;
  std::vector<GameObject*> subtreeRoom_;  ///< kept from one destruction to the next

  std::unordered_map<std::type_index, std::unique_ptr<Service>> services_;
  std::vector<Service*> serviceOrder_;
  RunRecords records_;
};

/// Game time, as the current engine keeps it.
class Time {
 public:
  static double time() { return Engine::current().time(); }
  static double unscaledTime() { return Engine::current().unscaledTime(); }
  /// Scaled duration of the last frame; 0 while the time scale is 0.
  static float deltaTime() { return static_cast<float>(Engine::current().deltaTime()); }
  static float unscaledDeltaTime() { return static_cast<float>(Engine::current().unscaledDeltaTime()); }
  static float fixedDeltaTime() { return static_cast<float>(Engine::kFixedStep); }
  static float timeScale() { return static_cast<float>(Engine::current().timeScale()); }
  static void setTimeScale(float s) { Engine::current().setTimeScale(s); }
  static int64_t frameCount() { return Engine::current().frameCount(); }
};

/// Scene loading for game code; loads happen at the end of the frame.
class Scenes {
 public:
  static void load(const std::string& name) { Engine::current().requestLoad(name); }
  static void load(int buildIndex) { Engine::current().requestLoad(buildIndex); }
  static const Scene* active() { return Engine::current().activeScene(); }
  static int activeBuildIndex();
  static std::string activeName();
  static int count() { return static_cast<int>(Engine::current().buildOrder().size()); }
};

/// Object copies, destruction and searches for game code.
class Objects {
 public:
  static GameObject* instantiate(const GameObject& original, Transform* parent = nullptr) {
    return Engine::current().instantiate(original, parent);
  }
  static GameObject* instantiate(const GameObject& original, const Vec3& p, const Quat& q, Transform* parent = nullptr) {
    return Engine::current().instantiate(original, p, q, parent);
  }
  static void destroy(GameObject* o, double delay = 0) { Engine::current().destroy(o, delay); }
  static void destroy(Component* c) { Engine::current().destroy(c); }
  static void keepAcrossLoads(GameObject* o) { Engine::current().keepAcrossLoads(o); }
  static GameObject* loadTemplate(const std::string& name) { return Engine::current().loadTemplate(name); }
  template <class T>
  static T* findObjectOfType(bool includeInactive = false) {
    return Engine::current().findObjectOfType<T>(includeInactive);
  }
  static GameObject* findWithTag(std::string_view tag) { return Engine::current().findWithTag(tag); }
  static GameObject* find(std::string_view name) { return Engine::current().find(name); }
};

/// Registers the engine's own component classes, once per process (safe to call again).
void registerPlatformTypes();

}  // namespace mp
