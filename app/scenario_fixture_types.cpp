/*
 * Defines a component whose fields and methods cover many kinds of value and call, and registers
 * it with the type registry by name. Its frame step samples input into plain fields; its methods
 * log, change a field or static, or forward to a platform service. The static count is shared
 * between instances and carries over from one use to the next until ResetCalls runs. Registration
 * pairs text names with members by hand, so the class and the list at the end have to change
 * together.
 */
#include "app/scenario_fixture_types.h"

#include "monetisation/ads.h"
#include "platform/collider.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/system.h"
#include "platform/ui.h"

#include <string>
#include <vector>

namespace mp {

namespace {

// The registration below repeats these names and numbers by hand, so a new or renumbered value has
// to be changed in both places.
enum class ProbeMode : int { Idle = 0, Busy = 1, Done = 2 };

struct ProbeItem {
  std::string name;
  int32_t amount = 0;
  Vec3 where{0};
  Ref<GameObject> thing;
};

class ScenarioProbe : public Component {
 public:
  int32_t counter = 0;  ///< frames run while enabled
  float speed = 0;
  std::string note;
  Vec3 offset{0};
  Color tint{1, 1, 1, 1};
  ProbeMode mode = ProbeMode::Idle;
  Ref<GameObject> target;
  Ref<Label> label;
  std::vector<ProbeItem> items;
  std::vector<int32_t> numbers;
  // Shared by all instances: Count raises it by one, Add by any amount, negative ones included.
  static int32_t calls;
  static float level;
  // Aim sets this together with target. With two probes it holds the object of whichever Aim ran
  // last, while each target keeps its own.
  static Ref<GameObject> lastTarget;

  // What the probe saw of the input in its last frame step, and counts of key and pointer presses.
  float horizontal = 0;
  float throttle = 0;
  bool shiftHeld = false;
  int32_t spaceDowns = 0;
  int32_t spaceFrames = 0;
  int32_t pointerDowns = 0;

  void update() override {
    ++counter;
    horizontal = Input::getAxis("Horizontal");
    throttle = Input::carControls().throttle;
    shiftHeld = Input::getKey("LeftShift");
    // Holding Space for five frames adds 1 to spaceDowns but 5 to spaceFrames.
    spaceDowns += Input::getKeyDown("Space") ? 1 : 0;
    spaceFrames += Input::getKey("Space") ? 1 : 0;
    pointerDowns += Input::pointerDown() ? 1 : 0;
  }

  void onTriggerEnter(Collider& other) override { Log::info(name() + " entered by " + other.gameObject().name()); }

