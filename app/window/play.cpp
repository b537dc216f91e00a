// `motorpool play`: the game in a window, booted as a player boots it (the first scene of the build,
// or --scene), with real frame times, optional screenshots, a time limit and an input recording.
#include "app/frame_pacer.h"
#include "app/game_types.h"
#include "app/recording.h"
#include "app/verbs.h"
#include "app/window/game_window.h"
#include "app/window/window_settings.h"
#include "platform/camera.h"
#include "platform/ad_simulation.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "platform/system.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace mp {

bool windowAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  if (!(x && *x) && !(wl && *wl)) return false;
  // A display named but not there (a stale DISPLAY over ssh) is no display.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (ok) {
    // SDL falls back to its off-screen driver when no display answers: that is no window to play in.
    const char* driver = SDL_GetCurrentVideoDriver();
    ok = driver && (std::string(driver) == "x11" || std::string(driver) == "wayland");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  return ok;
}

int runPlay(const CommonOptions& common, const PlayOptions& options) {
  if (options.width < 64 || options.height < 64 || options.width > 16384 || options.height > 16384) {
    std::fprintf(stderr, "motorpool play: --size must be between 64x64 and 16384x16384\n");
    return 2;
  }
  registerGameTypes();
  std::string dataDir = common.dataDir.empty() ? defaultDataDir() : common.dataDir;
  auto store = dataDir.empty() ? ProgressStore::inMemory() : ProgressStore::open(dataDir);
  // A player's session leaves its log beside its progress, for a bug report.
  if (!dataDir.empty() && !Log::openFile(dataDir + "/motorpool.log"))
    Log::warning("Could not write the log file " + dataDir + "/motorpool.log");

  // The quality and the window's size as the player left them, unless --size says otherwise.
  const std::string settingsFile = dataDir.empty() ? std::string() : dataDir + "/" + WindowSettings::kFileName;
  WindowSettings kept = settingsFile.empty() ? WindowSettings{} : WindowSettings::load(settingsFile);
  int width = options.width, height = options.height;
  if (!options.sizeGiven && kept.width && kept.height) width = *kept.width, height = *kept.height;

  GameWindow window;
  WindowOptions wo;
  wo.width = width;
  wo.height = height;
  // A timed run (tests, screenshots) goes as fast as it can; a player's run keeps to the display.
  wo.vsync = options.exitAfter < 0;
  std::string error;
  if (!window.open(wo, error)) {
    std::fprintf(stderr, "motorpool play: %s\n", error.c_str());
    return 3;
  }

  EngineSettings settings;
  settings.contentDir = common.contentDir;
  settings.dataDir = dataDir;
  settings.screenWidth = static_cast<float>(width);
  settings.screenHeight = static_cast<float>(height);
  int status = 0;
  {
    Engine engine(settings, store.get());
    if (kept.quality) Quality::setLevel(*kept.quality);
    // What the file should hold now: written when it changes, so that a crash later keeps it.
    auto keep = [&] {
      if (settingsFile.empty()) return;
      WindowSettings now;
      now.quality = Quality::level();
      int w, h;
      window.size(w, h);
      if (w >= WindowSettings::kMinSize && h >= WindowSettings::kMinSize && w <= WindowSettings::kMaxSize &&
          h <= WindowSettings::kMaxSize)
        now.width = w, now.height = h;
      if (!(now == kept) && now.save(settingsFile)) kept = now;
    };
    AdSimulation::useWindowDefaults();  // the player skips and closes the ads in the overlay
    Input::setOwner(InputOwner::Window);
    System::setLive(true);
    if (engine.buildOrder().empty()) {
      std::fprintf(stderr, "motorpool play: the content in %s lists no scenes\n", common.contentDir.c_str());
      return 2;
    }
    std::string scene = options.scene.empty() ? engine.buildOrder()[0] : options.scene;
    if (engine.buildIndexOf(scene) < 0) {
      std::string known;
      for (auto& s : engine.buildOrder()) known += (known.empty() ? "" : ", ") + ("\"" + s + "\"");
      std::fprintf(stderr, "motorpool play: no scene named \"%s\"; the build has %s\n", scene.c_str(), known.c_str());
      return 2;
    }

    InputFeed feed;
    if (!options.recordFile.empty()) {
      RecordingHeader header;
      header.contentDir = common.contentDir;
      header.scene = scene;
      header.seed = settings.seed;
      header.width = width;
      header.height = height;
      header.quality = Quality::level();
      header.store = store->entries();
      if (!feed.record(options.recordFile, header, error)) {
        std::fprintf(stderr, "motorpool play: %s\n", error.c_str());
        return 2;
      }
    }
    Log::clearCapture();
    auto errors = engine.loadNow(scene);
    if (!errors.empty()) {
      for (auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
      return 2;  // bad content, as for the other verbs
    }
    window.attach(engine, feed);
    if (options.debugDraw) window.showDebugDraw(*options.debugDraw);

    auto shots = options.screenshots;
    std::stable_sort(shots.begin(), shots.end(), [](auto& a, auto& b) { return a.first < b.first; });
    size_t nextShot = 0;
    Uint64 last = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    bool first = true;
    // The frame cap keeps the menu from spending whole cores on frames no display shows.
    FramePacer pacer(options.fps.value_or(options.exitAfter < 0 ? 60 : 0));
    while (true) {
      if (!window.pollEvents()) break;
      Uint64 now = SDL_GetPerformanceCounter();
      // Real time, clamped so that a stall (a window drag, a breakpoint) is not one huge step.
      double dt = first ? 1.0 / 60 : std::clamp(static_cast<double>(now - last) / freq, 0.0, 0.1);
      last = now;
      first = false;
      window.frame(dt);
      while (nextShot < shots.size() && engine.unscaledTime() >= shots[nextShot].first) {
        if (!window.screenshot(shots[nextShot].second, error)) {
          std::fprintf(stderr, "motorpool play: %s\n", error.c_str());
          status = 1;
        }
        ++nextShot;
      }
      window.present();
      if (Quality::level() != kept.quality.value_or(-1)) keep();
      if (System::quitRequested() || System::stopSignal()) break;
      if (options.exitAfter >= 0 && engine.unscaledTime() >= options.exitAfter) break;
      double wait = pacer.waitAfterFrame(static_cast<double>(SDL_GetPerformanceCounter()) / freq);
      if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    if (System::stopSignal()) {
      std::printf("stopped by %s\n", System::stopSignalName());
      nextShot = shots.size();  // a stopped run owes no screenshot
    }
    for (; nextShot < shots.size(); ++nextShot) {
      std::fprintf(stderr, "motorpool play: no screenshot %s: the run ended at %s s, before %s s\n",
                   shots[nextShot].second.c_str(), exactNumber(engine.unscaledTime()).c_str(),
                   exactNumber(shots[nextShot].first).c_str());
      status = 1;
    }
    keep();  // the size the player left the window at
    std::string state = finalState(engine, *store);
    std::printf("played %lld frames, %s s\n%s", static_cast<long long>(engine.frameCount()),
                exactNumber(engine.unscaledTime()).c_str(), state.c_str());
    feed.finish(state);
    engine.setDrawHook({});
    System::setLive(false);
  }
  return status;
}

}  // namespace mp
