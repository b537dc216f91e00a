/*
 * Turns engine callbacks into text entries in one process-wide list, so a test can compare the
 * order of events across recorders. Awake, enable, start, disable and destroy are noted
 * unconditionally, the per-frame and trigger callbacks only while everyStep is set. A hook runs
 * after its callback's own note, so whatever it causes lands later in the list. The coroutines
 * write a note once their wait is over, which shows when the engine resumed them.
 */
#include "common/recorder.h"

#include "platform/collider.h"

namespace mp::test {

int32_t Recorder::shared = 7;

std::vector<std::string>& Recorder::events() {
  // Built on first use and kept for the whole process, so entries carry over from test to test
  // until a caller clears the returned list.
  static std::vector<std::string> e;
  return e;
}

void Recorder::note(const std::string& what) { events().push_back(label + ":" + what); }

void Recorder::awake() {
  note("awake");
  if (onAwake) onAwake(*this);
}
void Recorder::onEnable() { note("enable"); }
void Recorder::start() {
  note("start");
  if (onStart) onStart(*this);
}
void Recorder::update() {
  // Counts even when everyStep is off, and before the hook, so onUpdate already sees the current
  // update included.
  ++counter;
  if (everyStep) note("update");
  if (onUpdate) onUpdate(*this);
}
void Recorder::lateUpdate() {
  if (everyStep) note("late");
}
void Recorder::fixedUpdate() {
  if (everyStep) note("fixed");
}
void Recorder::onTriggerEnter(Collider& other) {
  if (everyStep) note("trigger<-" + other.gameObject().name());
}
void Recorder::onGui() {
  if (everyStep) note("gui");
}
void Recorder::onDisable() { note("disable"); }
void Recorder::onDestroy() {
  note("destroy");
  if (whenDestroyed) whenDestroyed(*this);
}
void Recorder::Ping() { note("Ping"); }
void Recorder::PingWith(float v) { note("Ping " + math::formatFloat(v)); }

Routine Recorder::ScaledWait() {
  note("scaled:begin");
  co_await WaitSeconds{1};
  note("scaled:end");
}
Routine Recorder::RealWait() {
  note("real:begin");
  co_await WaitRealSeconds{1};
  note("real:end");
}
Routine Recorder::FrameWait() {
  note("frame:" + std::to_string(Time::frameCount()));
  co_await NextFrame{};
  note("frame:" + std::to_string(Time::frameCount()));
}
Routine Recorder::EndWait() {
  co_await EndOfFrame{};
  note("end:" + std::to_string(Time::frameCount()));
}

void Recorder::registerOnce() {
  static bool done = false;
  // Runs on every call; the flag below guards only Recorder's own registration.
  registerPlatformTypes();
  if (done) return;
  done = true;
  ClassBuilder<Recorder>("Recorder")
      .field("label", &Recorder::label)
      .field("peer", &Recorder::peer)
      .field("counter", &Recorder::counter)
      .staticField("shared", &Recorder::shared)
      .op("Ping", &Recorder::Ping)
      .op("Ping", &Recorder::PingWith)
      .op("ScaledWait", &Recorder::ScaledWait)
      .op("RealWait", &Recorder::RealWait)
      .op("FrameWait", &Recorder::FrameWait)
      .op("EndWait", &Recorder::EndWait);
}

std::string fixtureDir(const std::string& name) { return std::string(MP_TEST_DIR) + "/fixtures/" + name; }

}  // namespace mp::test