  // The increment comes before the text is built, so the first call after ResetCalls logs "Count
  // 1".
  void Count() { Log::info("Count " + std::to_string(++calls)); }
  void Add(int32_t n) { calls += n; }
  void Say(std::string text) { Log::info(text); }
  void Warn(std::string text) { Log::warning(text); }
  void Complain(std::string text) { Log::error(text); }
  // The two overloads are registered under the same name as well; only the float one puts a number
  // after the word.
  void Progressed() { Log::info("Progressed"); }
  void Progressed(float f) { Log::info("Progressed " + Value::number(f).toString()); }
  void Switch(bool on) { Log::info("Switch " + boolText(on)); }
  void Keep() { Objects::keepAcrossLoads(&gameObject()); }
  void SetMode(ProbeMode m) { mode = m; }
  void Aim(Ref<GameObject> g) {
    target = g;
    lastTarget = g;
  }
  // Does nothing while no label is set. It takes note as it is at the call, so a later change to
  // note needs another call to show.
  void ShowLabel() {
    if (label) label->text = note;
  }
  void OpenSite(std::string url) { System::openUrl(url); }
  void QuitGame() { System::quit(); }
  void Banner() { Ads::ShowSmallBanner(); }
  void Interstitial() { Ads::ShowInterstitialAdWithCustomPriority(); }
  void LoadScene(std::string name) { Scenes::load(name); }
  // The method is named by text, which the compiler does not check, so renaming Count means
  // changing this string too.
  void CountLater() { invoke("Count", 1); }
  // A coroutine that counts only after its wait, so the number it logs follows from what calls has
  // reached by then, not from its value at the start.
  Routine CountAfterRealSecond() {
    co_await WaitRealSeconds{1};
    Count();
  }
  static void ResetCalls() { calls = 0; }
  static void Shout(std::string text) { Log::warning(text); }
};

int32_t ScenarioProbe::calls = 0;
// ResetCalls leaves this and lastTarget as they are.
float ScenarioProbe::level = 0.5f;
Ref<GameObject> ScenarioProbe::lastTarget;

}  // namespace

void registerScenarioFixtureTypes() {
  // The flag is set before the registrations start, so each type is registered a single time
  // however often this is called.
  static bool done = false;
  if (done) return;
  done = true;
  Types::enumeration<ProbeMode>("ProbeMode", {{"Idle", 0}, {"Busy", 1}, {"Done", 2}});
  Types::record<ProbeItem>("ProbeItem")
      .field("name", &ProbeItem::name)
      .field("amount", &ProbeItem::amount)
      .field("where", &ProbeItem::where)
      .field("thing", &ProbeItem::thing);
  // The compiler checks the member pointers but not the names beside them. Statics go through
  // staticField and staticOp because their addresses are ordinary pointers, not member pointers.
  // Progressed needs the casts, since the address of an overloaded method is ambiguous without a
  // target type.
  ClassBuilder<ScenarioProbe>("ScenarioProbe")
      .field("counter", &ScenarioProbe::counter)
      .field("speed", &ScenarioProbe::speed)
      .field("note", &ScenarioProbe::note)
      .field("offset", &ScenarioProbe::offset)
      .field("tint", &ScenarioProbe::tint)
      .field("mode", &ScenarioProbe::mode)
      .field("target", &ScenarioProbe::target)
      .field("label", &ScenarioProbe::label)
      .field("items", &ScenarioProbe::items)
      .field("numbers", &ScenarioProbe::numbers)
      .field("horizontal", &ScenarioProbe::horizontal)
      .field("throttle", &ScenarioProbe::throttle)
      .field("shiftHeld", &ScenarioProbe::shiftHeld)
      .field("spaceDowns", &ScenarioProbe::spaceDowns)
      .field("spaceFrames", &ScenarioProbe::spaceFrames)
      .field("pointerDowns", &ScenarioProbe::pointerDowns)
      .staticField("calls", &ScenarioProbe::calls)
      .staticField("level", &ScenarioProbe::level)
      .staticField("lastTarget", &ScenarioProbe::lastTarget)
      .op("Count", &ScenarioProbe::Count)
      .op("Add", &ScenarioProbe::Add)
      .op("Say", &ScenarioProbe::Say)
      .op("Warn", &ScenarioProbe::Warn)
      .op("Complain", &ScenarioProbe::Complain)
      .op("Progressed", static_cast<void (ScenarioProbe::*)()>(&ScenarioProbe::Progressed))
      .op("Progressed", static_cast<void (ScenarioProbe::*)(float)>(&ScenarioProbe::Progressed))
      .op("Switch", &ScenarioProbe::Switch)
      .op("Keep", &ScenarioProbe::Keep)
      .op("SetMode", &ScenarioProbe::SetMode)
      .op("Aim", &ScenarioProbe::Aim)
      .op("ShowLabel", &ScenarioProbe::ShowLabel)
      .op("OpenSite", &ScenarioProbe::OpenSite)
      .op("QuitGame", &ScenarioProbe::QuitGame)
      .op("Banner", &ScenarioProbe::Banner)
      .op("Interstitial", &ScenarioProbe::Interstitial)
      .op("LoadScene", &ScenarioProbe::LoadScene)
      .op("CountLater", &ScenarioProbe::CountLater)
      .op("CountAfterRealSecond", &ScenarioProbe::CountAfterRealSecond)
      .staticOp("ResetCalls", &ScenarioProbe::ResetCalls)
      .staticOp("Shout", &ScenarioProbe::Shout);
}

}  // namespace mp
