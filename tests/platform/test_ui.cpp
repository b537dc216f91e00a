// The UI model: layout, hit-testing, the click path and the rule that code never runs handlers.
#include "common/quiet_engine.h"
#include "common/recorder.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

namespace mp::test {
namespace {

// Checks the UI model's rectangles, hit tests, clicks and widget changes against a running engine.
// The fixture makes one canvas and one Recorder labelled "T"; buttons get bindings to that
// recorder, so its event list shows which handlers ran, in what order and with what argument. That
// list is static and outlives a test, which is why SetUp empties it. The table tests call TearDown
// and SetUp themselves for each case, so an element pointer must not be carried from one case to
// the next.
class UiModel : public EngineTest {
 public:
  void SetUp() override {
    Recorder::registerOnce();
    Recorder::events().clear();
    start();
    canvas = engine->createObject("Canvas");
    canvas->addComponent<Canvas>();
    target = engine->createObject("Target")->addComponent<Recorder>();
    target->label = "T";
    // Cleared a second time so that anything recorded while the target was set up does not count
    // in a test.
    Recorder::events().clear();
  }
  GameObject* element(const std::string& name, GameObject* parent, Vec3 pos, Vec3 size) {
    GameObject* g = engine->createObject(name);
    g->transform().setParent(&parent->transform(), false);
    auto* r = g->addComponent<RectLayout>();
    r->position = pos;
    r->size = size;
    return g;
  }
  Button* button(const std::string& name, Vec3 pos, const std::string& op, Value arg = {}) {
    GameObject* g = element(name, canvas, pos, {200, 80, 0});
    g->addComponent<Image>();
    auto* b = g->addComponent<Button>();
    // The final false makes the handler receive the fixed `arg`; with true it receives the
    // widget's new value, as the slider test shows.
    b->onClick.push_back({Ref<Component>(target), op, arg, false});
    return b;
  }
  GameObject* canvas = nullptr;
  // Set only by the hit-test table, whose cases reach it and `centre` through the fixture; null in
  // the other tests.
  GameObject* top = nullptr;
  Recorder* target = nullptr;
  Vec2 centre{0, 0};
};

TEST_F(UiModel, LayoutScalesTheReferenceRectToTheScreen) {
  GameObject* g = element("Corner", canvas, {0, 0, 0}, {100, 50, 0});
  auto* r = g->getComponent<RectLayout>();
  // The element's top right corner now sits on the canvas's: 1280 - 100 = 1180 and 720 - 50 = 670.
  // At twice the screen the width is 200, so x becomes 2560 - 200 = 2360.
  r->anchorMin = r->anchorMax = r->pivot = Vec3(1, 1, 0);  // top right
  ScreenRect at720 = UI::rectOf(*g);
  EXPECT_FLOAT_EQ(at720.x, 1180);
  EXPECT_FLOAT_EQ(at720.y, 670);
  engine->setScreenSize(2560, 1440);
  ScreenRect at1440 = UI::rectOf(*g);
  EXPECT_FLOAT_EQ(at1440.w, 200) << "twice the screen, twice the size";
  EXPECT_FLOAT_EQ(at1440.x, 2360);
  // anchorMax is still (1, 1), so the anchors now span the whole canvas, and with a zero size the
  // width comes from them alone.
  r->anchorMin = Vec3(0, 0, 0);
  r->size = Vec3(0, 0, 0);
  ScreenRect stretched = UI::rectOf(*g);
  EXPECT_FLOAT_EQ(stretched.w, 2560) << "anchors spread over the parent stretch the element";
}

TEST_F(UiModel, ClickingRunsEveryBindingWithItsArgument) {
  Button* b = button("B", {0, 0, 0}, "Ping");
  b->onClick.push_back({Ref<Component>(target), "Ping", Value::number(2), false});
  EXPECT_TRUE(UI::click(*b));
  EXPECT_EQ(Recorder::events(), (std::vector<std::string>{"T:Ping", "T:Ping 2"}));
  // Both bindings run again, which takes the count from 2 to 4.
  EXPECT_TRUE(UI::pointerClick(UI::rectOf(b->gameObject()).center()));
  EXPECT_EQ(Recorder::events().size(), 4u) << "a pointer click goes through the same path";
}

// One way to make a button unclickable: `apply` does it to a fresh button, and `reason` is text
// that whyNotClickable() must then contain.
struct Blocker {
  const char* what;
  std::function<void(UiModel&, Button&)> apply;
  const char* reason;
};

TEST_F(UiModel, AButtonThatAPlayerCannotClickIsNotClickedAndSaysWhy) {
  const Blocker cases[] = {
      {"hidden", [](UiModel&, Button& b) { b.gameObject().setActive(false); }, "hidden"},
      {"not interactable", [](UiModel&, Button& b) { b.interactable = false; }, "not interactable"},
      {"canvas disabled", [](UiModel& t, Button&) { t.canvas->getComponent<Canvas>()->setEnabled(false); }, "canvas is disabled"},
      {"loading overlay on top",
       [](UiModel& t, Button&) {
         // Added after the button on the same canvas, so it is drawn above it; the
         // corner-to-corner anchors make it cover the button's centre, and its Image takes the
         // click.
         GameObject* overlay = t.element("Overlay", t.canvas, {0, 0, 0}, {0, 0, 0});
         auto* r = overlay->getComponent<RectLayout>();
         r->anchorMin = Vec3(0, 0, 0);
         r->anchorMax = Vec3(1, 1, 0);
         overlay->addComponent<Image>();
       },
       "covered at its centre by 'Canvas/Overlay'"},
  };
  for (const Blocker& c : cases) {
    // TearDown comes first because the test framework has already run SetUp once; the last SetUp
    // of the loop is matched by the framework's own TearDown.
    TearDown();  // a fresh run for each case
    SetUp();
    Button* b = button("B", {0, 0, 0}, "Ping");
    // Checked before the change, so that a refusal afterwards is known to come from this case and
    // not from the setup.
    EXPECT_EQ(UI::whyNotClickable(*b), "") << c.what;
    c.apply(*this, *b);
    EXPECT_NE(UI::whyNotClickable(*b).find(c.reason), std::string::npos) << c.what << ": " << UI::whyNotClickable(*b);
    EXPECT_FALSE(UI::click(*b)) << c.what;
    EXPECT_TRUE(Recorder::events().empty()) << c.what;
  }
}

TEST_F(UiModel, AnOverlayThatTakesNoClicksLetsClicksThrough) {
  Button* b = button("B", {0, 0, 0}, "Ping");
  GameObject* label = element("Caption", canvas, {0, 0, 0}, {400, 200, 0});
  label->addComponent<Label>()->text = "hello";
  EXPECT_EQ(UI::whyNotClickable(*b), "") << "labels take no clicks by default";
  auto* img = label->addComponent<Image>();
  // The 400 by 200 caption covers the 200 by 80 button, and an Image left at its defaults would
  // block it as the loading overlay does.
  img->raycastTarget = false;
  EXPECT_EQ(UI::whyNotClickable(*b), "");
}

TEST_F(UiModel, ANestedCanvasDrawnAboveDoesNotLiftItsParentsLaterElements) {
  // Canvas (order 0) holds a nested canvas (order 5) and, after it, a full-screen panel; the
  // nested canvas's button is drawn above the panel and so takes the click.
  GameObject* nested = element("Nested", canvas, {0, 0, 0}, {0, 0, 0});
  nested->addComponent<Canvas>()->sortOrder = 5;
  GameObject* g = element("B", nested, {0, 0, 0}, {200, 80, 0});
  g->addComponent<Image>();
  auto* b = g->addComponent<Button>();
  b->onClick.push_back({Ref<Component>(target), "Ping", {}, false});
  GameObject* panel = element("Panel", canvas, {0, 0, 0}, {0, 0, 0});
  auto* r = panel->getComponent<RectLayout>();
  r->anchorMin = Vec3(0, 0, 0);
  r->anchorMax = Vec3(1, 1, 0);
  panel->addComponent<Image>();
  EXPECT_EQ(UI::whyNotClickable(*b), "");
  // The point is near the screen's corner, outside the button but inside the stretched panel.
  EXPECT_EQ(UI::hitTest({10, 10}), panel) << "the panel is hit where the button is not";
}

// The draw order, which hit tests walk, is kept from one frame to the next: a change made after
// it was built must show in the very next hit test. Two buttons share a place, "Low" on the
// canvas and "High" on a canvas sorted above it; each case changes something and names the
// element that must take a click there now.
TEST_F(UiModel, HitTestsFollowEveryChangeMadeAfterTheFirstFrame) {
  struct Case {
    const char* what;
    std::function<void(UiModel&, Button& low, Button& high)> change;
    const char* hit;  ///< path of the element hit at the shared centre; "" for none
  };
  // Adds an image that covers all of `parent`, by a zero size with anchors from corner to corner.
  auto full = [](UiModel& t, GameObject* parent, const std::string& name) {
    GameObject* g = t.element(name, parent, {0, 0, 0}, {0, 0, 0});
    auto* r = g->getComponent<RectLayout>();
    r->anchorMin = Vec3(0, 0, 0);
    r->anchorMax = Vec3(1, 1, 0);
    return g->addComponent<Image>();
  };
  // Both parts have to go, because either can take a hit alone: "Overlay" has only an Image and
  // "New" only a Button.
  auto off = [](Button& b) {
    b.setEnabled(false);
    b.getComponent<Image>()->setEnabled(false);
  };
  const Case cases[] = {
      {"nothing changed", [](UiModel&, Button&, Button&) {}, "Top/High"},
      {"a button added above", [](UiModel& t, Button&, Button&) {
         // Smaller than "High", but over the same centre and added later on the same canvas, so it
         // is on top there.
         t.element("New", t.top, {0, 0, 0}, {50, 50, 0})->addComponent<Button>();
       }, "Top/New"},
      {"the top button moved away", [](UiModel&, Button&, Button& high) {
         // "High" is 80 tall, so a shift of 250 takes it clear of the shared centre.
         high.getComponent<RectLayout>()->position = Vec3(0, 250, 0);
       }, "Canvas/Low"},
      {"the top button's parts disabled", [&](UiModel&, Button&, Button& high) { off(high); }, "Canvas/Low"},
      {"the top button switched off", [](UiModel&, Button&, Button& high) { high.gameObject().setActive(false); },
       "Canvas/Low"},
      {"the top canvas disabled", [](UiModel& t, Button&, Button&) {
         t.top->getComponent<Canvas>()->setEnabled(false);
       }, "Canvas/Low"},
      {"the canvases re-ordered", [](UiModel& t, Button&, Button&) { t.canvas->getComponent<Canvas>()->sortOrder = 2; },
       "Canvas/Low"},
      {"the low button moved under the top canvas", [](UiModel& t, Button& low, Button&) {
         // "Low" joins the top canvas after "High" and so is drawn over it; its path follows its
         // new parent.
         low.transform().setParent(&t.top->transform(), false);
       }, "Top/Low"},
      {"the top button destroyed", [](UiModel& t, Button&, Button& high) {
         t.engine->destroy(&high.gameObject());
         // The hit test is made after a frame has run, so this case covers the state once the
         // destruction has been carried through.
         t.engine->frame();
       }, "Canvas/Low"},
      {"an overlay added, then no longer a raycast target", [&](UiModel& t, Button&, Button&) {
         Image* overlay = full(t, t.top, "Overlay");
         // This hit test puts the overlay into the kept order first, so that the flag change after
         // it is what the next one must notice.
         EXPECT_EQ(UI::hitTest(t.centre)->path(), "Top/Overlay");
         overlay->raycastTarget = false;
       }, "Top/High"},
      {"both disabled", [&](UiModel&, Button& low, Button& high) { off(low), off(high); }, ""},
  };
  for (const Case& c : cases) {
    TearDown();  // a fresh run for each case
    SetUp();
    top = engine->createObject("Top");
    top->addComponent<Canvas>()->sortOrder = 1;
    Button* low = button("Low", {0, 0, 0}, "Ping");
    GameObject* g = element("High", top, {0, 0, 0}, {200, 80, 0});
    g->addComponent<Image>();
    Button* high = g->addComponent<Button>();
    // "Low" and "High" have the same place and size on their canvases, so this one point lies in
    // the middle of both.
    centre = UI::rectOf(low->gameObject()).center();
    engine->frame();
    // Forces the draw order to exist before the change; without it the next hit test could build a
    // new one and a stale order would go unseen.
    ASSERT_EQ(UI::hitTest(centre), g) << c.what << ": the list is built";
    c.change(*this, *low, *high);
    GameObject* hit = UI::hitTest(centre);
    EXPECT_EQ(hit ? hit->path() : "", c.hit) << c.what;
  }
}

TEST_F(UiModel, CodeSetsWidgetsWithoutHandlersAndOnlyAPlayerActionRunsThem) {
  GameObject* g = element("Volume", canvas, {0, 0, 0}, {300, 40, 0});
  auto* s = g->addComponent<Slider>();
  s->onValueChanged.push_back({Ref<Component>(target), "Ping", {}, true});
  // Set from code, so the binding above must stay silent, as must the toggle's below.
  s->setValue(0.7f);
  auto* t = g->addComponent<Toggle>();
  t->onValueChanged.push_back({Ref<Component>(target), "Ping", {}, false});
  t->setIsOn(true);
  EXPECT_TRUE(Recorder::events().empty());
  UI::slide(*s, 0.25f);
  EXPECT_EQ(Recorder::events().back(), "T:Ping 0.25") << "a dynamic binding gets the new value";
  // The toggle is already on from setIsOn(true), so even a player action changes nothing here.
  UI::setToggle(*t, true);
  EXPECT_EQ(Recorder::events().size(), 1u) << "no change, no handler";
  UI::setToggle(*t, false);
  EXPECT_EQ(Recorder::events().size(), 2u);
  s->setValue(5);
  EXPECT_FLOAT_EQ(s->value(), 1) << "clamped to its range";
}

TEST_F(UiModel, ImageFillIsClampedWhenWritten) {
  auto* img = engine->createObject("Gauge")->addComponent<Image>();
  // NAN has its own row because it compares false with both bounds, so a clamp made of plain
  // comparisons can let it through; it must read as 0.
  const std::pair<float, float> cases[] = {{0.5f, 0.5f}, {-1, 0}, {2, 1}, {NAN, 0}};
  for (auto [in, out] : cases) {
    img->setFill(in);
    EXPECT_FLOAT_EQ(img->fill(), out) << in;
  }
  const FieldInfo* f = img->type().field("fill");
  ASSERT_TRUE(f);
  // An empty error text means the write was accepted: 3 is clamped to 1, not rejected.
  EXPECT_TRUE(f->set(img, Value::number(3)).empty());
  EXPECT_FLOAT_EQ(img->fill(), 1) << "through reflection too";
}

}  // namespace
}  // namespace mp::test
