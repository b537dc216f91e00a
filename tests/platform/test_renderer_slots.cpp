// Material slots of renderers: slot 0 is the drawn colour, and every copy of a template holds its
// own list.
#include "common/quiet_engine.h"
#include "platform/camera.h"
#include "platform/engine.h"

#include <gtest/gtest.h>

namespace mp::test {
namespace {

// Loads a template whose renderer has three colour slots, copies it twice and writes to one copy,
// then checks that the other copy and the template keep their lists. The same colour is then
// carried from one copy to the other through the reflected field, and a renderer with no slots at
// all closes the test.
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kGold{1, 0.8f, 0, 1};

TEST(RendererSlots, ATemplateCopyOwnsItsSlotsAndColorIsSlotZero) {
  QuietLog quiet;
  EngineSettings s;
  s.contentDir = MP_TEST_DIR "/fixtures/core";
  Engine engine(s, nullptr);
  GameObject* painted = engine.loadTemplate("Painted");
  ASSERT_TRUE(painted);
  Renderer* original = painted->getComponent<Renderer>();
  ASSERT_EQ(original->materials, (std::vector<Color>{kRed, kGreen, kBlue})) << "content's color sets slot 0";
  EXPECT_EQ(original->color(), kRed);

  Renderer* a = engine.instantiate(*painted)->getComponent<Renderer>();
  Renderer* b = engine.instantiate(*painted)->getComponent<Renderer>();
  EXPECT_TRUE(a->setMaterialColor(1, kGold));
  a->setColor(kBlue);
  EXPECT_EQ(a->materials, (std::vector<Color>{kBlue, kGold, kBlue}));
  EXPECT_EQ(b->materials, (std::vector<Color>{kRed, kGreen, kBlue})) << "another copy of the same template";
  EXPECT_EQ(original->materials, (std::vector<Color>{kRed, kGreen, kBlue})) << "the template itself";

  // Slots run from 0 to 2, so 3 is the first index past the end; the refused write must not grow
  // the list.
  EXPECT_FALSE(a->setMaterialColor(3, kGold)) << "no such slot";
  EXPECT_EQ(a->materials.size(), 3u);

  // Through reflection, as content and scenarios reach it.
  const FieldInfo* color = b->type().field("color");
  ASSERT_TRUE(color);
  // set() returns an error text, so an empty string means success. Only slot 0 of b turns from red
  // to blue.
  EXPECT_EQ(color->set(b, color->get(a)), "");
  EXPECT_EQ(b->materials, (std::vector<Color>{kBlue, kGreen, kBlue}));

  Renderer* bare = engine.createObject("Bare")->addComponent<Renderer>();
  bare->materials.clear();
  EXPECT_EQ(bare->color(), Color{}) << "no slot reads white";
  // With no slot to overwrite, setting the colour has to create slot 0.
  bare->setColor(kGreen);
  EXPECT_EQ(bare->materials, (std::vector<Color>{kGreen}));
}

}  // namespace
}  // namespace mp::test
