// The engine's lifecycle and frame order, pinned by recording the callbacks of a small scene.
#include "common/quiet_engine.h"
#include "common/recorder.h"
#include "platform/collider.h"
#include "platform/content.h"
#include "platform/rigid_body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>

namespace mp::test {
namespace {

// Runs small scenes on a real engine and checks the exact order of the text events that Recorder
// components write. The event list is static, so the tests share it: SetUp empties it, and a test
// calls take() after its preparation so that the next take() holds only what the step under test
// caused. Objects come either from the scenes of the core fixture through loadNow(), or, in the
// fixtures derived from this one, from code. No scene is loaded by SetUp itself.
class Lifecycle : public EngineTest {
 protected:
  void SetUp() override {
    // The scene files name Recorder as a component type, so the type has to be known before any of
    // them is loaded.
    Recorder::registerOnce();
    Recorder::events().clear();
    EngineSettings s;
    s.contentDir = fixtureDir("core");
    start(s);
  }
  std::vector<std::string> take() {
    // Plain auto makes a copy here; a reference would be emptied by the clear() that follows.
    auto e = Recorder::events();
    Recorder::events().clear();
    return e;
  }
  // Finds a recorder by object path: the first segment names a root and the rest goes to
  // Transform::find. For "A/A1" that is root "A", then find("A1"). A root with the right name but
  // without the rest of the path is passed over. The result is null when nothing matches or when
  // the object found has no Recorder.
  Recorder* rec(const std::string& path) {
    for (GameObject* r : engine->allRoots()) {
      std::string first = path.substr(0, path.find('/'));
      if (r->name() != first) continue;
      Transform* t = path.find('/') == std::string::npos ? &r->transform() : r->transform().find(path.substr(path.find('/') + 1));
      if (t) return t->gameObject().getComponent<Recorder>();
    }
    return nullptr;
  }
  // An event that is not there gives v.size(), an index past every real one. has() rests on this,
  // and in an order check a missing first event fails instead of passing as index 0.
  static size_t indexOf(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<size_t>(std::find(v.begin(), v.end(), s) - v.begin());
  }
  static bool has(const std::vector<std::string>& v, const std::string& s) { return indexOf(v, s) < v.size(); }
  /// What the next n frames wrote down.
  std::vector<std::string> takeAfter(int n) {
    frames(n);
    return take();
  }
};

TEST_F(Lifecycle, EveryWakeOfALoadedSceneRunsBeforeAnyStartAndStartWaitsForTheNextFrame) {
  // D writes awake but no enable because its component is disabled on an active object. C is
  // inactive and does not appear at all.
  ASSERT_TRUE(engine->loadNow("First").empty());
  auto woken = take();
  // Active objects wake in hierarchy order, the template copy too; nothing has started yet.
  EXPECT_EQ(woken, (std::vector<std::string>{"A:awake", "A:enable", "A1:awake", "A1:enable", "D:awake", "Crate:awake",
                                             "Crate:enable", "Lid1:awake", "Lid1:enable"}));
  engine->frame();
  auto started = take();
  EXPECT_EQ(started, (std::vector<std::string>{"A:start", "A1:start", "Crate:start", "Lid1:start"}));
  engine->frame();
  EXPECT_TRUE(take().empty()) << "start runs once";
  // Two frames have run, so 2 means that the frame of start counted as well; a first update one
  // frame later would leave 1.
  EXPECT_EQ(rec("A")->counter, 2) << "the first update runs in the frame of start";
  EXPECT_EQ(rec("B/D")->counter, 0) << "a disabled component gets no frame steps";
}

TEST_F(Lifecycle, AnObjectInactiveAtLoadWakesOnItsFirstActivation) {
  ASSERT_TRUE(engine->loadNow("First").empty());
  engine->frame();
  take();
  // C has not woken, yet the reference in A's peer field already leads to it: references are
  // resolved to inactive objects too.
  GameObject& c = rec("A")->peer->gameObject();
  EXPECT_EQ(c.name(), "C");
  EXPECT_FALSE(c.activeInHierarchy());
  // Awake and enable run inside this call, before any frame; only start waits for the next one.
  c.setActive(true);
  EXPECT_EQ(take(), (std::vector<std::string>{"C:awake", "C:enable"}));
  engine->frame();
  EXPECT_EQ(take(), (std::vector<std::string>{"C:start"}));
  // Switching off and on between two frames still gives both callbacks, as each call hands out its
  // own at once.
  c.setActive(false);
  c.setActive(true);
  EXPECT_EQ(take(), (std::vector<std::string>{"C:disable", "C:enable"})) << "wake runs once, enable every time";
}

TEST_F(Lifecycle, DeactivatingAParentRunsDisableDownTheTreeAndStopsFrameSteps) {
  ASSERT_TRUE(engine->loadNow("First").empty());
  engine->frame();
  take();
  Recorder* a1 = rec("A/A1");
  // The counter goes up with each update, so an unchanged value after the next frame shows that A1
  // got no step.
  int before = a1->counter;
  rec("A")->gameObject().setActive(false);
  EXPECT_EQ(take(), (std::vector<std::string>{"A:disable", "A1:disable"}));
  // Switching the parent off leaves the child's own flag alone; only the state worked out through
  // the hierarchy turns false. That is how the child can come back when its parent does.
  EXPECT_TRUE(a1->gameObject().activeSelf());
  EXPECT_FALSE(a1->gameObject().activeInHierarchy());
  engine->frame();
  EXPECT_EQ(a1->counter, before);
}

TEST_F(Lifecycle, ASceneLoadAskedForDuringAFrameHappensAtItsEnd) {
  ASSERT_TRUE(engine->loadNow("First").empty());
  engine->frame();
  take();
  // This pointer is good only until the scene changes at the end of the frame below; nothing may
  // go through it afterwards.
  Recorder* a = rec("A");
  bool asked = false;
  a->onUpdate = [&](Recorder&) {
    // The flag takes the answer of requestLoad(), so it shows that the request was accepted, and
    // it stops a later update from asking again.
    if (!asked) asked = Engine::current().requestLoad("Second");
  };
  engine->frame();
  EXPECT_TRUE(asked);
  EXPECT_EQ(engine->activeScene()->name(), "Second");
  auto e = take();
  // Both events fall in the same frame, so their positions in one list show which scene came
  // first.
  EXPECT_LT(indexOf(e, "A:destroy"), indexOf(e, "S:awake")) << "old scene goes before the new one wakes";
  EXPECT_EQ(std::count(e.begin(), e.end(), "S:start"), 0) << "the new scene starts in the next frame";
  engine->frame();
  EXPECT_EQ(take(), (std::vector<std::string>{"S:start"}));
}

TEST_F(Lifecycle, BadContentIsRejectedAsAWholeNamingFileObjectAndField) {
  ASSERT_TRUE(engine->loadNow("First").empty());
  auto errors = engine->loadNow("Broken");
  // One fault comes from creating the objects and three from filling in their fields. The second
  // pass runs although the first found a fault, so one attempt lists them all.
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_NE(errors[0].find("broken.json: object 'X': unknown component type 'NoSuchComponent'"), std::string::npos);
  // The other three are found in the second pass, after every object exists.
  std::string all;
  // Joined into one text, the second-pass messages are found in whatever order they were reported;
  // only the first-pass message is expected at a fixed place, the front.
  for (auto& e : errors) all += e + "\n";
  EXPECT_NE(all.find("object 'Y': Recorder: unknown field 'nosuchfield'"), std::string::npos) << all;
  EXPECT_NE(all.find("object 'Z': Recorder field 'label': expected a text, got 42"), std::string::npos) << all;
  EXPECT_NE(all.find("object 'W': Recorder field 'peer': dangling reference 'Nowhere/At/All'"), std::string::npos) << all;
  EXPECT_EQ(engine->activeScene()->name(), "First") << "nothing half-loaded replaces the running scene";
}

// A reference names a root by name and then a path below it: of roots that share the name, the
// first in the file that has the path is the one meant.
TEST_F(Lifecycle, AReferenceFindsTheFirstRootOfItsNameThatHasItsPath) {
  TempDir dir("mp_refs");
  writeBytes(dir.path() + "/build.json", R"({"scenes": [{"name": "Refs", "file": "refs.json"}]})");
  // Builds the JSON of one component. Each raw string ends just before a value and the next begins
  // just after it, so ("kid", "Twin@Recorder") gives "label": "kid", "peer": "Twin@Recorder". In a
  // reference the object path stands before the @ and the component type after it.
  auto recorder = [](const std::string& label, const std::string& peer) {
    return R"({"type": "Recorder", "fields": {"label": ")" + label + R"(", "peer": ")" + peer + R"("}})";
  };
  writeBytes(dir.path() + "/refs.json", R"({"objects": [
    {"name": "Twin", "components": [)" + recorder("twin1", "Twin@Recorder") + R"(]},
    {"name": "Twin", "components": [)" + recorder("twin2", "Twin/Kid@Recorder") + R"(],
     "children": [{"name": "Kid", "components": [)" + recorder("kid", "Twin@Recorder") + R"(]}]}]})");
  EngineSettings s;
  s.contentDir = dir.path();
  // Replaces the engine that SetUp started with one that reads the temporary directory.
  start(s);
  ASSERT_TRUE(engine->loadNow("Refs").empty());
  // Keyed by label, because the two roots share their name and could not be told apart by it. An
  // empty text stands for a peer that was not set.
  std::map<std::string, std::string> peerOf;
  for (GameObject* r : engine->allRoots())
    for (Recorder* c : r->getComponentsInChildren<Recorder>()) peerOf[c->label] = c->peer ? c->peer->label : "";
  // "Twin" means the first root even for kid, whose own parent is the second. "Twin/Kid" is not
  // found under the first Twin, so the search goes on to the second and ends at kid.
  EXPECT_EQ(peerOf, (std::map<std::string, std::string>{{"twin1", "twin1"}, {"twin2", "kid"}, {"kid", "twin1"}}));
}

