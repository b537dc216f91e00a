// The UI model: layout, hit-testing, the click path and the rule that code never runs handlers.
#include "common/quiet_engine.h"
#include "common/recorder.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

namespace mp::test {
namespace {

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
    b->onClick.push_back({Ref<Component>(target), op, arg, false});
    return b;
  }
  GameObject* canvas = nullptr;
  Recorder* target = nullptr;
};

TEST_F(UiModel, LayoutScalesTheReferenceRectToTheScreen) {
  GameObject* g = element("Corner", canvas, {0, 0, 0}, {100, 50, 0});
  auto* r = g->getComponent<RectLayout>();
  r->anchorMin = r->anchorMax = r->pivot = Vec3(1, 1, 0);  // top right
  ScreenRect at720 = UI::rectOf(*g);
  EXPECT_FLOAT_EQ(at720.x, 1180);
  EXPECT_FLOAT_EQ(at720.y, 670);
  engine->setScreenSize(2560, 1440);
  ScreenRect at1440 = UI::rectOf(*g);
  EXPECT_FLOAT_EQ(at1440.w, 200) << "twice the screen, twice the size";
  EXPECT_FLOAT_EQ(at1440.x, 2360);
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
  EXPECT_TRUE(UI::pointerClick(UI::rectOf(b->gameObject()).center()));
  EXPECT_EQ(Recorder::events().size(), 4u) << "a pointer click goes through the same path";
}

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
         GameObject* overlay = t.element("Overlay", t.canvas, {0, 0, 0}, {0, 0, 0});
         auto* r = overlay->getComponent<RectLayout>();
         r->anchorMin = Vec3(0, 0, 0);
         r->anchorMax = Vec3(1, 1, 0);
         overlay->addComponent<Image>();
       },
       "covered at its centre by 'Canvas/Overlay'"},
  };
  for (const Blocker& c : cases) {
    TearDown();  // a fresh run for each case
    SetUp();
    Button* b = button("B", {0, 0, 0}, "Ping");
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
  EXPECT_EQ(UI::hitTest({10, 10}), panel) << "the panel is hit where the button is not";
}

TEST_F(UiModel, CodeSetsWidgetsWithoutHandlersAndOnlyAPlayerActionRunsThem) {
  GameObject* g = element("Volume", canvas, {0, 0, 0}, {300, 40, 0});
  auto* s = g->addComponent<Slider>();
  s->onValueChanged.push_back({Ref<Component>(target), "Ping", {}, true});
  s->setValue(0.7f);
  auto* t = g->addComponent<Toggle>();
  t->onValueChanged.push_back({Ref<Component>(target), "Ping", {}, false});
  t->setIsOn(true);
  EXPECT_TRUE(Recorder::events().empty());
  UI::slide(*s, 0.25f);
  EXPECT_EQ(Recorder::events().back(), "T:Ping 0.25") << "a dynamic binding gets the new value";
  UI::setToggle(*t, true);
  EXPECT_EQ(Recorder::events().size(), 1u) << "no change, no handler";
  UI::setToggle(*t, false);
  EXPECT_EQ(Recorder::events().size(), 2u);
  s->setValue(5);
  EXPECT_FLOAT_EQ(s->value(), 1) << "clamped to its range";
}

TEST_F(UiModel, ImageFillIsClampedWhenWritten) {
  auto* img = engine->createObject("Gauge")->addComponent<Image>();
  const std::pair<float, float> cases[] = {{0.5f, 0.5f}, {-1, 0}, {2, 1}, {NAN, 0}};
  for (auto [in, out] : cases) {
    img->setFill(in);
    EXPECT_FLOAT_EQ(img->fill(), out) << in;
  }
  const FieldInfo* f = img->type().field("fill");
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->set(img, Value::number(3)).empty());
  EXPECT_FLOAT_EQ(img->fill(), 1) << "through reflection too";
}

}  // namespace
}  // namespace mp::test
