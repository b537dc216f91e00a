// The immediate-mode GUI: a repeat button answers true on every pass while the pointer is held
// inside its rectangle (GUI coordinates, y down), and each frame's calls make that frame's draw list.
#include "common/pointer.h"
#include "common/quiet_engine.h"
#include "platform/gui.h"
#include "platform/input.h"
#include "platform/texture.h"

#include <gtest/gtest.h>

namespace mp::test {
namespace {

class GuiProbe : public Component {
 public:
  GuiRect rect{1180, 620, 100, 100};  // the bottom-right corner of a 1280 x 720 screen
  const Texture* texture = nullptr;
  int passes = 0, held = 0;
  void onGui() override {
    ++passes;
    if (Gui::repeatButton(rect, texture)) ++held;
  }
  static void registerOnce() {
    static bool done = false;
    if (!done) ClassBuilder<GuiProbe>("GuiProbe");
    done = true;
  }
};

class GuiTest : public EngineTest {
 protected:
  void SetUp() override {
    registerPlatformTypes();
    GuiProbe::registerOnce();
    Input::reset();
    startHud();
    ASSERT_TRUE(engine->loadNow("Empty").empty());
    probe = engine->createObject("Probe")->addComponent<GuiProbe>();
    probe->texture = &picture;
  }
  void TearDown() override {
    engine.reset();
    Input::reset();
  }
  void startHud() {
    EngineSettings s;
    s.contentDir = MP_TEST_DIR "/fixtures/hud";
    start(s);
  }
  Texture picture{"picture", 4, 4, TextureWrapMode::Clamp, {}};
  GuiProbe* probe = nullptr;
};

TEST_F(GuiTest, RepeatButtonIsTrueOnEveryPassWhileHeldInsideAndOnlyThen) {
  struct Case {
    const char* what;
    float x, y;  // screen pixels, y up
    bool down;
    bool held;
  } cases[] = {
      {"held in the middle", 1230, 50, true, true},
      {"held on the top-left corner", 1180, 100, true, true},
      {"held on the bottom-right corner", 1280, 0, true, true},
      {"held just above the rectangle", 1230, 100.5f, true, false},
      {"held just left of it", 1179.5f, 50, true, false},
      {"over it, not held", 1230, 50, false, false},
      {"held elsewhere", 10, 700, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pointer(c.x, c.y, c.down);
    int before = probe->held;
    for (int i = 0; i < 3; ++i) engine->frame();
    EXPECT_EQ(probe->held - before, c.held ? 3 : 0) << "every pass";
    ASSERT_EQ(Gui::drawList().size(), 1u);
    EXPECT_EQ(Gui::drawList()[0].held, c.held);
  }
}

TEST_F(GuiTest, TheDrawListHoldsTheLastPassOnlyAndFollowsTheScreenSize) {
  engine->frame();
  ASSERT_EQ(Gui::drawList().size(), 1u) << "one frame's calls, not every frame's";
  const Gui::Widget& w = Gui::drawList()[0];
  EXPECT_EQ(w.kind, Gui::Widget::Kind::RepeatButton);
  EXPECT_EQ(w.rect, (GuiRect{1180, 620, 100, 100}));
  EXPECT_EQ(w.texture, &picture);
  probe->setEnabled(false);
  engine->frame();
  EXPECT_TRUE(Gui::drawList().empty()) << "nothing called this frame, nothing drawn";
  probe->setEnabled(true);
  // GUI y runs down from the top of the screen, so the same screen point is another GUI point on
  // another screen height.
  probe->rect = {0, 500, 100, 100};
  pointer(50, 50, true);
  engine->frame();
  EXPECT_EQ(Gui::pointer(), Vec2(50, 670));
  EXPECT_FALSE(Gui::drawList()[0].held);
  engine->setScreenSize(800, 600);
  engine->frame();
  EXPECT_EQ(Gui::pointer(), Vec2(50, 550));
  EXPECT_TRUE(Gui::drawList()[0].held);
}

TEST_F(GuiTest, ANewRunStartsWithAnEmptyDrawList) {
  engine->frame();
  ASSERT_FALSE(Gui::drawList().empty());
  startHud();
  EXPECT_TRUE(Gui::drawList().empty());
  engine->frame();
  EXPECT_TRUE(Gui::drawList().empty());
}

}  // namespace
}  // namespace mp::test