// Each load reads the scene file again: what it builds is what the file says now, even when the
// change keeps the file's size, and a file broken between two loads fails the second.
TEST_F(Lifecycle, EachLoadBuildsWhatTheSceneFileSaysNow) {
  TempDir dir("mp_reread");
  writeBytes(dir.path() + "/build.json", R"({"scenes": [{"name": "R", "file": "r.json"}]})");
  auto scene = [](const std::string& label) {
    return R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "fields": {"label": ")" + label +
           R"("}}]}]})";
  };
  EngineSettings s;
  s.contentDir = dir.path();
  start(s);
  // Looks the recorder up anew on each call, since a successful load replaces the objects and a
  // pointer kept from before would dangle.
  auto label = [&] {
    Recorder* r = rec("A");
    return r ? r->label : std::string("(none)");
  };
  struct Step {
    std::string file;
    std::string label;  ///< what the load leaves in the scene; empty: the load fails
  };
  // "one" and "two" have the same length, so going from one to the other leaves the file size as
  // it was. The same text twice in a row must load as well, and the step after the broken file
  // shows that a failed load does not get in the way of the next.
  const Step steps[] = {{scene("one"), "one"}, {scene("one"), "one"}, {scene("two"), "two"},
                        {scene("one"), "one"}, {"{\"objects\": [", ""},  {scene("one"), "one"}};
  for (const Step& step : steps) {
    writeBytes(dir.path() + "/r.json", step.file);
    auto errors = engine->loadNow("R");
    if (step.label.empty()) {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find("r.json: "), std::string::npos) << errors[0];
      // The text is fixed, so the step before the broken one has to be a load of "one"; keep that
      // in mind when reordering the steps.
      EXPECT_EQ(label(), "one") << "the scene before stays";
    } else {
      EXPECT_TRUE(errors.empty()) << step.file;
      EXPECT_EQ(label(), step.label) << step.file;
    }
  }
}

