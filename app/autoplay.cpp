// `motorpool autoplay`: the built-in driver boots the game, goes through the menus with clicks a
// player could make, plays each chosen level of each chosen mode in order and prints what
// happened: the proof that every level can be won within its time limit.
#include "app/button_press.h"
#include "app/cli_values.h"
#include "app/driver.h"
#include "app/recording.h"
#include "app/game_types.h"
#include "app/scene_map.h"
#include "app/svg_map.h"
#include "app/verbs.h"
#include "mission/game_manager.h"
#include "mission/objectives_handler.h"
#include "mission/parker.h"
#include "mission/timeup.h"
#include "platform/ad_simulation.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "platform/system.h"
#include "characters/enemy_follow.h"
#include "vehicle/parking_point_collider1.h"
#include "vehicle/time_controller.h"
#include "vehicle/ui_manager.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace mp {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct LevelResult {
  int level = 0;
  std::string result;  ///< "won", "failed", "stuck", "not played"
  double used = 0, limit = 0;
  int64_t frames = 0;
  double real = 0, simulated = 0;
  int routes = 0;
  int parked = 0;  ///< vehicles the parking detector reported parked
  std::string state;  ///< with --state-hash: the hash of the whole state once the level is over
};

LevelResult notPlayed(int level) {
  LevelResult r;
  r.level = level;
  r.result = "not played";
  return r;
}

/// Plays the game frame by frame with the driver at the controls.
class Session {
 public:
  Session(Engine& e, Driver& d) : engine_(e), driver_(d) {}

  void step() {
    driver_.frame();
    engine_.frame();
  }
  /// Runs frames until `done` holds, at most `seconds` of real (unscaled) game time.
  bool until(const std::function<bool()>& done, double seconds) {
    double end = engine_.unscaledTime() + seconds;
    while (!done()) {
      if (engine_.unscaledTime() >= end || System::stopSignal()) return false;
      step();
    }
    return true;
  }
  /// Presses the button bound to `op` as soon as a player could; false (with `why`) on time-out.
  bool press(const std::string& op, const Value* arg, double seconds, std::string& why) {
    bool ok = until([&] { return ButtonPress::press(op, arg); }, seconds);
    if (!ok) {
      ButtonPress::find(op, arg, &why);
      if (why.empty()) why = "no button is bound to " + op;
    }
    return ok;
  }

 private:
  Engine& engine_;
  Driver& driver_;
};

bool shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }

/// What one mode's run left: its levels' rows, the game time it took, how many levels it has.
struct ModeRun {
  std::vector<LevelResult> results;
  int levels = 0;
  int32_t unlocked = 0;
  std::string unlockKey;
};

/// A level's progress line: rewritten in place on a terminal, else one line per new activity.
void printProgress(bool tty, const std::string& line, bool final, const std::string& activity, std::string& lastActivity) {
  if (tty) std::printf("\r%-100s%s", line.c_str(), final ? "\n" : "");
  else if (final || activity != lastActivity) std::printf("%s\n", line.c_str());
  lastActivity = activity;
  std::fflush(stdout);
}

/// The level's map with the way the driver took, as `DIR/<mode>_level_N.svg`.
void writeMap(const std::string& dir, const char* mode, const char* title, int level, const SceneMap& map,
              const Driver& driver, const std::string& result) {
  std::string path = (std::filesystem::path(dir) / (std::string(mode) + "_level_" + std::to_string(level + 1) + ".svg")).string();
  std::string err;
  if (!SvgMap::write(path, map, driver.trail(), std::string(title) + ", level " + std::to_string(level + 1) + ": " + result, err))
    std::fprintf(stderr, "motorpool autoplay: %s\n", err.c_str());
}

std::string clockText(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", s);
  return buf;
}

