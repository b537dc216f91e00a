// `motorpool replay FILE`: runs a recording made by `play --record` headless, frame for frame, and
// prints the state the run ends in; when the recording holds the recorded run's final state, the
// two are compared.
#include "app/game_types.h"
#include "app/recording.h"
#include "app/verbs.h"
#include "platform/ad_simulation.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/progress_store.h"
#include "platform/system.h"

#include <limits>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace mp {

namespace {

/// The recording cut into its header, its action lines and the final state it recorded.
struct Recording {
  RecordingHeader header;
  std::vector<std::pair<size_t, std::string>> actions;  ///< line number, text
  std::string finalState;
  bool hasFinal = false;
};

bool parseNumber(std::string_view s, double& out) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool readRecording(const std::string& path, Recording& rec, std::string& error) {
  std::string bytes, why;
  if (Files::Status st = Files::read(path, bytes, why); st != Files::Status::Ok) {
    error = st == Files::Status::Missing ? "cannot read " + path : why;
    return false;
  }
  std::istringstream in(bytes);
  std::string text;
  size_t n = 0;
  bool started = false, ended = false;
  auto fail = [&](const std::string& why) {
    error = path + ":" + std::to_string(n) + ": " + why;
    return false;
  };
  while (std::getline(in, text)) {
    ++n;
    if (n == 1) {
      if (text != "motorpool-recording 1") return fail("not a motorpool recording (or one of a newer version)");
      continue;
    }
    std::string_view t = text;
    auto rest = [&](std::string_view word) { return t.substr(word.size() + 1); };
    auto is = [&](std::string_view word) { return t.size() > word.size() && t.substr(0, word.size() + 1) == std::string(word) + " "; };
    if (ended) {
      if (!is("final")) return fail("only final state lines may follow 'end'");
      rec.finalState += std::string(rest("final")) + "\n";
      rec.hasFinal = true;
    } else if (started) {
      if (t == "end") ended = true;
      else rec.actions.emplace_back(n, text);
    } else if (t == "start") {
      started = true;
    } else if (is("content")) {
      rec.header.contentDir = rest("content");
    } else if (is("scene")) {
      rec.header.scene = rest("scene");
    } else if (is("seed")) {
      double s;
      if (!parseNumber(rest("seed"), s)) return fail("bad seed");
      rec.header.seed = static_cast<uint64_t>(s);
    } else if (is("size")) {
      if (std::sscanf(text.c_str(), "size %d %d", &rec.header.width, &rec.header.height) != 2) return fail("bad size");
    } else if (is("quality")) {
      double q;
      if (!parseNumber(rest("quality"), q) || !(q >= 0 && q <= 5) || q != std::floor(q)) return fail("bad quality");
      rec.header.quality = static_cast<int>(q);
    } else if (is("store")) {
      // store i|f VALUE KEY
      std::string_view body = rest("store");
      if (body.size() < 4 || (body[0] != 'i' && body[0] != 'f') || body[1] != ' ') return fail("bad store entry");
      size_t sp = body.find(' ', 2);
      if (sp == std::string_view::npos) return fail("bad store entry");
      double v;
      if (!parseNumber(body.substr(2, sp - 2), v)) return fail("bad store value");
      ProgressStore::Entry e;
      e.key = std::string(body.substr(sp + 1));
      e.isFloat = body[0] == 'f';
      if (e.isFloat) e.f = static_cast<float>(v);
      else e.i = static_cast<int32_t>(v);
      rec.header.store.push_back(std::move(e));
    } else {
      return fail("unknown header line '" + text + "'");
    }
  }
  if (!started) {
    ++n;
    return fail("the recording has no 'start' line");
  }
  return true;
}

/// Runs one action line through the same feed the window used; false for a line it cannot read.
bool apply(InputFeed& feed, Engine& engine, const std::string& text, int64_t& frames) {
  std::istringstream in(text);
  std::string word;
  in >> word;
  // Every number a recording holds goes to a float or a count: one past that range (a damaged or
  // hand-made file) is refused with its line, never converted.
  auto num = [&](double& v) {
    std::string s;
    return static_cast<bool>(in >> s) && parseNumber(s, v) && std::isfinite(v) &&
           std::fabs(v) <= std::numeric_limits<float>::max();
  };
  double a, b, c;
  if (word == "frame") {
    // The window's frames are 0 to 0.1 s; a negative or absurd one would run backwards or for ever.
    if (!num(a) || a < 0 || a > Engine::kMaxFrameTime) return false;
    feed.frame(engine, a);
    ++frames;
  } else if (word == "down" || word == "up") {
    std::string key;
    if (!(in >> key)) return false;
    word == "down" ? feed.keyDown(key) : feed.keyUp(key);
  } else if (word == "pointer") {
    if (!num(a) || !num(b)) return false;
    feed.pointer({static_cast<float>(a), static_cast<float>(b)});
  } else if (word == "press") {
    if (!num(a)) return false;
    feed.press(a != 0);
  } else if (word == "click") {
    if (!num(a) || !num(b)) return false;
    feed.click({static_cast<float>(a), static_cast<float>(b)});
  } else if (word == "slide") {
    if (!num(a) || !num(b) || a < 0 || a > 1e9) return false;
    feed.slide(static_cast<size_t>(a), static_cast<float>(b));
  } else if (word == "axis") {
    std::string name;
    if (!(in >> name) || !num(a)) return false;
    feed.axis(name, static_cast<float>(a));
  } else if (word == "car") {
    if (!num(a) || !num(b) || !num(c)) return false;
    feed.car({static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)});
  } else if (word == "pause") {
    feed.pause();
  } else if (word == "size") {
    if (!num(a) || !num(b) || a < 1 || b < 1 || a > 16384 || b > 16384) return false;
    feed.screenSize(static_cast<int>(a), static_cast<int>(b));
  } else if (word == "ad") {
    std::string what;
    if (!(in >> what) || (what != "skip" && what != "close")) return false;
    what == "skip" ? feed.adSkip() : feed.adClose();
  } else if (word == "timescale") {
    if (!num(a) || a < 0 || a > Engine::kMaxTimeScale) return false;
    feed.timeScale(a);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int runReplay(const CommonOptions& common, const std::string& file, const std::string& stateFile) {
  Recording rec;
  std::string error;
  if (!readRecording(file, rec, error)) {
    std::fprintf(stderr, "motorpool replay: %s\n", error.c_str());
    return 2;
  }
  registerGameTypes();
  // The recorded run's content when it is still there: a replay against other content is no replay.
  std::string content = common.contentDir;
  if (!rec.header.contentDir.empty() && std::filesystem::is_directory(rec.header.contentDir))
    content = rec.header.contentDir;
  // The progress the run began with, in memory: a replay never touches the player's own progress.
  auto store = ProgressStore::inMemory();
  for (const auto& e : rec.header.store) e.isFloat ? store->setFloat(e.key, e.f) : store->setInt(e.key, e.i);

  EngineSettings settings;
  settings.contentDir = content;
  settings.seed = rec.header.seed;
  settings.screenWidth = static_cast<float>(rec.header.width);
  settings.screenHeight = static_cast<float>(rec.header.height);
  Log::setStderr(false);
  int status = 0;
  {
    Engine engine(settings, store.get());
    Quality::setLevel(rec.header.quality);
    AdSimulation::useWindowDefaults();  // recorded in the window, where the player ends the ads
    Input::setOwner(InputOwner::Replay);
    Log::clearCapture();
    std::string scene = rec.header.scene;
    if (scene.empty() && !engine.buildOrder().empty()) scene = engine.buildOrder()[0];
    auto errors = engine.loadNow(scene);
    if (!errors.empty()) {
      Log::setStderr(true);
      for (auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
      // Nothing was replayed: 1 is kept for a replay that ends in another state.
      std::fprintf(stderr, "motorpool replay: the recording's first scene does not load\n");
      return 2;
    }
    InputFeed feed;
    int64_t frames = 0;
    for (const auto& [line, text] : rec.actions) {
      if (System::stopSignal()) break;
      if (!apply(feed, engine, text, frames)) {
        Log::setStderr(true);
        std::fprintf(stderr, "motorpool replay: %s:%zu: cannot read '%s'\n", file.c_str(), line, text.c_str());
        return 2;
      }
    }
    std::string state = finalState(engine, *store);
    // The hash covers every object's pose, the store and the whole log: drift between builds shows.
    std::string whole = fullState(engine, *store);
    std::printf("replayed %lld frames, %s s of play, state hash %s\n", static_cast<long long>(frames),
                exactNumber(engine.unscaledTime()).c_str(), stateHash(whole).c_str());
    if (!stateFile.empty()) {
      std::ofstream out(stateFile, std::ios::binary | std::ios::trunc);
      out << whole;
      out.close();
      if (!out) {
        std::fprintf(stderr, "motorpool replay: cannot write the state to %s\n", stateFile.c_str());
        status = 2;
      }
    }
    std::fputs(state.c_str(), stdout);
    if (System::stopSignal()) {
      std::printf("stopped by %s before the end of the recording\n", System::stopSignalName());
    } else if (rec.hasFinal) {
      if (state == rec.finalState) {
        std::printf("same final state as the recorded run\n");
      } else {
        std::printf("DIFFERENT from the recorded run, which ended with:\n%s", rec.finalState.c_str());
        status = 1;
      }
    }
  }
  Log::setStderr(true);
  return status;
}

}  // namespace mp