TEST_F(Lifecycle, CheckAllReportsEveryFaultOfEveryScene) {
  auto faults = engine->content().checkAll(*engine);
  // The count covers the whole core fixture without loading a scene first, so a faulty scene added
  // to that directory changes it. These are the same four faults that loading Broken reports.
  EXPECT_EQ(faults.size(), 1u + 3u) << "one in the first pass of Broken, three in its second";
}

}  // namespace

// --- time, delayed calls and routines -------------------------------------------------------------

namespace {

// Adds helpers that make recorders in code, so that a test controls which objects exist and when
// each is first switched on. SetUp is inherited, so the engine runs on the core fixture with no
// scene loaded.
class Timing : public Lifecycle {
 protected:
  /// A recorder on an object of its own; with `active` off the object is off from the start, so
  /// the recorder has not woken yet.
  Recorder* make(const std::string& label, bool active = true) {
    GameObject* g = engine->createObject(label);
    // Has to come before addComponent(): a recorder added to an active object could wake before
    // the object was switched off.
    g->setActive(active);
    auto* r = g->addComponent<Recorder>();
    // Anything the recorder writes before this line cannot carry the label, so checks on labelled
    // events should begin after it.
    r->label = label;
    return r;
  }
  Recorder* makeInactive(const std::string& label) { return make(label, false); }
  /// One that has had its first frame: woken and started.
  Recorder* started(const std::string& label) {
    Recorder* r = make(label);
    // The frame is one for the whole engine: objects made earlier in the test move on by a frame
    // too.
    engine->frame();
    return r;
  }
};

TEST_F(Timing, AZeroSecondDelayedCallMadeAtStartRunsOnALaterFrame) {
  Recorder* r = make("R");
  // With both at -1 the final check fails if nothing ran, as -1 is not -1 + 1.
  int64_t startFrame = -1, pingFrame = -1;
  r->onStart = [&](Recorder& self) {
    startFrame = Time::frameCount();
    // Starts come before delayed calls within a frame, so a call due at once could still be
    // reached in this one. It has to wait: a start in frame 1 gives a Ping in frame 2. A
    // zero-second call made between two frames does run in the next one.
    self.invoke("Ping", 0);
  };
  for (int i = 0; i < 3; ++i) {
    engine->frame();
    auto e = take();
    if (has(e, "R:Ping")) pingFrame = Time::frameCount();
  }
  EXPECT_EQ(pingFrame, startFrame + 1);
}

TEST_F(Timing, DelayedCallsCountScaledTimeAndStandStillWhileTheScaleIsZero) {
  Recorder* r = make("R");
  r->invoke("Ping", 1.0);
  engine->setTimeScale(0);
  // These 120 frames would be two seconds at normal scale, twice the delay, so a call that counted
  // them would already have run.
  frames(120);
  EXPECT_FALSE(has(Recorder::events(), "R:Ping"));
  engine->setTimeScale(1);
  int waited = 0;
  while (!has(Recorder::events(), "R:Ping")) {
    engine->frame();
    // Bounds the loop, which would otherwise go on for ever if the call did not come.
    ASSERT_LT(++waited, 200);
  }
  // Exactly 60 also shows that the stopped frames added nothing: had they counted, the wait would
  // be shorter.
  EXPECT_EQ(waited, 60) << "1 s of scaled time at 60 frames a second";
}

TEST_F(Timing, RepeatingCallsAndCancelByName) {
  Recorder* r = make("R");
  r->invokeRepeating("Ping", 0.5, 0.5);
  // The third call is due in the last of these frames: 0.5 s is 30 frames, so the calls come at
  // frames 30, 60 and 90.
  frames(90);  // 1.5 s: at 0.5, 1.0, 1.5
  EXPECT_EQ(std::count(Recorder::events().begin(), Recorder::events().end(), "R:Ping"), 3);
  EXPECT_TRUE(r->isInvoking("Ping"));
  r->cancelInvoke("Ping");
  EXPECT_FALSE(r->isInvoking("Ping"));
  frames(90);
  // The events were not taken in between, so an unchanged 3 means that no call came after the
  // cancel.
  EXPECT_EQ(std::count(Recorder::events().begin(), Recorder::events().end(), "R:Ping"), 3);
}

TEST_F(Timing, RealTimeWaitsRunWhileTheScaleIsZeroAndScaledWaitsStandStill) {
  Recorder* r = started("R");
  engine->setTimeScale(0);
  r->startRoutine("RealWait");
  r->startRoutine("ScaledWait");
  take();
  // 61 frames are just over one second at 60 frames a second; the extra frame keeps the check off
  // the exact boundary.
  auto e = takeAfter(61);
  EXPECT_TRUE(has(e, "R:real:end"));
  EXPECT_FALSE(has(e, "R:scaled:end"));
  engine->setTimeScale(1);
  // The same number of frames, now with time running, is enough for the wait that stood still
  // before.
  e = takeAfter(61);
  EXPECT_TRUE(has(e, "R:scaled:end"));
}

TEST_F(Timing, NextFrameAndEndOfFrameWaits) {
  Recorder* r = started("R");
  take();
  r->startRoutine("FrameWait");  // runs at once up to its first wait
  r->startRoutine("EndWait");
  // Read after both routines began and before the frame, so f is the number that FrameWait's first
  // part wrote and f + 1 is that of the frame about to run. EndWait comes last in that frame
  // because it resumes in the end-of-frame step. It writes nothing before its wait.
  int64_t f = Time::frameCount();
  engine->frame();
  auto e = take();
  EXPECT_EQ(e, (std::vector<std::string>{"R:frame:" + std::to_string(f), "R:frame:" + std::to_string(f + 1),
                                         "R:end:" + std::to_string(f + 1)}));
}

TEST_F(Timing, RoutinesStopByNameAndEndWithTheirObject) {
  Recorder* r = make("R");
  Recorder* q = make("Q");
  engine->frame();
  r->startRoutine("ScaledWait");
  q->startRoutine("ScaledWait");
  // Stopped by name for r alone. Q runs a routine of the same name, which has to end by the other
  // way, the destruction of its object.
  r->stopRoutine("ScaledWait");
  engine->destroy(&q->gameObject());
  engine->frame();  // the destruction happens at the end of this frame
  // Checked before the waits could run out, so the count is zero because the routines were ended
  // and not because they finished.
  EXPECT_EQ(engine->routineCount(), 0u);
  auto e = takeAfter(90);
  EXPECT_FALSE(has(e, "R:scaled:end"));
  EXPECT_FALSE(has(e, "Q:scaled:end"));
}

// Each component's calls and routines are its own: stopping, cancelling or destroying one leaves
// every other's as it was, and a component made later in a freed slot inherits nothing.
TEST_F(Timing, StoppingOrCancellingForOneComponentLeavesEveryOtherAsItWas) {
  std::vector<Recorder*> rs;
  for (const char* label : {"A", "B", "C", "D"}) rs.push_back(make(label));
  engine->frame();
  // Each of the four gets two routines and two calls, both under the name Ping: one at 0.5 s and a
  // repeating one from 0.25 s on. Sharing a name across components and calls is what lets the test
  // see a cancel reach too far or not far enough.
  for (Recorder* r : rs) {
    r->startRoutine("ScaledWait");
    r->startRoutine("RealWait");
    r->invoke("Ping", 0.5);
    // With 10 s between repeats only the first falls within the frames run below, so B's Ping
    // count is 1 + 1 = 2.
    r->invokeRepeating("Ping", 0.25, 10);
  }
  // Takes away both of A's calls, the single and the repeating one, while A's two routines go on.
  rs[0]->cancelInvoke("Ping");
  rs[1]->stopRoutine("ScaledWait");
  rs[2]->stopAllRoutines();
  rs[2]->cancelInvoke();
  engine->destroy(&rs[3]->gameObject());
  engine->frame();
  // Eight routines began; B lost one, C two and D two, which leaves 8 - 5 = 3.
  EXPECT_EQ(engine->routineCount(), 3u) << "A's two and B's real-time wait";
  EXPECT_FALSE(rs[0]->isInvoking("Ping"));
  EXPECT_TRUE(rs[1]->isInvoking("Ping"));
  EXPECT_FALSE(rs[2]->isInvoking({}));
  Recorder* late = make("E");  // may take D's freed slot
  EXPECT_FALSE(late->isInvoking({}));
  // E has no routine of its own, so this must stop nothing. A call that reached other components
  // would take away the endings expected from A and B below.
  late->stopAllRoutines();
  auto e = takeAfter(70);
  for (const char* what : {"A:scaled:end", "A:real:end", "B:real:end", "B:Ping"}) EXPECT_TRUE(has(e, what)) << what;
  for (const char* what : {"A:Ping", "B:scaled:end", "C:scaled:end", "C:real:end", "C:Ping", "D:Ping", "D:real:end", "E:Ping"})
    EXPECT_FALSE(has(e, what)) << what;
  EXPECT_EQ(std::count(e.begin(), e.end(), "B:Ping"), 2) << "once at 0.25 s, once at 0.5 s";
  // The remaining waits have run out by now, and a finished routine must leave the count.
  EXPECT_EQ(engine->routineCount(), 0u);
}

TEST_F(Timing, DeactivatingAnObjectEndsItsRoutinesButNotItsDelayedCalls) {
  Recorder* r = started("R");
  r->startRoutine("ScaledWait");
  r->invoke("Ping", 0.5);
  r->gameObject().setActive(false);
  // 90 frames are 1.5 s. The call was due after 0.5 s and runs although its object has been
  // inactive since before the first of them.
  auto e = takeAfter(90);
  EXPECT_FALSE(has(e, "R:scaled:end"));
  EXPECT_TRUE(has(e, "R:Ping"));
}

TEST_F(Timing, CallingARoutineOperationByNameStartsIt) {
  Recorder* r = started("R");
  // The second argument is the number of parameters, which picks one overload of the name. The
  // routine flag tells an operation that starts a routine from one that simply runs.
  const OperationInfo* op = r->type().operation("ScaledWait", 0);
  ASSERT_TRUE(op && op->routine);
  op->call(r, {});
  EXPECT_EQ(engine->routineCount(), 1u);
  Value half = Value::number(0.5);
  // The span only points at half, which therefore has to live through the call.
  r->type().operation("Ping", 1)->call(r, std::span<const Value>(&half, 1));
  EXPECT_EQ(Recorder::events().back(), "R:Ping 0.5") << "overloads are told apart by argument count";
}

// --- one whole frame --------------------------------------------------------------------------------

/// A service that writes down its two steps among the components' callbacks.
class StepProbe : public Service {
 public:
  void physicsStep(double) override { Recorder::events().push_back("service:physics"); }
  void frameStep(double, double) override { Recorder::events().push_back("service:frame"); }
};

TEST_F(Timing, OneFrameRunsItsNineStepsInOrderWithTheStartsOfWhatAStartSwitchesOn) {
  // With the frame as long as a fixed step, the physics part of the list appears exactly once; a
  // longer frame could repeat it.
  engine->setFrameTime(Engine::kFixedStep);  // one physics step a frame
  engine->service<StepProbe>();              // before the physics world, so its step comes first
  Recorder* gate = make("Gate");
  // Gate, Root and Level write down their frame steps, but Doomed does not have this set, so it
  // adds only its disable and destroy.
  gate->everyStep = true;
  gate->gameObject().addComponent<BoxCollider>()->trigger = true;
  GameObject* car = engine->createObject("Car");
  // Starts the car away from Gate, which stands at the origin, so that no trigger entry happens in
  // the two frames of preparation. Moving it to the origin later makes the entry fall in the
  // recorded frame.
  car->transform().setPosition({-5, 0, 0});
  car->addComponent<BoxCollider>();
  car->addComponent<RigidBody>()->setKinematic(true);
  Recorder* doomed = make("Doomed");
  // Gets the starts of Gate and Doomed out of the way, so the only starts in the recorded frame
  // are those of Root and Level.
  engine->frame();
  engine->frame();

  // Set up between frames: what the next frame must hand out at each of its steps.
  Recorder* root = make("Root");
  root->everyStep = true;
  Recorder* level = makeInactive("Level");
  level->everyStep = true;
  root->onStart = [&](Recorder&) { level->gameObject().setActive(true); };
  // The destruction is asked for in step 4, but its events have to stand at the very end of the
  // list, in step 9.
  gate->onUpdate = [&](Recorder&) { engine->destroy(&doomed->gameObject()); };
  gate->invoke("Ping", 0);
  gate->startRoutine("FrameWait");
  gate->startRoutine("EndWait");
  engine->setDrawHook([] { Recorder::events().push_back("draw"); });
  car->transform().setPosition({0, 0, 0});
  // Drops what the preparation wrote, including the line FrameWait writes as soon as it is
  // started. Only its part after the wait belongs to the frame below.
  take();

  engine->frame();
  // Read after the frame, this is still the number of the frame that has just run, the same that
  // the routines wrote inside it.
  std::string f = std::to_string(Time::frameCount());
  EXPECT_EQ(take(), (std::vector<std::string>{
                        // 2. physics step: fixed steps, the services' steps, then trigger entries
                        "Gate:fixed", "service:physics", "Gate:trigger<-Car",
                        // 3. starts, in rounds: what Root's start switched on wakes and starts here
                        "Root:start", "Level:awake", "Level:enable", "Level:start",
                        // 4. frame steps, then the services' frame step
                        "Gate:update", "Root:update", "Level:update", "service:frame",
                        // 5. delayed calls, then routines
                        "Gate:Ping", "Gate:frame:" + f,
                        // 6. late frame steps; 7. the GUI pass, then the front end's drawing
                        "Gate:late", "Root:late", "Level:late", "Gate:gui", "Root:gui", "Level:gui", "draw",
                        // 8. end-of-frame waits; 9. destructions
                        "Gate:end:" + f, "Doomed:disable", "Doomed:destroy"}));
}

TEST_F(Timing, StartsChainWithinTheirStepButWhatAFrameStepSwitchesOnStartsNextFrame) {
  Recorder* a = make("A");
  Recorder* b = makeInactive("B");
  Recorder* c = make("C");
  Recorder* d = makeInactive("D");
  // C's object stays active and only the component is off, so B's start brings C an enable without
  // a second awake.
  c->setEnabled(false);
  a->onStart = [&](Recorder&) { b->gameObject().setActive(true); };
  b->onStart = [&](Recorder&) { c->setEnabled(true); };
  // Updates come after the round of starts is over, so D wakes at once but has to wait for its
  // start. In the second frame this runs again on an object already active and causes no event.
  c->onUpdate = [&](Recorder&) { d->gameObject().setActive(true); };
  take();
  engine->frame();
  EXPECT_EQ(take(), (std::vector<std::string>{"A:start", "B:awake", "B:enable", "B:start", "C:enable", "C:start",
                                              "D:awake", "D:enable"}));
  EXPECT_EQ(c->counter, 1) << "a component enabled by a start gets the frame step of that same frame";
  engine->frame();
  EXPECT_EQ(take(), (std::vector<std::string>{"D:start"}));
  EXPECT_EQ(d->counter, 1);
}

// --- contracts ------------------------------------------------------------------------------------

class Contracts : public Timing {
 protected:
  void SetUp() override {
    // Skipping leaves SetUp at once and the test body is not run. Without the checks the
    // statements below would not stop the process and the death tests would fail.
    if (!kContractsChecked) GTEST_SKIP() << "contracts are checked in debug builds (make asan runs these)";
    // In this style googletest starts the test program again for each death test and runs the test
    // up to that statement. Everything before it, SetUp included, therefore happens again in the
    // child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Timing::SetUp();
  }
};

TEST_F(Contracts, LoadingASceneNowFromInsideAFrameStopsTheRun) {
  Recorder* r = make("R");
  r->onUpdate = [&](Recorder&) { engine->loadNow("Second"); };
  // The frame runs in the child process only, so this test's own engine never enters it. The text
  // is a regular expression, hence the escaped parentheses.
  EXPECT_DEATH(engine->frame(), "loadNow\\(\\) was called inside a frame");
}

TEST_F(Contracts, FollowingANullOrDeadRefStopsTheRun) {
  Recorder* r = make("R");
  Ref<Recorder> dead(r);
  engine->destroy(&r->gameObject());
  engine->frame();
  EXPECT_FALSE(dead) << "testing a dead handle is fine";
  // Asking a handle is allowed in any state: it reads as false and get() gives null. Only going
  // through it with -> or * stops the run.
  EXPECT_EQ(dead.get(), nullptr);
  EXPECT_DEATH(dead->counter++, "a null or dead Ref was followed");
  // A Ref that was never set is held to the same rule as one whose target has died.
  Ref<Transform> never;
  EXPECT_DEATH((void)(*never).position(), "a null or dead Ref was followed");
}

TEST_F(Contracts, ChangingTheTreeWhileItIsWalkedStopsTheRun) {
  ASSERT_TRUE(engine->loadNow("First").empty());
  GameObject* a = engine->createObject("A");
  GameObject* b = engine->createObject("B");
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"a new object", [&] { engine->createObject("New"); }},
      {"a re-parented object", [&] { b->transform().setParent(&a->transform()); }},
      {"an object kept across loads", [&] { engine->keepAcrossLoads(b); }},
      {"a copy", [&] { engine->instantiate(*a); }},
  };
  for (auto& [what, change] : changes) {
    // Each change happens in a child process, so the tree here is left alone and the next case
    // starts from the same one.
    EXPECT_DEATH(engine->forEachObject([&](GameObject&) { change(); }), "changed while it is being walked") << what;
  }
  // The counterpart: what does not alter the tree's lists at once is allowed. A destruction only
  // joins the queue until the end of a frame, and a new name moves nothing.
  int seen = 0;
  engine->forEachObject([&](GameObject& g) {
    ++seen;
    engine->destroy(&g);  // queued: allowed
    g.setName(g.name() + "!");
  });
  EXPECT_GT(seen, 2);
  // The mark that a walk is going on must be gone afterwards, or later changes to the tree would
  // be refused.
  EXPECT_FALSE(engine->walkingTree());
}

