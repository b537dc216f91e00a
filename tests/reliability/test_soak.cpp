// Mission-mode play, headless, for a long simulated time: scene loads (the menu, "Day 1" and every
// other scene of the build), restarts of the game on the same store, pauses, clicks on whatever the
// player can click, and driving (the built-in driver playing the mission, or random controls).
// What must hold: after warm-up, the heap in use grows by less than 1% (resident memory is
// printed); after every load of a scene the number of live objects and of live handles is the same
// figure; a restart gives every handle back; the number of open files stays the same.
// MP_SOAK_SECONDS sets the simulated time (make reliability runs one hour; make test two minutes).
#include <gtest/gtest.h>
#include <unistd.h>
#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "app/driver.h"
#include "app/game_types.h"
#include "platform/content.h"
#include "platform/engine.h"
#include "platform/handle.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "reliability/reliability_util.h"

namespace mp {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPlainAllocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPlainAllocator = false;
#else
constexpr bool kPlainAllocator = true;
#endif
#else
constexpr bool kPlainAllocator = true;
#endif

/// Resident memory in kB, all of it and the anonymous part (the heap, stacks and maps the game
/// made, not the pages of program code that come in as code first runs), once the allocator has
/// handed back the free pages it keeps for reuse.
struct Resident {
  size_t all = 0, anonymous = 0;
};
Resident resident() {
  malloc_trim(0);
  Resident r;
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) r.all = std::stoul(line.substr(6));
    if (line.rfind("RssAnon:", 0) == 0) r.anonymous = std::stoul(line.substr(8));
  }
  return r;
}

/// Bytes the program holds: in the heap's arenas and in chunks mapped on their own. Counting both
/// keeps the figure level when the allocator moves a large block from one to the other (its mapping
/// threshold rises after a mapped block is freed).
size_t heapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

size_t openFiles() {
  size_t n = 0;
  for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator(); ++it) ++n;
  return n;
}

struct Figure {
  size_t objects = 0, handles = 0;
  bool operator==(const Figure&) const = default;
};

class Soak {
 public:
  Soak(const std::string& dataDir, uint64_t seed) : dataDir_(dataDir), rng_(seed) {
    store_ = ProgressStore::open(dataDir_);
  }

  /// Starts the game afresh on the same store, with every template loaded and every scene loaded
  /// and played a little (the objects that survive loads are made in play), so that the figures
  /// after a load no longer depend on what the session happened to load first.
  void start() {
    driver_.reset();
    engine_.reset();
    if (handlesWithoutEngine_ == SIZE_MAX) handlesWithoutEngine_ = HandleTable::liveCount();
    EXPECT_EQ(HandleTable::liveCount(), handlesWithoutEngine_) << "a restart kept handles of the old run";
    EngineSettings settings;
    settings.dataDir = dataDir_;
    settings.seed = rng_();
    engine_ = std::make_unique<Engine>(settings, store_.get());
    driver_ = std::make_unique<Driver>();
    for (const auto& t : engine_->content().templateNames()) engine_->loadTemplate(t);
    for (const auto& s : engine_->buildOrder()) {
      load(s, Figures::Ignore);
      play(3);
    }
    ++restarts_;
  }

  enum class Figures { Check, Take, Ignore };
  /// Loads a scene as the game does between levels, and checks or takes its figure.
  void load(const std::string& name, Figures figures = Figures::Check) {
    auto errors = engine_->loadNow(name);
    ASSERT_TRUE(errors.empty()) << name << ": " << errors.front();
    ++loads_;
    Figure now{engine_->liveObjectCount(), HandleTable::liveCount()};
    if (figures == Figures::Take) figures_[name] = now;
    auto it = figures_.find(name);
    if (figures == Figures::Check && it != figures_.end()) {
      EXPECT_EQ(now.objects, it->second.objects) << "live objects after loading \"" << name << "\" (load " << loads_ << ")";
      EXPECT_EQ(now.handles, it->second.handles) << "live handles after loading \"" << name << "\" (load " << loads_ << ")";
    }
  }

  /// Plays for about `seconds` of simulated time: frames with random driving and clicks.
  void play(double seconds) {
    const double until = simulated_ + seconds;
    while (simulated_ < until) {
      switch (rng_() % 10) {
        case 0:
        case 1: clickSomething(); break;
        case 2: pause(); break;
        default: drive(); break;
      }
    }
  }

  void step() {
    int frames = 30 + static_cast<int>(rng_() % 300);
    for (int i = 0; i < frames; ++i) {
      if (driver_->enabled()) driver_->frame();
      engine_->frame();
      simulated_ += engine_->frameTime();
      if (driver_->enabled()) autopiloted_ += engine_->frameTime();
    }
    // The log capture and the run's records (ad calls, events, addresses) are what a scenario reads
    // back; like a scenario's `mark`, the soak forgets them, so that what it measures is the game.
    Log::clearCapture();
    engine_->records().clear();
  }

  double simulated() const { return simulated_; }
  const std::vector<std::string>& scenes() const { return engine_->buildOrder(); }
  std::mt19937_64& rng() { return rng_; }
  int restarts() const { return restarts_; }
  int loads() const { return loads_; }
  int clicks() const { return clicks_; }
  double autopiloted() const { return autopiloted_; }

