/*
 * Turns each input into one text line and then passes it on to the engine, its input state or its
 * UI, so a live run and its replay act through the same calls. Recording is optional: a feed
 * writes only between opening a file with a header and finishing it, and otherwise just forwards.
 * The second half describes a run as text: a short state that closes a recording and is compared
 * after a replay, and a full one meant for hashing. Both rest on numbers being written so that
 * they read back exactly.
 */
#include "app/recording.h"

#include "platform/ad_networks.h"

#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/ui.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace mp {

// Without a format or precision, to_chars gives the shortest text that reads back to the same
// double, well within 64 characters. A float widened on the way in survives too: 0.1f is written
// as 0.10000000149011612 and narrows back to 0.1f.
std::string exactNumber(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Closing here writes no "end" or "final" lines, so a recording that was never finished still
// replays but has no state to be compared with.
InputFeed::~InputFeed() {
  if (file_) std::fclose(file_);
}

// The replay's reader insists on the format line coming first and takes everything up to "start"
// as header, so new header lines belong between the two and need a matching branch there.
bool InputFeed::record(const std::string& path, const RecordingHeader& h, std::string& error) {
  std::string why;
  int fd = Files::openWrite(path, why);
  if (fd >= 0) {
    file_ = fdopen(fd, "w");
    // fdopen takes over the descriptor only when it succeeds; on failure it is still ours to
    // close.
    if (!file_) ::close(fd);
  }
  if (!file_) {
    error = "cannot write the recording: " + (why.empty() ? path + ": " + std::strerror(errno) : why);
    return false;
  }
  line("motorpool-recording 1");
  line("content " + h.contentDir);
  line("scene " + h.scene);
  line("seed " + std::to_string(h.seed));
  line("size " + std::to_string(h.width) + " " + std::to_string(h.height));
  line("quality " + std::to_string(h.quality));
  // The key goes last: it is the rest of the line, whatever it holds.
  for (const auto& e : h.store)
    line(e.isFloat ? "store f " + exactNumber(e.f) + " " + e.key : "store i " + std::to_string(e.i) + " " + e.key);
  line("start");
  return true;
}

// With no file open this does nothing, which lets the replay drive the same methods without
// recording again.
void InputFeed::line(const std::string& text) {
  if (!file_) return;
  std::fputs(text.c_str(), file_);
  std::fputc('\n', file_);
}

void InputFeed::keyDown(const std::string& key) {
  line("down " + key);
  Input::keyDown(key);
}

void InputFeed::keyUp(const std::string& key) {
  line("up " + key);
  Input::keyUp(key);
}

void InputFeed::pointer(Vec2 p) {
  line("pointer " + exactNumber(p.x) + " " + exactNumber(p.y));
  Input::setPointer(p);
}

void InputFeed::press(bool down) {
  line(down ? "press 1" : "press 0");
  Input::pointerPress(down);
}

bool InputFeed::click(Vec2 p) {
  line("click " + exactNumber(p.x) + " " + exactNumber(p.y));
  return UI::pointerClick(p);
}

// The line is written before the range check, and an index past the end moves nothing. The index
// only means the same slider on replay if the scenes list their sliders in the same order.
void InputFeed::slide(size_t index, float value) {
  line("slide " + std::to_string(index) + " " + exactNumber(value));
  auto sliders = allSliders();
  if (index < sliders.size()) UI::slide(*sliders[index], value);
}

void InputFeed::axis(const std::string& name, float v) {
  line("axis " + name + " " + exactNumber(v));
  Input::setAxis(name, v);
}

void InputFeed::car(const CarControls& c) {
  line("car " + exactNumber(c.throttle) + " " + exactNumber(c.steer) + " " + exactNumber(c.brake));
  Input::setCarControls(c);
}

// Only the request is recorded; the replay looks the button up again in its own scene.
bool InputFeed::pause() {
  line("pause");
  Button* b = visiblePauseButton();
  return b && UI::click(*b);
}

void InputFeed::screenSize(int w, int h) {
  line("size " + std::to_string(w) + " " + std::to_string(h));
  if (Engine::exists()) Engine::current().setScreenSize(static_cast<float>(w), static_cast<float>(h));
}

void InputFeed::adSkip() {
  line("ad skip");
  if (AdNetworks* n = AdNetworks::find()) n->playerSkip();
}

void InputFeed::adClose() {
  line("ad close");
  if (AdNetworks* n = AdNetworks::find()) n->playerClose();
}

void InputFeed::timeScale(double s) {
  line("timescale " + exactNumber(s));
  if (Engine::exists()) Engine::current().setTimeScale(s);
}

void InputFeed::frame(Engine& engine, double dt) {
  line("frame " + exactNumber(dt));
  // On disk before the frame runs: a run that crashes leaves a recording that leads up to it.
  if (file_) std::fflush(file_);
  engine.frame(dt);
}

// Clears the file pointer at the end, so a second call does nothing and later input is passed on
// unrecorded.
void InputFeed::finish(const std::string& state) {
  if (!file_) return;
  line("end");
  // Each state line gets its own "final " prefix: "a\nb\n" becomes "final a" and "final b", with
  // no empty third line. The reader puts a newline after each, so the comparison can match only if
  // the state ends in one.
  size_t from = 0;
  while (from < state.size()) {
    size_t nl = state.find('\n', from);
    if (nl == std::string::npos) nl = state.size();
    line("final " + state.substr(from, nl - from));
    from = nl + 1;
  }
  std::fclose(file_);
  file_ = nullptr;
}

std::vector<Slider*> allSliders() {
  std::vector<Slider*> out;
  Engine::current().forEachObject([&](GameObject& g) {
    for (Slider* s : g.getComponents<Slider>()) out.push_back(s);
  });
  return out;
}

Button* visiblePauseButton() {
  for (Button* b : UI::allButtons()) {
    bool pauses = false;
    // One pausing binding is enough. "OnClickPause" counts, while a name that also holds "Resume"
    // does not, which keeps a toggle or resume button from being taken for it.
    for (const UiBinding& bind : b->onClick)
      if (bind.operation.find("Pause") != std::string::npos && bind.operation.find("Resume") == std::string::npos &&
          bind.operation.find("Unpause") == std::string::npos)
        pauses = true;
    if (pauses && UI::whyNotClickable(*b).empty()) return b;
  }
  return nullptr;
}

namespace {
// One state line per log line, whatever the text holds.
std::string oneLine(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}
}  // namespace

// The replay compares this text as a whole with the recorded one, so changing its wording or order
// makes existing recordings report a difference.
std::string finalState(const Engine& engine, const ProgressStore& store, size_t logLines) {
  std::string out = "scene: " + (engine.activeScene() ? engine.activeScene()->name() : std::string("(none)")) + "\n";
  // Frames and both clocks: a replay that took other steps cannot end in the same state.
  out += "frames: " + std::to_string(engine.frameCount()) + "\n";
  out += "time: " + exactNumber(engine.time()) + " (real " + exactNumber(engine.unscaledTime()) + ")\n";
  for (const auto& e : store.entries())
    out += "entry " + e.key + " = " + (e.isFloat ? exactNumber(e.f) : std::to_string(e.i)) + "\n";
  // The game's own lines: what the machine around it could do (an opener that did not start) is
  // no part of the state a replay must reach.
  std::vector<const LogLine*> game;
  for (const LogLine& l : Log::captured())
    if (!l.machine) game.push_back(&l);
  // Keeps the last lines: 25 with a limit of 10 start at 15. Comparing before subtracting keeps
  // the unsigned difference from wrapping when there are fewer.
  size_t from = game.size() > logLines ? game.size() - logLines : 0;
  for (size_t i = from; i < game.size(); ++i)
    out += "log " + std::string(logLevelName(game[i]->level)) + ": " + oneLine(game[i]->text) + "\n";
  return out;
}

std::string fullState(const Engine& engine, const ProgressStore& store) {
  // A limit of 0 leaves the log out here, since the whole capture is appended after the objects.
  std::string out = finalState(engine, store, 0);
  engine.forEachObject([&](GameObject& g) {
    const Transform& t = g.transform();
    auto vec = [](const Vec3& v) { return exactNumber(v.x) + " " + exactNumber(v.y) + " " + exactNumber(v.z); };
    const Quat& q = t.localRotation();
    // An object switched on beneath an inactive parent shows " on" without " live".
    out += "object " + g.path() + (g.activeSelf() ? " on" : " off") + (g.activeInHierarchy() ? " live" : "") +
           " at " + vec(t.localPosition()) + " turn " + exactNumber(q.w) + " " + exactNumber(q.x) + " " +
           exactNumber(q.y) + " " + exactNumber(q.z) + " scale " + vec(t.localScale()) + "\n";
  });
  for (const LogLine& l : Log::captured())
    out += "log " + std::string(logLevelName(l.level)) + ": " + oneLine(l.text) + "\n";
  return out;
}

std::string stateHash(const std::string& text) {
  // Sixteen zero-padded digits and the terminator.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(Files::fnv1a(text)));
  return buf;
}

}  // namespace mp