// --- objects, handles and copies ------------------------------------------------------------------

// A destroy callback that moves things across the edge of the doomed subtree: what was told it is
// destroyed goes, and leaves its new parent; what was not told stays, a root of its own.
TEST_F(Timing, ADestroyCallbackMovingObjectsInOrOutOfTheDoomedTreeLeavesNoFreedParentOrChild) {
  struct Case {
    const char* what;
    bool childMovesOut;  // else the live object moves in, under the doomed child
  };
  for (const Case& c : {Case{"a doomed child moves under a live object", true},
                        Case{"a live object moves under a doomed child", false}}) {
    SCOPED_TRACE(c.what);
    Recorder* parent = make("P");
    Recorder* child = make("C");
    Recorder* live = make("L");
    child->transform().setParent(&parent->transform());
    engine->frame();
    // Handles rather than pointers, since either object may be gone after the frame; the raw
    // pointer below is followed only once liveObj has been checked.
    Ref<GameObject> childObj(&child->gameObject()), liveObj(&live->gameObject());
    Transform* liveT = &live->transform();
    // Runs in the middle of the destruction, when the parent's subtree is already set to go.
    // Moving C under L must not save C, and moving L under C must not take L along.
    child->whenDestroyed = [&, c](Recorder& self) {
      if (c.childMovesOut) self.transform().setParent(liveT);
      else liveT->setParent(&self.transform());
    };
    engine->destroy(&parent->gameObject());
    engine->frame();
    EXPECT_FALSE(childObj);
    ASSERT_TRUE(liveObj);
    // In the first case this shows that C was unhooked from L when it went, with no freed child
    // left in L's list.
    EXPECT_EQ(liveT->childCount(), 0u);
    EXPECT_EQ(liveT->parent(), nullptr);
    std::vector<GameObject*> roots = engine->allRoots();
    // Exactly one: a live object that was moved must be neither lost from the roots nor listed
    // twice.
    EXPECT_EQ(std::count(roots.begin(), roots.end(), liveObj.get()), 1);
    engine->frame();  // the tree is whole: the next frame walks it
    // Clears the survivor away, so the second case begins without it.
    engine->destroy(liveObj.get());
    engine->frame();
  }
}