 private:
  void clickSomething() {
    std::vector<Button*> can;
    for (Button* b : UI::allButtons())
      if (UI::whyNotClickable(*b).empty()) can.push_back(b);
    if (!can.empty()) {
      UI::click(*can[rng_() % can.size()]);
      ++clicks_;
    }
    step();
  }
  void pause() {
    engine_->setTimeScale(0);
    step();
    engine_->setTimeScale(1);
  }
  /// Half the time the built-in driver plays the mission (it also presses the statement's start
  /// button); otherwise the controls are held at random, as a player who drives badly.
  void drive() {
    if (rng_() % 2 == 0) {
      driver_->setPressesStart(true);
      driver_->setEnabled(true);
      step();
      driver_->setEnabled(false);
      return;
    }
    std::uniform_real_distribution<float> u(-1, 1);
    Input::setCarControls({u(rng_), u(rng_), std::max(0.f, u(rng_))});
    Input::setAxis("Horizontal", u(rng_));
    Input::setAxis("Vertical", u(rng_));
    step();
  }

  std::string dataDir_;
  std::mt19937_64 rng_;
  std::unique_ptr<ProgressStore> store_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<Driver> driver_;
  std::map<std::string, Figure> figures_;
  size_t handlesWithoutEngine_ = SIZE_MAX;
  double simulated_ = 0, autopiloted_ = 0;
  int restarts_ = 0, loads_ = 0, clicks_ = 0;
};

TEST(Soak, MemoryObjectsHandlesAndFilesStayLevelOverALongSession) {
  const double total = static_cast<double>(rel::envNumber("MP_SOAK_SECONDS", 120));
  registerGameTypes();
  Log::setStderr(false);
  System::setLive(false);
  rel::TempDir data("mp_soak");
  Soak soak(data.path(), 20261223);
  soak.start();
  ASSERT_FALSE(soak.scenes().empty());

  // A second round of every scene, played a little, ends the warm-up: caches and pools reach their
  // size, and the figure of each scene is taken.
  // The splash (build index 0) holds the run's one ad manager: a player sees it once per run, and
  // so does the soak (a second load would start a second manager).
  for (const auto& s : soak.scenes()) {
    if (s == soak.scenes().front()) continue;
    soak.load(s, Soak::Figures::Take);
    soak.play(5);
  }
  const std::string mission = soak.scenes().size() > 2 ? soak.scenes()[2] : soak.scenes().back();  // "Day 1"
  size_t files = 0, rssPeak = 0;
  auto session = [&](double seconds, bool measure) {
    const double until = soak.simulated() + seconds;
    while (soak.simulated() < until && !::testing::Test::HasFailure()) {
      uint64_t r = soak.rng()() % 20;
      if (r == 0) {
        soak.start();  // the player quits and starts the game again
      } else if (r < 8) {
        soak.load("Main");
      } else if (r < 16) {
        soak.load(mission);
      } else {
        soak.load(soak.scenes()[1 + soak.rng()() % (soak.scenes().size() - 1)]);
      }
      soak.play(20 + static_cast<double>(soak.rng()() % 100));
      if (measure) {
        EXPECT_EQ(openFiles(), files) << "open files after " << soak.simulated() << " simulated s";
        rssPeak = std::max(rssPeak, resident().all);
      }
    }
  };
  // Half an hour of the same play ends the warm-up: the physics and navigation pools, the clip cache
  // and the allocator's free lists reach their working size (resident memory creeps up for about
  // that long, with the heap in use flat, and then stays level).
  // Under a sanitizer no memory figure is checked, so a short warm-up does for the rest.
  session(kPlainAllocator ? 1800 : 300, false);
  // Memory is compared in the same state: just after a load of the mission scene.
  soak.load(mission);
  files = openFiles();
  const Resident rssAfterWarmUp = resident();
  const size_t heapAfterWarmUp = heapInUse();
  rssPeak = rssAfterWarmUp.all;
  const double warmUpEnd = soak.simulated();
  session(total, true);

  soak.load(mission);
  const Resident rssEnd = resident();
  const size_t heapEnd = heapInUse();
  auto percent = [](size_t from, size_t to) {
    return 100.0 * (static_cast<double>(to) - static_cast<double>(from)) / static_cast<double>(from);
  };
  std::printf("soak: %.0f simulated s after a %.0f s warm-up (%.0f s in all on the built-in driver), %d scene loads, "
              "%d restarts, %d clicks; heap in use "
              "%zu kB after warm-up, %zu kB at the end (%+.2f%%); resident memory %zu kB, then %zu kB (%+.2f%%), peak "
              "%zu kB, of which anonymous %zu kB, then %zu kB (%+.2f%%); %zu open files throughout\n",
              soak.simulated() - warmUpEnd, warmUpEnd, soak.autopiloted(), soak.loads(), soak.restarts(), soak.clicks(),
              heapAfterWarmUp / 1024, heapEnd / 1024, percent(heapAfterWarmUp, heapEnd), rssAfterWarmUp.all, rssEnd.all,
              percent(rssAfterWarmUp.all, rssEnd.all), rssPeak, rssAfterWarmUp.anonymous, rssEnd.anonymous,
              percent(rssAfterWarmUp.anonymous, rssEnd.anonymous), files);
  // The leak check is the heap in use, in the same state (just after a load of the mission scene).
  // Resident memory is printed, not bounded: after warm-up it still creeps up by a few per cent of
  // fragments of pages the allocator cannot give back, while the heap in use stays level. The
  // figures mean something only with the plain allocator (a sanitizer's keeps freed memory in
  // quarantine).
  if (kPlainAllocator) {
    EXPECT_LT(percent(heapAfterWarmUp, heapEnd), 1.0) << "the heap in use grew after warm-up";
  }
  Log::setStderr(true);
}

}  // namespace
}  // namespace mp