/// One level as played: where the counters stood when it began, its progress lines while it runs
/// and its row's figures once it is over.
class LevelRun {
 public:
  /// `line(final)` is the level's progress line, with the activity or (final) the result.
  LevelRun(Session& s, Engine& e, Driver& d, bool tty, std::function<std::string(bool)> line)
      : session_(s), engine_(e), driver_(d), tty_(tty), line_(std::move(line)), frame0_(e.frameCount()),
        sim0_(e.unscaledTime()), routes0_(d.routesPlanned()), real0_(Clock::now()) {
    d.clearTrail();
  }
  /// Plays until `over` holds, at most `seconds` of game time; a progress line every tenth of a
  /// second (half a second on a terminal), and `each` (when given) before every frame.
  bool play(const std::function<bool()>& over, double seconds, const std::function<void()>& each = {}) {
    return session_.until(
        [&] {
          if (engine_.unscaledTime() - sim0_ >= nextLine_) {
            print(false);
            nextLine_ += tty_ ? 0.5 : 0.1;
          }
          if (each) each();
          return over();
        },
        seconds);
  }
  /// The row's result and counts, once the level is over.
  void finish(LevelResult& r, bool won, bool ended) const {
    r.result = won ? "won" : System::stopSignal() ? "stopped" : !ended ? "stuck" : "failed";
    r.frames = engine_.frameCount() - frame0_;
    r.simulated = engine_.unscaledTime() - sim0_;
    r.real = secondsSince(real0_);
    r.routes = driver_.routesPlanned() - routes0_;
  }
  void print(bool final) { printProgress(tty_, line_(final), final, driver_.activity(), lastActivity_); }

 private:
  Session& session_;
  Engine& engine_;
  Driver& driver_;
  bool tty_;
  std::function<std::string(bool)> line_;
  int64_t frame0_;
  double sim0_;
  int routes0_;
  Clock::time_point real0_;
  double nextLine_ = 0;
  std::string lastActivity_;
};


/// In the menu: play, the mode, then a level button once the level panel is up, from whichever of
/// these panels the menu shows now (a return from a level may open on any). Empty on success.
std::string chooseLevel(Session& s, int mode, int level, double seconds) {
  Value modeValue = Value::integer(mode), levelValue = Value::integer(level);
  const char* modeName = mode == 0 ? "mission mode" : "vehicle mode";
  bool modeChosen = false;
  bool up = s.until(
      [&] {
        if (modeChosen && ButtonPress::find("MainMenuHandler.SelectLevel")) return true;
        if (ButtonPress::press("MainMenuHandler.SelectMode", &modeValue)) modeChosen = true;
        else if (!modeChosen) ButtonPress::press("MainMenuHandler.Play_Btn");
        return false;
      },
      seconds);
  std::string why;
  if (!up) {
    if (!modeChosen) {
      ButtonPress::find("MainMenuHandler.SelectMode", &modeValue, &why);
      return std::string("cannot choose ") + modeName + (why.empty() ? std::string() : ": " + why);
    }
    return "the level panel never showed";
  }
  if (!ButtonPress::press("MainMenuHandler.SelectLevel", &levelValue)) {
    ButtonPress::find("MainMenuHandler.SelectLevel", &levelValue, &why);
    if (why.empty()) return std::string("the menu has no level ") + std::to_string(level + 1) + " in " + modeName;
    return "level " + std::to_string(level + 1) + " cannot be chosen in the menu (" + why +
           "); a fresh store opens level 1 only: play from 1, or give --data-dir with that progress";
  }
  return {};
}

/// The menus, as a player goes through them from the splash: play, the mode, its first chosen
/// level. Empty on success, else why it could not.
std::string enterMode(Session& s, Engine& engine, int mode, int first) {
  if (engine.buildOrder().empty()) return "the content has no scenes to boot";
  auto errors = engine.loadNow(engine.buildOrder()[0]);
  if (!errors.empty()) {
    for (auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    return "the splash scene does not load";
  }
  s.step();
  return chooseLevel(s, mode, first, 60);
}

}  // namespace

