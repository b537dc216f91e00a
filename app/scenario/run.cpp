/*
 * Plays one scenario file against a fresh game and gathers its result. run() reads and parses the
 * file, settles the content and data folders, opens the progress store, starts the engine and then
 * executes the commands in order through the function in each verb's row. A failed expectation is
 * only counted and the file goes on, while errors and stop requests travel as exceptions that
 * run() catches to end it. The engine is given a raw pointer to the store, so the store is opened
 * before it and released after it.
 */
#include "app/scenario/run.h"

#include "app/scenario/verb_table.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/system.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace mp::scenario {

void fail(std::string message) { throw ScriptError{std::move(message), false}; }
void nothing(std::string message) { throw ScriptError{std::move(message), true}; }
std::string q(std::string_view s) { return "'" + std::string(s) + "'"; }

bool isAdmob(std::string_view word) {
  if (word != "admob" && word != "orvel") fail("unknown ad network " + q(word) + " (admob or orvel)");
  return word == "admob";
}

// Options are copied, but `out` is kept by reference and must outlive the run.
Run::Run(std::string path, const RunOptions& options, const std::function<void(const std::string&)>& out)
    : path_(std::move(path)), options_(options), out_(out) {}

Run::~Run() = default;

void Run::startGame() {
  engine_ = std::make_unique<Engine>(settings_, store_.get());
  settings_.keepAdOptions = true;  // a restart keeps the `ads` options as set
  Input::setOwner(InputOwner::Scenario);
  // Input held in the game before a restart must not carry over into the new one.
  tapped.clear();
  pointerHeld = false;
  if (options_.verbose) {
    engine_->records().listener = [this](const char* kind, const std::string& what) {
      std::string k = kind;
      if (k == "event" || k == "ad" || k == "sdk") out_(k + ": " + what);
    };
  }
}

// Drops the driver as well, so after a restart no driver runs until one is set again; the `kept`
// values stay.
void Run::endGame() {
  driver.reset();
  engine_.reset();
  Input::setOwner(InputOwner::None);
}

void Run::restartGame() {
  endGame();
  Log::clearCapture();
  startGame();
}

void Run::frame() {
  if (driver) driver->frame();
  engine_->frame();
  std::vector<std::string> loadErrors = engine_->takeLoadErrors();
  if (!loadErrors.empty()) {
    std::string msg = "content error loading a scene the game asked for: " + withinContent(loadErrors[0]);
    for (size_t i = 1; i < loadErrors.size(); ++i) msg += "; " + withinContent(loadErrors[i]);
    fail(msg);
  }
  // A tapped key is down for exactly the one frame that followed the tap.
  for (const std::string& k : tapped) Input::keyUp(k);
  tapped.clear();
  // Checked last, so the frame is complete before the run ends.
  if (System::stopSignal()) throw StopRequested{};
}

std::string Run::withinContent(std::string message) const {
  std::string prefix = settings_.contentDir + "/";
  // Each pass removes one occurrence, so the loop ends. With the folder `content`,
  // content/a/b.json becomes a/b.json.
  for (size_t at; (at = message.find(prefix)) != std::string::npos;) message.erase(at, prefix.size());
  return message;
}

void Run::loadScene(const Token& scene, bool awake) {
  std::string name = scene.text;
  const auto& order = engine_->buildOrder();
  // Only an unquoted number is a build index; a quoted "2" is looked up as a scene name. With
  // three scenes, 0 to 2 are accepted.
  if (!scene.quoted && isWholeNumber(scene.text)) {
    double idx = *parseNumber(scene.text);
    if (idx < 0 || idx >= static_cast<double>(order.size()))
      fail("no scene at build index " + scene.text + " (the build has " + std::to_string(order.size()) + ")");
    name = order[static_cast<size_t>(idx)];
  } else if (engine_->buildIndexOf(name) < 0) {
    std::string known;
    for (auto& n : order) known += (known.empty() ? "" : ", ") + ("\"" + n + "\"");
    fail("unknown scene \"" + name + "\" (the build has " + (known.empty() ? "none" : known) + ")");
  }
  std::vector<std::string> errors = engine_->loadNow(name);
  if (!errors.empty()) {
    std::string msg = "content error loading \"" + name + "\": " + withinContent(errors[0]);
    for (size_t i = 1; i < errors.size(); ++i) msg += "; " + withinContent(errors[i]);
    fail(msg);
  }
  if (!awake) frame();
}

void Run::expectation(const Command& c, bool holds, const std::string& got) {
  if (holds) {
    ++result_.passed;
    return;
  }
  actionFailed(c, got);
}

void Run::actionFailed(const Command& c, const std::string& got) {
  ++result_.failed;
  out_(path_ + ":" + std::to_string(c.line) + ": FAIL " + c.source + " (got " + got + ")");
}

void Run::skip(const Command& c, const std::string& got) {
  out_(path_ + ":" + std::to_string(c.line) + ": SKIP " + c.source + " (got " + got + ")");
  // Only sets the flag; run() stops the file once the command has returned.
  result_.skipped = true;
}

void Run::errorLine(int line, const std::string& message) {
  out_(path_ + ":" + std::to_string(line) + ": error: " + message);
  result_.error = true;
}

void Run::execute(const Command& c) {
  const VerbRow* row = findVerb(c.verb);
  if (!row) fail("unknown command " + q(c.verb));
  row->run(*this, c);
}

FileResult Run::run() {
  std::string text, why;
  if (Files::Status st = Files::read(path_, text, why); st != Files::Status::Ok) {
    errorLine(0, st == Files::Status::Missing ? std::string("cannot read the file") : why);
    return result_;
  }
  ParseResult parsed = parseScenario(text);
  if (parsed.errorLine) {
    errorLine(parsed.errorLine, parsed.error);
    return result_;
  }
  settings_.contentDir = options_.contentDir;
  if (parsed.contentDir) {
    std::filesystem::path dir(*parsed.contentDir);
    // A relative folder is taken from the scenario file's own place, not the working directory:
    // ../content in tests/a.txt becomes `content`.
    if (dir.is_relative()) dir = std::filesystem::path(path_).parent_path() / dir;
    if (!std::filesystem::is_directory(dir)) {
      errorLine(1, "no content folder at " + q(dir.string()));
      return result_;
    }
    settings_.contentDir = dir.lexically_normal().string();
  }
  if (options_.dataDirGiven) settings_.dataDir = options_.dataDir;
  // The run begins with opening its store, so a store fault's log line is there to expect.
  Log::clearCapture();
  store_ = options_.dataDirGiven ? ProgressStore::open(options_.dataDir) : ProgressStore::inMemory();
  startGame();
  for (const Command& c : parsed.commands) {
    try {
      execute(c);
    } catch (const StopRequested&) {
      out_(path_ + ":" + std::to_string(c.line) + ": stopped by " + System::stopSignalName() +
           " (the rest of the run did not run)");
      result_.stopped = true;
      break;
    } catch (const ScriptError& e) {
      errorLine(c.line, e.message);
      break;
    } catch (const std::exception& e) {
      errorLine(c.line, std::string("the game threw: ") + e.what());
      break;
    }
    if (result_.skipped) break;
  }
  // Every way out of the loop above comes through here, and the engine goes before the store it
  // points to.
  endGame();
  store_.reset();
  return result_;
}

}  // namespace mp::scenario
