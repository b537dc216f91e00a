// The verbs of the `motorpool` command line. Each returns the process exit status.
#pragma once

#include "platform/debug_draw.h"

#include <optional>
#include <string>
#include <vector>

namespace mp {

/// Options every verb takes.
struct CommonOptions {
  std::string contentDir;  ///< the content the build ships, unless --content DIR
  std::string dataDir;     ///< where progress is stored; empty: the default data dir
};

/// Loads every scene and template and reports every fault, the shipped navigation meshes' too;
/// 0 when the content is clean. With `bakeNavigation`, clean content's meshes are written afresh.
int runCheckContent(const CommonOptions& common, bool bakeNavigation = false);

struct ScenarioOptions {
  std::vector<std::string> files;  ///< files, or folders whose *.scn files run in path order
  bool verbose = false;
  bool dataDirGiven = false;  ///< the store is the data dir's, not a fresh one in memory
};
/// `motorpool run`: plays scenario files headless and prints "N passed, M failed".
int runScenarios(const CommonOptions& common, const ScenarioOptions& options);
/// Prints the ad network simulation's options (`motorpool run --help-ads`).
int printAdOptions();
/// Prints the scenario language's tables, from the verb table (`motorpool run --help-language`).
int printScenarioLanguage();

struct AutoplayOptions {
  std::string mode = "mission";  ///< mission, vehicle or all
  std::string levels;            ///< "A-B", empty: all
  unsigned long long seed = 0;
  std::string mapsDir;
  bool stateHash = false;  ///< a hash of the whole game state after each level, in its row
};
/// `motorpool autoplay`: the built-in driver plays every chosen level from the menu.
int runAutoplay(const CommonOptions& common, const AutoplayOptions& options);

struct PlayOptions {
  std::string scene;
  std::string recordFile;
  std::vector<std::pair<double, std::string>> screenshots;
  double exitAfter = -1;
  int width = 1280, height = 720;
  /// Whether --size set the size (otherwise the window opens at the size it had last time).
  bool sizeGiven = false;
  /// At most this many frames a second, 0 for no cap; unset: 60, or no cap for a timed run
  /// (--exit-after), which goes as fast as it can.
  std::optional<int> fps;
  /// The debug-draw pass on from the first frame, with these layers (F2 toggles it anyway).
  std::optional<DebugLayers> debugDraw;
};
/// `motorpool play`: the game in a window.
int runPlay(const CommonOptions& common, const PlayOptions& options);
/// Whether this build has the window and a display is there to open it on.
bool windowAvailable();

/// `motorpool replay FILE [--state OUT]`: replays an input recording headless; with `stateFile`,
/// also writes the whole state its state hash covers there.
int runReplay(const CommonOptions& common, const std::string& file, const std::string& stateFile = {});

}  // namespace mp
