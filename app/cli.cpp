/*
 * Turns the command line into one call of a verb's run function and returns that call's exit
 * status. CLI11 subcommands write into option structs and strings held by runCli; seeds, times,
 * sizes and ranges stay text until parsing is over, then go through the cli_values parsers. A
 * value those parsers reject ends as a UsageError, reported in the same form as a CLI11 parse
 * error. With no verb the game opens in a window, or the built-in driver plays headless when there
 * is no display.
 */
#include "app/cli.h"

#include "app/cli_values.h"
#include "app/verbs.h"
#include "platform/progress_store.h"
#include "platform/system.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <tuple>

namespace mp {

namespace {

// Up to 2^53 a double holds each whole number exactly; above it neighbours merge, so 2^53 + 1
// would read back as 2^53 and replay a different run.
constexpr long long kMaxSeed = (1LL << 53);  // a recording reads its seed back as a double
// Bounds the parsing only. The autoplay modes cut the last level down to the number they really
// have, and refuse a first level beyond it.
constexpr int kHighestLevel = 1 << 20;        // the content decides how many there are

/// "motorpool" or "motorpool VERB", for the start of an error line.
std::string verbName(const CLI::App& app) {
  // Called without a filter, get_subcommands() lists the verbs found on the command line, not
  // those declared. At most one is accepted, so front() is the verb in use; before one is
  // recognised the plain program name stands.
  auto verbs = app.get_subcommands();
  return verbs.empty() ? std::string("motorpool") : "motorpool " + verbs.front()->get_name();
}

/// A usage error: one line naming the verb and where its options are listed; exit status 2.
int usageError(const CLI::App& app, const std::string& why) {
  std::string name = verbName(app);
  std::fprintf(stderr, "%s: %s (see '%s --help')\n", name.c_str(), why.c_str(), name.c_str());
  return 2;
}

}  // namespace

// The options hold references to the locals declared here, and app.parse() writes through them, so
// those locals must stay in scope until parsing is done. Keep new ones at this level, not inside a
// helper or an inner block.
int runCli(int argc, char** argv) {
  CLI::App app{"Motor Pool: park the jeep, the tank or the truck on its spot before the countdown runs out."};
  app.set_version_flag("--version", std::string("motorpool ") + MP_VERSION);
  // Zero verbs is allowed on purpose: the bare command falls through to the play branch at the
  // end.
  app.require_subcommand(0, 1);

  CommonOptions common;
  common.contentDir = MP_CONTENT_DIR;
  // Each verb gets its own pair of options, but they all fill the same CommonOptions, which works
  // because only one verb can be parsed. The help text varies since the data folder means
  // something different to each.
  auto addCommon = [&](CLI::App* verb, const char* dataDirHelp) {
    verb->add_option("--content", common.contentDir, "content folder (default: the content this build ships)")
        ->check(CLI::ExistingDirectory);
    verb->add_option("--data-dir", common.dataDir, dataDirHelp);
  };
  const char* playerStore = "where progress is stored (default: $XDG_DATA_HOME/motorpool or ~/.local/share/motorpool)";
  const char* freshStore = "use the progress store in this folder (default: a fresh store in memory)";

  auto* check = app.add_subcommand("check-content", "load and validate every scene and template");
  addCommon(check, "not used: checking content reads no progress");
  bool bakeNavigation = false;
  check->add_flag("--bake-navigation", bakeNavigation,
                  "also bake every scene's navigation mesh into the content's navigation.bin");

  ScenarioOptions scen;
  bool helpAds = false, helpLanguage = false;
  auto* run = app.add_subcommand("run", "run scenario files headless");
  addCommon(run, freshStore);
  run->add_option("files", scen.files, "scenario files, or folders: every *.scn below one, in path order");
  run->add_flag("--verbose", scen.verbose, "also print every log line, analytics event and ad call");
  run->add_flag("--help-ads", helpAds, "list the ad network simulation's options");
  run->add_flag("--help-language", helpLanguage, "list the scenario language's commands, queries and expectations");

  AutoplayOptions autoOpts;
  auto* autoplay = app.add_subcommand("autoplay", "the built-in driver plays every chosen level, headless");
  addCommon(autoplay, freshStore);
  autoplay->add_option("--mode", autoOpts.mode, "mission, vehicle or all")
      ->check(CLI::IsMember({"mission", "vehicle", "all"}));
  autoplay->add_option("--levels", autoOpts.levels, "levels A-B or A, numbered as in the menu (from 1)");
  // Kept as text so that an empty string can mean the option was not given, which leaves the
  // default seed alone, and so that a bad number is reported by parseWhole. The other text options
  // below follow the same pattern.
  std::string seed;
  autoplay->add_option("--seed", seed, "random seed (a whole number, 0 or more)");
  autoplay->add_option("--maps", autoOpts.mapsDir, "write a top-down SVG map of each level here");
  autoplay->add_flag("--state-hash", autoOpts.stateHash,
                     "add each level's state hash (every object's pose, the store, the log) to its row");

  PlayOptions playOpts;
  std::vector<std::string> shots;
  std::string size;
  auto* play = app.add_subcommand("play", "the game in a window");
  addCommon(play, playerStore);
  play->add_option("--scene", playOpts.scene, "start in this scene instead of the splash");
  play->add_option("--record", playOpts.recordFile, "record every frame's inputs to this file");
  play->add_option("--screenshot-at", shots, "SECONDS FILE: save a PNG screenshot then")->expected(2)->take_all();
  std::string exitAfter;
  play->add_option("--exit-after", exitAfter, "quit after this many seconds");
  play->add_option("--size", size, "window size WxH (default 1280x720)");
  std::string fps;
  play->add_option("--fps", fps, "at most this many frames a second (default 60, 0 for no cap)");
  std::string debugDraw;
  play->add_option("--debug-draw", debugDraw,
                   "LAYERS: debug drawing on from the start (components, colliders, triggers, navmesh, paths, all)");

  std::string replayFile;
  auto* replay = app.add_subcommand("replay", "replay an input recording headless");
  addCommon(replay, "not used: a replay starts from the progress it recorded, in memory");
  replay->add_option("file", replayFile, "recording made by play --record")->required();
  std::string replayState;
  replay->add_option("--state", replayState,
                     "FILE: also write the whole state the printed state hash covers (to compare two builds)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 delivers --help and --version as exceptions with exit code 0, and app.exit() prints
    // their text; other parse errors become a one-line usage error with status 2.
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    return usageError(app, e.what());
  }
  if (common.contentDir.empty()) common.contentDir = MP_CONTENT_DIR;

  // A stop signal ends every verb between two frames, with the store closed and exit 0.
  System::catchStopSignals();
  // Every option value is read before any verb starts, so a bad one costs nothing.
  try {
    // A subcommand converts to true when it was parsed, so these tests pick the verb the player
    // typed.
    if (*check) return runCheckContent(common, bakeNavigation);
    if (*run) {
      // The two listings are answered before the check for files, so `run --help-ads` works with
      // no scenario named.
      if (helpAds) return printAdOptions();
      if (helpLanguage) return printScenarioLanguage();
      scen.dataDirGiven = !common.dataDir.empty();
      if (scen.files.empty()) throw UsageError("give at least one scenario file");
      return runScenarios(common, scen);
    }
    if (*autoplay) {
      if (!seed.empty()) autoOpts.seed = static_cast<unsigned long long>(parseWhole(seed, "--seed", 0, kMaxSeed));
      // Called only for the UsageError it throws on a bad range. The result is dropped, and
      // runAutoplay parses the same text again with the same bound.
      if (!autoOpts.levels.empty()) parseLevelRange(autoOpts.levels, "--levels", kHighestLevel);
      return runAutoplay(common, autoOpts);
    }
    if (*replay) return runReplay(common, replayFile, replayState);
    if (*play || app.get_subcommands().empty()) {
      // The option takes two values each time and all uses land in one flat list: `--screenshot-at
      // 1 a.png --screenshot-at 2 b.png` gives 1, a.png, 2, b.png, read here as the pairs (1,
      // a.png) and (2, b.png).
      for (size_t i = 0; i + 1 < shots.size(); i += 2)
        playOpts.screenshots.emplace_back(parseSeconds(shots[i], "--screenshot-at"), shots[i + 1]);
      if (!exitAfter.empty()) playOpts.exitAfter = parseSeconds(exitAfter, "--exit-after");
      // parseSize throws on a bad size, so sizeGiven is set only once both width and height hold
      // parsed values.
      if (!size.empty()) std::tie(playOpts.width, playOpts.height) = parseSize(size, "--size"), playOpts.sizeGiven = true;
      if (!fps.empty()) playOpts.fps = static_cast<int>(parseWhole(fps, "--fps", 0, 1000));
      if (!debugDraw.empty()) playOpts.debugDraw = parseDebugLayers(debugDraw, "--debug-draw");
      // A typed `play` goes to runPlay whether or not there is a display; only the bare command
      // asks windowAvailable() and may fall back to the driver.
      if (*play || windowAvailable()) return runPlay(common, playOpts);
      // Without a display the built-in driver plays every mode there is, on a fresh store (the
      // player's own progress stays as it is), and leaves a map of each level to look at.
      autoOpts.mode = "all";
      // Only the maps go into the player's data folder. No verb means no --data-dir, so
      // common.dataDir is still empty and runAutoplay keeps its progress in memory.
      if (std::string data = defaultDataDir(); !data.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(data + "/autoplay-maps", ec);
        if (!ec) autoOpts.mapsDir = data + "/autoplay-maps";  // no maps rather than no play
      }
      std::printf("No display: playing headless with the built-in driver (motorpool autoplay --mode all%s%s).\n",
                  autoOpts.mapsDir.empty() ? "" : " --maps ", autoOpts.mapsDir.c_str());
      return runAutoplay(common, autoOpts);
    }
  } catch (const UsageError& e) {
    return usageError(app, e.what());
  } catch (const std::exception& e) {
    // Whatever else goes wrong is said in one line; the program never ends on an uncaught exception.
    std::fprintf(stderr, "%s: %s\n", verbName(app).c_str(), e.what());
    // Shares status 2 with usage errors, which leaves 1 to the verbs' own findings, such as faults
    // in the content or a level that was lost.
    return 2;
  }
  return 0;
}

}  // namespace mp