namespace {

int playMissionMode(Session& s, Engine& engine, Driver& driver, const AutoplayOptions& options, int first, int last,
                    bool tty, ModeRun& run, const std::function<int(const std::string&)>& failBoot) {
  std::string why = enterMode(s, engine, 0, first);
  if (!why.empty()) return failBoot(why);
  if (!s.until([] { return GameManager::instance && ObjectivesHandler::instance; }, 60))
    return failBoot("the mission scene never loaded");
  int missions = ObjectivesHandler::instance->missionCount();
  run.levels = missions;
  bool cut = last >= missions;
  if (cut) last = missions - 1;
  if (first >= missions) return failBoot("there are only " + std::to_string(missions) + " missions");
  if (cut && !options.levels.empty())
    std::printf("there are %d missions: playing levels %d to %d\n", missions, first + 1, last + 1);
  for (int L = first; L <= last; ++L) {
    LevelResult r;
    r.level = L;
    GameManager* gm = GameManager::instance.get();
    timeup* countdown = engine.findObjectOfType<timeup>(true);
    if (countdown && L < static_cast<int>(countdown->timeToCompleteLevels.size()))
      r.limit = countdown->timeToCompleteLevels[static_cast<size_t>(L)];
    LevelRun level(s, engine, driver, tty, [&](bool final) {
      ObjectivesHandler* oh = ObjectivesHandler::instance.get();
      int objectives = oh && L < oh->missionCount() ? static_cast<int>(oh->AllMissions[static_cast<size_t>(L)].Objectives.size()) : 0;
      double used = countdown ? r.limit - std::max(0.0f, countdown->timeLeft()) : 0;
      return "level " + std::to_string(L + 1) + "  objective " + std::to_string(oh ? oh->currentObjective() + 1 : 0) + "/" +
             std::to_string(objectives) + "  " + clockText(used) + " / " + clockText(r.limit) + " s  " +
             (final ? r.result : driver.activity());
    });
    bool ended = level.play(
        [&] { return GameManager::instance.get() != gm || shown(gm->Sucesspanel) || shown(gm->Failedpanel); }, r.limit + 60);
    bool won = ended && GameManager::instance.get() == gm && shown(gm->Sucesspanel);
    level.finish(r, won, ended);
    r.used = countdown ? r.limit - std::max(0.0f, countdown->timeLeft()) : 0;
    for (Component* p : engine.findObjectsOfType(*Types::of<Parker>(), true)) r.parked += static_cast<Parker*>(p)->parked();
    if (options.stateHash) r.state = stateHash(fullState(engine, *engine.store()));
    level.print(true);
    if (!options.mapsDir.empty()) {
      writeMap(options.mapsDir, "mission", "Mission mode", L, SceneMap::capture(nullptr, 0), driver, r.result);
    }
    run.results.push_back(r);
    if (!won) break;
    if (L < last) {
      if (!s.press("GameManager.OnNext", nullptr, 30, why)) {
        std::fprintf(stderr, "motorpool autoplay: cannot press next after level %d: %s\n", L + 1, why.c_str());
        break;
      }
      if (!s.until([&] { return GameManager::instance && GameManager::instance.get() != gm; }, 30)) break;
    }
  }
  run.unlockKey = "UnlockedLevels";
  run.unlocked = Prefs::getInt("UnlockedLevels", 0);
  for (int L = run.results.empty() ? first : run.results.back().level + 1; L <= last; ++L) run.results.push_back(notPlayed(L));
  return -1;
}

/// The vehicle mode's twenty levels: each played to its panel; then next (levels 1 to 10 by the
/// menu's numbers), or home and the next level from the menu (11 to 20, whose next replays).
int playVehicleMode(Session& s, Engine& engine, Driver& driver, const AutoplayOptions& options, int first, int last,
                    bool tty, ModeRun& run, const std::function<int(const std::string&)>& failBoot) {
  constexpr int kLevels = 20;
  run.levels = kLevels;
  if (first >= kLevels) return failBoot("vehicle mode has only " + std::to_string(kLevels) + " levels");
  if (last >= kLevels) {
    if (!options.levels.empty())
      std::printf("vehicle mode has %d levels: playing levels %d to %d\n", kLevels, first + 1, kLevels);
    last = kLevels - 1;
  }
  std::string why = enterMode(s, engine, 1, first);
  if (!why.empty()) return failBoot(why);
  if (!s.until([] { return UiManager::instance.get() != nullptr; }, 60)) return failBoot("the vehicle-mode scene never loaded");
  for (int L = first; L <= last; ++L) {
    LevelResult r;
    r.level = L;
    UiManager* ui = UiManager::instance.get();
    // Reads null once this level's scene is gone (a new panel manager may sit at the same address).
    Ref<UiManager> uiRef = ui;
    TimeController* countdown = engine.findObjectOfType<TimeController>(true);
    if (countdown && L % 10 < static_cast<int>(countdown->timeToCompleteLevels.size()))
      r.limit = countdown->timeToCompleteLevels[static_cast<size_t>(L % 10)];
    // The level's own countdown, held by handle (searched for again only once it is gone).
    Ref<TimeController> clock = countdown;
    auto timeLeft = [&] {
      TimeController* c = clock ? clock.get() : engine.findObjectOfType<TimeController>(true);
      const FieldInfo* f = c ? c->type().field("timeToCompleteLevel") : nullptr;
      return f ? std::max(0.0, f->get(c).asNumber()) : 0.0;
    };
    int parked0 = driver.parkings();
    double nextWalk = 0;
    std::vector<Handle> soldierIds;
    std::vector<std::vector<Vec2d>> walked;
    LevelRun level(s, engine, driver, tty, [&](bool final) {
      double used = r.limit > 0 ? r.limit - timeLeft() : 0;
      return "vehicle level " + std::to_string(L + 1) + "  " + clockText(used) + " / " + clockText(r.limit) + " s  " +
             (final ? r.result : driver.activity());
    });
    auto soldiersWalk = [&] {
      if (options.mapsDir.empty() || engine.time() < nextWalk) return;
      // The soldiers' ways, for the map.
      nextWalk = engine.time() + 0.5;
      for (Component* c : engine.findObjectsOfType(*Types::of<EnemyFollow>())) {
        size_t k = std::find(soldierIds.begin(), soldierIds.end(), c->handle()) - soldierIds.begin();
        if (k == soldierIds.size()) soldierIds.push_back(c->handle()), walked.emplace_back();
        Vec3 p = c->transform().position();
        walked[k].emplace_back(p.x, p.z);
      }
    };
    // The intro (10 s in levels 1 to 10) comes before the countdown's limit.
    bool ended = level.play([&] { return !uiRef || shown(ui->CompletePannel) || shown(ui->FailPannel); }, r.limit + 75,
                            soldiersWalk);
    bool won = ended && uiRef && shown(ui->CompletePannel);
    driver.frame();  // a last look: the frame that ended the level may have been a parking
    level.finish(r, won, ended);
    r.used = r.limit > 0 ? r.limit - timeLeft() : 0;
    r.parked = driver.parkings() - parked0;  // vehicles; the bodies' timed targets say so themselves
    for (Component* c : engine.findObjectsOfType(*Types::of<ParkingPointCollider1>(), true))
      if (const FieldInfo* f = c->type().field("ParkedCheck"); f && f->get(c).asBool()) ++r.parked;
    if (options.stateHash) r.state = stateHash(fullState(engine, *engine.store()));
    level.print(true);
    if (!options.mapsDir.empty()) {
      SceneMap map = SceneMap::capture(nullptr, 0);
      map.walkers = std::move(walked);
      writeMap(options.mapsDir, "vehicle", "Vehicle mode", L, map, driver, r.result);
    }
    run.results.push_back(r);
    if (!won || L == last) break;
    std::string why;
    if (L <= 9) {
      if (!s.press("UiManager.NextLevelButton", nullptr, 30, why)) {
        std::fprintf(stderr, "motorpool autoplay: cannot press next after level %d: %s\n", L + 1, why.c_str());
        break;
      }
    } else {
      // Next replays a level of the second half: home, then the next level from the menu.
      if (!s.press("UiManager.HomeButton_success", nullptr, 30, why)) {
        std::fprintf(stderr, "motorpool autoplay: cannot go home after level %d: %s\n", L + 1, why.c_str());
        break;
      }
      why = chooseLevel(s, 1, L + 1, 60);
      if (!why.empty()) {
        std::fprintf(stderr, "motorpool autoplay: after level %d: %s\n", L + 1, why.c_str());
        break;
      }
    }
    if (!s.until([&] { return !uiRef && UiManager::instance; }, 60)) {
      std::fprintf(stderr, "motorpool autoplay: level %d never loaded\n", L + 2);
      break;
    }
  }
  run.unlockKey = "UnlockedLevels1";
  run.unlocked = Prefs::getInt("UnlockedLevels1", 0);
  for (int L = run.results.empty() ? first : run.results.back().level + 1; L <= last; ++L) run.results.push_back(notPlayed(L));
  return -1;
}

/// Prints one mode's closing table; true when a level was played and not won.
bool printTable(const char* title, const ModeRun& run, bool stateHashes, bool& missing) {
  bool lost = false;
  missing = missing || run.results.empty();
  std::printf("\n%s\n%-6s %-11s %-17s %-9s %-7s %-8s %-7s %s%s\n", title, "level", "result", "time used/limit", "margin",
              "parked", "frames", "routes", stateHashes ? "state              " : "", "real s");
  for (const LevelResult& r : run.results) {
    bool played = r.result != "not played";
    lost = lost || (played && r.result != "won" && r.result != "stopped");
    missing = missing || !played;
    char used[32] = "-", margin[32] = "-", frames[32] = "-", real[32] = "-", routes[16] = "-", parked[16] = "-";
    if (played) {
      std::snprintf(used, sizeof used, "%.1f / %.0f s", r.used, r.limit);
      std::snprintf(margin, sizeof margin, "%.1f s", r.limit - r.used);
      std::snprintf(frames, sizeof frames, "%lld", static_cast<long long>(r.frames));
      std::snprintf(real, sizeof real, "%.2f", r.real);
      std::snprintf(routes, sizeof routes, "%d", r.routes);
      std::snprintf(parked, sizeof parked, "%d", r.parked);
    }
    char state[32] = "";  // the column is there only with --state-hash
    if (stateHashes) std::snprintf(state, sizeof state, "%-18s ", r.state.empty() ? "-" : r.state.c_str());
    std::printf("%-6d %-11s %-17s %-9s %-7s %-8s %-7s %s%s\n", r.level + 1, r.result.c_str(), used, margin, parked, frames,
                routes, state, real);
  }
  std::printf("store: %s = %d (levels: %d)\n", run.unlockKey.c_str(), run.unlocked, run.levels);
  return lost;
}

}  // namespace