TEST_F(Timing, DestructionHappensAtTheEndOfTheFrameAndHandlesReadNullAfterIt) {
  Recorder* r = make("R");
  Ref<Recorder> ref(r);
  Ref<GameObject> obj(&r->gameObject());
  engine->destroy(&r->gameObject());
  EXPECT_TRUE(ref) << "still there until the end of the frame";
  engine->frame();
  EXPECT_FALSE(ref);
  EXPECT_FALSE(obj);
  Recorder* later = make("L");
  // One second at 60 frames a second: after 59 frames the object is still there, and the 60th
  // takes it away.
  engine->destroy(&later->gameObject(), 1.0);
  Ref<Recorder> lref(later);
  frames(59);
  EXPECT_TRUE(lref);
  engine->frame();
  EXPECT_FALSE(lref);
}

TEST_F(Timing, DestroyingOneComponentKeepsItsObject) {
  Recorder* r = started("R");
  take();
  Ref<GameObject> obj(&r->gameObject());
  // Passing the component, not its object, limits the destruction to that component.
  engine->destroy(r);
  engine->frame();
  EXPECT_EQ(take(), (std::vector<std::string>{"R:disable", "R:destroy"}));
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->getComponent<Recorder>(), nullptr);
}

TEST_F(Timing, ATemplateCopyRemapsReferencesInsideItAndIsSearchableWhenDeactivated) {
  GameObject* crate = engine->loadTemplate("Crate");
  ASSERT_TRUE(crate);
  EXPECT_FALSE(crate->activeInHierarchy()) << "templates never run";
  GameObject* copy = engine->instantiate(*crate, Vec3(1, 2, 3), math::euler(0, 90, 0));
  auto* top = copy->getComponent<Recorder>();
  ASSERT_TRUE(top->peer);
  // In the template the crate's recorder points at the template's lid. A copy that kept this
  // pointer would reach out of itself, so the reference has to be moved to the matching child of
  // the copy.
  EXPECT_EQ(&top->peer->gameObject(), &copy->transform().child(0)->gameObject()) << "the copy's own lid";
  EXPECT_NEAR(copy->transform().eulerAngles().y, 90, 1e-3);
  copy->setActive(false);
  // Leaving the flag out means active objects only. The lid is not found either, as it is inactive
  // through its parent.
  EXPECT_EQ(copy->getComponentInChildren<Recorder>(), nullptr);
  EXPECT_NE(copy->getComponentInChildren<Recorder>(true), nullptr) << "found on inactive objects where asked";
  EXPECT_EQ(engine->findObjectOfType<Recorder>(), nullptr);
  EXPECT_NE(engine->findObjectOfType<Recorder>(true), nullptr);
}

