// One scenario file's run of the game: the engine and progress store it plays on, the input the
// scenario holds between lines, the values it kept, and the FAIL, SKIP and error lines it reports.
// Every command, query and expectation works on one of these.
#pragma once

#include "app/driver.h"
#include "app/scenario_parser.h"
#include "app/scenario_runner.h"
#include "platform/engine.h"
#include "platform/progress_store.h"
#include "platform/value.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mp::scenario {

/// A fault of the scenario itself: the file stops with `FILE:LINE: error: ...`. `nothing` marks a
/// reference that resolved to nothing, which `until` may wait out and `exists` reads as false.
struct ScriptError {
  std::string message;
  bool nothing = false;
};

/// A stop signal (SIGTERM, SIGINT) arrived: the frame in progress has finished, the run ends.
struct StopRequested {};

[[noreturn]] void fail(std::string message);
[[noreturn]] void nothing(std::string message);

/// A word as messages quote it: 'word'.
std::string q(std::string_view s);

/// Whether an ad network's word (`admob` or `orvel`) names Admob; any other word fails the run.
bool isAdmob(std::string_view word);

class Run {
 public:
  Run(std::string path, const RunOptions& options, const std::function<void(const std::string&)>& out);
  ~Run();

  /// Parses the file and runs its commands in order.
  FileResult run();

  Engine& engine() { return *engine_; }
  ProgressStore& store() { return *store_; }
  EngineSettings& settings() { return settings_; }
  const RunOptions& options() const { return options_; }

  /// Ends this run of the game and starts a new one on the same store (`restart`).
  void restartGame();
  /// One frame of the game: the built-in driver's, the engine's, then the end of a tapped key.
  void frame();
  /// Loads a scene by name or build index; unless `awake`, runs one frame.
  void loadScene(const Token& scene, bool awake);
  /// Content faults name files within the content folder, so a failure reads the same everywhere.
  std::string withinContent(std::string message) const;

  /// Counts an expectation; a failed one prints its FAIL line.
  void expectation(const Command& c, bool holds, const std::string& got);
  /// An action a player could not do: counts as failed, with its FAIL line.
  void actionFailed(const Command& c, const std::string& got);
  /// Skips the rest of the file, with its SKIP line.
  void skip(const Command& c, const std::string& got);

  /// The values of `let NAME`, by name.
  std::map<std::string, Value, std::less<>> kept;
  /// Keys pressed with `key tap`, released after the next frame.
  std::vector<std::string> tapped;
  /// Whether `pointer ... down` holds the pointer, so that `up` clicks.
  bool pointerHeld = false;
  /// The built-in driver, once `autopilot on` has asked for it.
  std::unique_ptr<Driver> driver;

 private:
  void startGame();
  void endGame();
  void execute(const Command& c);
  void errorLine(int line, const std::string& message);

  std::string path_;
  RunOptions options_;
  const std::function<void(const std::string&)>& out_;
  FileResult result_;
  EngineSettings settings_;
  std::unique_ptr<ProgressStore> store_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace mp::scenario