int runAutoplay(const CommonOptions& common, const AutoplayOptions& options) {
  bool mission = options.mode == "mission" || options.mode == "all";
  bool vehicle = options.mode == "vehicle" || options.mode == "all";
  // Levels as the menu numbers them (from 1); the store and the level tables count from 0.
  int first = 0, last = 1 << 20;
  if (!options.levels.empty()) {
    auto [a, b] = parseLevelRange(options.levels, "--levels", 1 << 20);
    first = a - 1, last = b - 1;
  }
  if (!options.mapsDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options.mapsDir, ec);
    if (ec) {
      std::fprintf(stderr, "motorpool autoplay: cannot make the maps folder %s: %s\n", options.mapsDir.c_str(),
                   ec.message().c_str());
      return 2;
    }
  }

  registerGameTypes();
  auto store = common.dataDir.empty() ? ProgressStore::inMemory() : ProgressStore::open(common.dataDir);
  EngineSettings settings;
  settings.contentDir = common.contentDir;
  settings.seed = options.seed;
  settings.dataDir = common.dataDir;
  Log::setStderr(false);  // the game's own log lines would bury the progress lines
  bool tty = isatty(fileno(stdout));
  // Nothing was played: bad content, a level the menu does not open, a menu that does not work.
  // The content's own faults come first, as the loader wrote them.
  std::function<int(const std::string&)> failBoot = [&](const std::string& why) {
    Log::setStderr(true);
    if (System::stopSignal()) {
      std::printf("stopped by %s before the first level\n", System::stopSignalName());
      return 0;
    }
    for (const LogLine& l : Log::captured())
      if (l.level == LogLevel::Error) std::fprintf(stderr, "%s\n", l.text.c_str());
    std::fprintf(stderr, "motorpool autoplay: %s\n", why.c_str());
    return 2;
  };

  Clock::time_point runStart = Clock::now();
  double simTotal = 0;
  ModeRun missionRun, vehicleRun;
  // Each mode from the splash, in an engine of its own, on the one store (as a player who quits
  // and starts the game again).
  for (int mode : {0, 1}) {
    if ((mode == 0 && !mission) || (mode == 1 && !vehicle)) continue;
    if (System::stopSignal()) break;
    Engine engine(settings, store.get());
    // The driver is the player: it skips a full-screen ad once it may, and closes one at its end.
    AdSimulation::useWindowDefaults();
    Driver driver;
    driver.setEnabled(true);
    driver.setPressesStart(true);
    Session s(engine, driver);
    int status = mode == 0 ? playMissionMode(s, engine, driver, options, first, last, tty, missionRun, failBoot)
                           : playVehicleMode(s, engine, driver, options, first, last, tty, vehicleRun, failBoot);
    simTotal += engine.unscaledTime();
    if (status >= 0) return status;
  }
  Log::setStderr(true);

  double realTotal = secondsSince(runStart);
  bool lost = false, missing = false;
  if (mission) lost = printTable("mission mode", missionRun, options.stateHash, missing) || lost;
  if (vehicle) lost = printTable("vehicle mode", vehicleRun, options.stateHash, missing) || lost;
  std::printf("\n%.1f s of game time in %.2f s: %.0fx real time\n", simTotal, realTotal,
              realTotal > 0 ? simTotal / realTotal : 0.0);
  if (!options.mapsDir.empty()) std::printf("maps: %s\n", std::filesystem::absolute(options.mapsDir).string().c_str());
  if (System::stopSignal()) {
    std::printf("stopped by %s: the levels after it did not run\n", System::stopSignalName());
    return lost ? 1 : 0;
  }
  // 1 only for a level that was played and not won; a run cut short without a loss is 2.
  return lost ? 1 : missing ? 2 : 0;
}

}  // namespace mp