TEST_F(Timing, SurvivingObjectsStayAcrossLoadsAndTagSearchesSeeOnlyActiveObjects) {
  ASSERT_TRUE(engine->loadNow("First").empty());
  Recorder* keep = make("Keep");
  engine->keepAcrossLoads(&keep->gameObject());
  Ref<Recorder> ref(keep);
  EXPECT_NE(engine->findWithTag("Player"), nullptr);
  ASSERT_TRUE(engine->loadNow("Second").empty());
  EXPECT_TRUE(ref);
  EXPECT_EQ(engine->findWithTag("Player"), nullptr);
  // The new scene's roots come first and the object that was kept stands after them.
  EXPECT_EQ(engine->allRoots().back(), &keep->gameObject());
}

TEST_F(Timing, AnUnloadGoesRootByRootAndEachDestroyCallbackSeesOnlyTheRootsStillThere) {
  ASSERT_TRUE(engine->loadNow("First").empty());
  std::vector<std::string> seen;
  // Made after the load, these three come after the scene's own roots and are unloaded after them.
  // That is why the first line of the result lists only A, B and C.
  for (const char* label : {"A", "B", "C"}) {
    make(label)->whenDestroyed = [&](Recorder& r) {
      std::string s = r.label + "@" + std::to_string(r.transform().siblingIndex()) + ":";
      for (GameObject* g : engine->allRoots()) s += " " + g->name();
      // The object being destroyed is still among the roots but is no longer found by name: A and
      // B find C, while C's own callback does not.
      if (GameObject* found = engine->find("C")) s += " / " + found->name();
      seen.push_back(s);
    };
  }
  ASSERT_TRUE(engine->loadNow("Second").empty());
  EXPECT_EQ(seen, (std::vector<std::string>{"A@0: A B C / C", "B@0: B C / C", "C@0: C"}));
  // The next unload starts from a clean list: the new scene's roots are all there, once.
  std::vector<GameObject*> roots = engine->allRoots();
  // A root that goes during an unload must not leave an empty entry behind.
  EXPECT_EQ(std::count(roots.begin(), roots.end(), nullptr), 0);
  ASSERT_TRUE(engine->loadNow("First").empty());
  roots = engine->allRoots();
  EXPECT_EQ(std::count(roots.begin(), roots.end(), nullptr), 0);
}

