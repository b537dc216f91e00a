// Pressing buttons as a player would, by what they are bound to: what a press finds is what the
// world holds now, also when buttons or their targets came or went since the last press.
#include "app/button_press.h"
#include "common/quiet_engine.h"
#include "common/recorder.h"
#include "platform/ui.h"

#include <gtest/gtest.h>

namespace mp::test {
namespace {

class Presses : public EngineTest {
 public:
  void SetUp() override {
    Recorder::registerOnce();
    start();
    canvas = engine->createObject("Canvas");
    canvas->addComponent<Canvas>();
  }
  Recorder* target(const std::string& label) {
    auto* r = engine->createObject(label)->addComponent<Recorder>();
    r->label = label;
    return r;
  }
  /// A button side by side with the others, bound to `op` of `to`.
  Button* button(const std::string& name, Recorder* to, const std::string& op, Value arg = {}) {
    GameObject* g = engine->createObject(name);
    g->transform().setParent(&canvas->transform(), false);
    auto* r = g->addComponent<RectLayout>();
    r->position = {-400.0f + 210.0f * static_cast<float>(made++), 0, 0};
    r->size = {200, 80, 0};
    g->addComponent<Image>();
    auto* b = g->addComponent<Button>();
    b->onClick.push_back({Ref<Component>(to), op, arg, false});
    return b;
  }
  GameObject* canvas = nullptr;
  int made = 0;
};

TEST_F(Presses, APressSeesTheButtonsAndTargetsThereAreNow) {
  Recorder* a = target("A");
  Value one = Value::number(1), two = Value::number(2);
  button("One", a, "Ping", one);
  Button* second = button("Two", a, "Ping", two);
  Recorder::events().clear();
  EXPECT_TRUE(ButtonPress::press("Recorder.Ping", &two));
  EXPECT_TRUE(ButtonPress::press("Ping", &one));
  EXPECT_EQ(Recorder::events(), (std::vector<std::string>{"A:Ping 2", "A:Ping 1"}));

  // Hidden since the last press: found, and not clickable, with the reason.
  second->gameObject().setActive(false);
  std::string why;
  EXPECT_EQ(ButtonPress::find("Ping", &two, &why), nullptr);
  EXPECT_NE(why.find("Two"), std::string::npos) << why;
  second->gameObject().setActive(true);

  // The target gone: no button is bound to it any more.
  engine->destroy(a);
  engine->frame();
  EXPECT_FALSE(ButtonPress::exists("Ping", &two));
  EXPECT_FALSE(ButtonPress::press("Ping", &two));

  // A button made after the last press is pressed.
  Recorder* b = target("B");
  button("Three", b, "Ping", two);
  Recorder::events().clear();
  EXPECT_TRUE(ButtonPress::press("Ping", &two));
  EXPECT_EQ(Recorder::events(), (std::vector<std::string>{"B:Ping 2"}));
}

}  // namespace
}  // namespace mp::test