TEST_F(Timing, EveryNewRunStartsStaticsAtTheirProgramStartValue) {
  Recorder::shared = 99;
  const StaticInfo* s = Types::find("Recorder")->staticField("shared");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->get().asInt(), 99);
  // Starting a new engine is what resets the static; the 99 written above lasts until here.
  start();
  EXPECT_EQ(Recorder::shared, 7);
}

TEST_F(Timing, ObjectsHaveATextFormForLogLines) {
  Recorder* r = make("Jeep");
  EXPECT_EQ(r->gameObject().toString(), "Jeep (GameObject)");
  EXPECT_EQ(r->toString(), "Jeep (Recorder)");
}

// --- transforms -----------------------------------------------------------------------------------

struct TransformCase {
  // Serves as the failure message and, through caseName(), as the test's name, so two cases must
  // not differ only in spaces or punctuation that caseName() drops.
  const char* what;
  // Angles are in degrees about x, y and z, so {0, 90, 0} is a yaw and {90, 0, 0} a pitch. The
  // last vector is where the local point must land in the world.
  Vec3 parentPos, parentEuler, parentScale, local, world;
};

// Test names and listings show what a case is about, not its bytes (a pointer among them).
void PrintTo(const TransformCase& c, std::ostream* os) { *os << '"' << c.what << '"'; }

/// "yaw 90 turns local -Z onto world -X" -> "Yaw90TurnsLocalMinusZOntoWorldMinusX".
std::string caseName(const ::testing::TestParamInfo<TransformCase>& info) {
  std::string out;
  bool upper = true;
  for (const char* p = info.param.what; *p; ++p) {
    if (*p == '-' || *p == '+') {
      // Spelled out because googletest takes no signs in a test name; dropped, they would give the
      // cases for -Z and +Z look-alike names.
      out += *p == '-' ? "Minus" : "Plus";
      upper = true;
    } else if (std::isalnum(static_cast<unsigned char>(*p))) {
      // The cast matters: the character functions are undefined for a negative char.
      out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
      upper = false;
    } else {
      upper = true;
    }
  }
  return out;
}

class Transforms : public Timing, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(Transforms, LocalPointsLandWhereTheConventionsSay) {
  const TransformCase& c = GetParam();
  GameObject* parent = engine->createObject("P");
  parent->transform().setLocalPosition(c.parentPos);
  parent->transform().setLocalEulerAngles(c.parentEuler);
  parent->transform().setLocalScale(c.parentScale);
  GameObject* child = engine->createObject("C");
  // With false the child keeps its local values and does not make up for the parent's pose; its
  // local position is set right after.
  child->transform().setParent(&parent->transform(), false);
  child->transform().setLocalPosition(c.local);
  Vec3 w = child->transform().position();
  EXPECT_NEAR(w.x, c.world.x, 1e-4) << c.what;
  EXPECT_NEAR(w.y, c.world.y, 1e-4) << c.what;
  EXPECT_NEAR(w.z, c.world.z, 1e-4) << c.what;
  // The same case is then read backwards twice: from world to local by the inverse, and by placing
  // the child in the world and reading its local position.
  Vec3 back = parent->transform().inverseTransformPoint(w);
  EXPECT_NEAR(math::distance(back, c.local), 0, 1e-4) << c.what;
  child->transform().setPosition(c.world);
  EXPECT_NEAR(math::distance(child->transform().localPosition(), c.local), 0, 1e-4) << c.what;
}

// The last case shows the order: (0, 1, 1) scaled by (1, 1, 2) is (0, 1, 2), a yaw of 180 turns it
// to (0, 1, -2), and the parent's position makes it (10, 1, -2). Moving before turning would give
// another point.
INSTANTIATE_TEST_SUITE_P(
    Conventions, Transforms,
    ::testing::Values(TransformCase{"yaw 90 turns local -Z onto world -X", {0, 0, 0}, {0, 90, 0}, {1, 1, 1}, {0, 0, -1}, {-1, 0, 0}},
                      TransformCase{"yaw 90 turns local +Z onto world +X", {0, 0, 0}, {0, 90, 0}, {1, 1, 1}, {0, 0, 1}, {1, 0, 0}},
                      TransformCase{"position and scale", {1, 2, 3}, {0, 0, 0}, {2, 2, 2}, {1, 0, 0}, {3, 2, 3}},
                      TransformCase{"pitch 90 turns forward down", {0, 0, 0}, {90, 0, 0}, {1, 1, 1}, {0, 0, 1}, {0, -1, 0}},
                      TransformCase{"all together", {10, 0, 0}, {0, 180, 0}, {1, 1, 2}, {0, 1, 1}, {10, 1, -2}}),
    caseName);

TEST_F(Timing, ReparentingKeepsTheWorldPoseAndLookAtFacesTheTarget) {
  GameObject* a = engine->createObject("A");
  a->transform().setPosition({5, 0, 0});
  a->transform().setEulerAngles({0, 45, 0});
  GameObject* b = engine->createObject("B");
  b->transform().setPosition({1, 1, 1});
  b->transform().setParent(&a->transform(), true);
  EXPECT_NEAR(math::distance(b->transform().position(), Vec3(1, 1, 1)), 0, 1e-4);
  EXPECT_EQ(a->transform().childCount(), 1u);
  EXPECT_EQ(b->path(), "A/B");
  // The target is 10 units along world +Z from B, so forward must be (0, 0, 1) in the world
  // although the parent is turned by 45 degrees.
  b->transform().lookAt(Vec3(1, 1, 11));
  EXPECT_NEAR(math::distance(b->transform().forward(), Vec3(0, 0, 1)), 0, 1e-4);
}

// The world pose (and its Euler angles) read along the parents from the local values, to the bit, as
// a transform would read it were nothing kept between readings.
Vec3 pointThrough(const Transform& t, Vec3 p) {
  // Scale, then rotation, then position, and the result goes on to the parent until a root is
  // reached. The order of the operations must match the engine's, since the results are compared
  // bit by bit and rounding depends on it.
  Vec3 local = t.localRotation() * (t.localScale() * p) + t.localPosition();
  return t.parent() ? pointThrough(*t.parent(), local) : local;
}
Quat rotationThrough(const Transform& t) {
  // Normalized once for each parent on the way, while a root's local rotation is returned as it
  // stands. Normalizing only at the end could differ in the last bits.
  return t.parent() ? glm::normalize(rotationThrough(*t.parent()) * t.localRotation()) : t.localRotation();
}
// Works the pose out from local values alone and compares it with what the transform answers.
// memcmp is stricter than ==, as it tells -0 from 0, and it leaves no room for a pose that is
// merely close.
bool readsItsPoseAfresh(const Transform& t) {
  Vec3 p = t.parent() ? pointThrough(*t.parent(), t.localPosition()) : t.localPosition();
  Quat q = rotationThrough(t);
  Vec3 e = math::eulerAngles(q);
  Vec3 gp = t.position(), ge = t.eulerAngles();
  Quat gq = t.rotation();
  return std::memcmp(&p, &gp, sizeof p) == 0 && std::memcmp(&q, &gq, sizeof q) == 0 && std::memcmp(&e, &ge, sizeof e) == 0;
}

TEST_F(Timing, AChildReadsItsWorldPoseAfreshAfterAnyChangeAboveIt) {
  GameObject* a = engine->createObject("A");
  GameObject* b = engine->createObject("B");
  GameObject* c = engine->createObject("C");
  GameObject* d = engine->createObject("D");
  b->transform().setParent(&a->transform(), false);
  c->transform().setParent(&b->transform(), false);
  a->transform().setPosition({5, 1, -2});
  a->transform().setEulerAngles({0, 30, 0});
  b->transform().setLocalPosition({1, 0.5f, 2});
  b->transform().setLocalEulerAngles({10, 20, 5});
  c->transform().setLocalPosition({0.3f, -0.2f, 1.5f});
  d->transform().setPosition({-7, 0, 3});
  Transform &ta = a->transform(), &tb = b->transform(), &tc = c->transform(), &td = d->transform();
  // The changes build on one another and run in this order. The old root can only be "no longer
  // above" after the middle has moved under D, and the child can only come back after it has left
  // for the roots.
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"the root moves", [&] { ta.setPosition({6, 1, -2}); }},
      {"the root turns", [&] { ta.setRotation(math::euler(0, 75, 0)); }},
      {"the root scales", [&] { ta.setLocalScale({2, 1, 0.5f}); }},
      {"the root is moved along itself", [&] { ta.translate({0, 0, 3}); }},
      {"the root looks somewhere", [&] { ta.lookAt(Vec3(0, 4, 0)); }},
      {"the middle moves", [&] { tb.setLocalPosition({-1, 0, 2}); }},
      {"the middle turns", [&] { tb.setLocalEulerAngles({0, -40, 15}); }},
      {"the middle scales", [&] { tb.setLocalScale(Vec3(1.5f)); }},
      {"the child turns itself", [&] { tc.rotate({0, 90, 0}); }},
      {"the child is placed in the world", [&] { tc.setPositionAndRotation({1, 2, 3}, math::euler(0, 10, 0)); }},
      {"the middle goes under another root, keeping its world pose", [&] { tb.setParent(&td, true); }},
      {"the new root moves", [&] { td.setPosition({-8, 0, 3}); }},
      {"the old root moves (no longer above)", [&] { ta.setPosition({0, 0, 0}); }},
      {"the middle goes back as it stands", [&] { tb.setParent(&ta, false); }},
      {"the child leaves for the roots", [&] { tc.setParent(nullptr, false); }},
      {"the child comes back under the middle", [&] { tc.setParent(&tb, true); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    // Read first, so that whatever is kept from the reading is there when the change comes.
    for (Transform* t : {&ta, &tb, &tc}) (void)t->position(), (void)t->rotation(), (void)t->eulerAngles();
    change();
    // All three are checked after every change, including those above the changed one, whose pose
    // must come out the same as before.
    EXPECT_TRUE(readsItsPoseAfresh(ta));
    EXPECT_TRUE(readsItsPoseAfresh(tb));
    EXPECT_TRUE(readsItsPoseAfresh(tc));
  }
  // Copies of the chain read where they stand too, whether placed or not, and under a parent.
  (void)tc.position(), (void)tc.rotation(), (void)tc.eulerAngles();
  // The source has just been read, so it may hold a kept world pose. A copy that is placed
  // elsewhere or put under D stands somewhere else and must not answer with that pose.
  for (GameObject* copy : {Objects::instantiate(*a), Objects::instantiate(*a, {3, 3, 3}, math::euler(0, 45, 0)),
                           Objects::instantiate(*a, &td)}) {
    // The path starts below the copy's root, and it exists because the last changes brought B back
    // under A and C back under B.
    Transform* cc = copy->transform().find("B/C");
    ASSERT_NE(cc, nullptr);
    EXPECT_TRUE(readsItsPoseAfresh(*cc->parent()));
    EXPECT_TRUE(readsItsPoseAfresh(*cc));
  }
}

}  // namespace
}  // namespace mp::test
