// The small scene pieces: a colour picked at random once into one material slot, and the colour
// picker in the screen's corner, sampled through the picture's wrap mode while held.
#include "common/pointer.h"
#include "hud/color_picker.h"
#include "hud/hud_fixture.h"
#include "hud/random_color.h"
#include "hud/scene_extras.h"
#include "platform/camera.h"
#include "platform/content.h"
#include "platform/gui.h"
#include "platform/input.h"
#include "platform/random.h"

namespace mp::test {
namespace {

class Extras : public HudFixture {
 protected:
  // Pointer state lives in the static Input and outlasts an engine, so it is reset on both sides
  // of each test; a press left held would otherwise reach the next test's picker.
  void SetUp() override {
    HudFixture::SetUp();
    Input::reset();
  }
  void TearDown() override {
    Input::reset();
    HudFixture::TearDown();
  }
  // A failed load is reported with its reason but does not end the test, and the caller then gets
  // null.
  Texture* texture(const char* name) {
    std::string err;
    Texture* t = engine->content().texture(name, err);
    EXPECT_TRUE(t) << err;
    return t;
  }
  // Slot 0 starts at the default colour and the others at grey, so a colour written into the wrong
  // slot shows up. The slot is not checked here, which lets tests pass one outside the list.
  GameObject* painted(const char* name, std::vector<Color> colors, int slot, int slotCount = 3) {
    GameObject* o = object(name);
    auto* r = o->addComponent<Renderer>();
    r->materials.resize(static_cast<size_t>(slotCount), Color{0.5f, 0.5f, 0.5f, 1});
    r->materials[0] = Color{};
    auto* rc = o->addComponent<RandomColor>();
    rc->Colors = std::move(colors);
    rc->MatIndex = slot;
    return o;
  }
  ColorPicker* picker(const char* tex, bool show = true) {
    GameObject* o = object("Picker");
    o->setActive(false);  // the picture is set before the picker wakes, as content does
    auto* p = o->addComponent<ColorPicker>();
    p->colorPicker = tex ? texture(tex) : nullptr;
    p->showPicker = show;
    o->setActive(true);
    return p;
  }
  // Reads a field by its registered name. The name must exist, since the look-up's result is used
  // unchecked.
  static int32_t intField(const Component& c, const char* name) {
    return static_cast<int32_t>(c.type().field(name)->get(&c).asInt());
  }
};

// kPink is half transparent, so a sample that lost its alpha would not match. kGrey equals the
// filler that painted() puts in the slots after the first.
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kYellow{1, 1, 0, 1}, kCyan{0, 1, 1, 1},
    kPink{1, 0, 1, 0.5f}, kGrey{0.5f, 0.5f, 0.5f, 1};

// Each pick seeds the generator, reloads the scene and builds the same two objects in the same
// order, so both runs draw the same sequence. Five more frames then show that the colour is not
// drawn again.
TEST_F(Extras, RandomColourIsSeededPickedOnceAndOnlyInItsOwnSlot) {
  const std::vector<Color> palette{kRed, kGreen, kBlue, kYellow, kCyan};
  auto pick = [&](uint64_t seed) {
    Random::seed(seed);
    EXPECT_TRUE(engine->loadNow("Empty").empty());
    GameObject* a = painted("A", palette, 1);
    GameObject* b = painted("B", palette, 1);
    frames(1);
    Color first = a->getComponent<Renderer>()->materials[1];
    frames(5);
    EXPECT_EQ(a->getComponent<Renderer>()->materials[1], first) << "picked once";
    EXPECT_EQ(a->getComponent<Renderer>()->color(), Color{}) << "slot 0 untouched";
    EXPECT_EQ(a->getComponent<Renderer>()->materials[2], kGrey) << "slot 2 untouched";
    return std::pair{first, b->getComponent<Renderer>()->materials[1]};
  };
  auto once = pick(7), again = pick(7);
  EXPECT_EQ(once, again) << "the same seed, the same colours";
  bool differs = false;
  // Two seeds can land on the same one of five colours, and seed 7 is in this range and repeats
  // the first result, so the loop tries up to 19 seeds and stops at the first that differs.
  for (uint64_t s = 1; s < 20 && !differs; ++s) differs = pick(s).first != once.first;
  EXPECT_TRUE(differs) << "the seed decides";
}

TEST_F(Extras, RandomColourOnACopyLeavesTheTemplateAndOtherCopiesAlone) {
  GameObject* tmpl = painted("Template", {kBlue}, 0, 1);
  tmpl->setActive(false);
  // Copies take over the disabled state, so the plain one stays uncoloured even once active. The
  // other is enabled again below, before it is activated and gets its first frame.
  tmpl->getComponent<RandomColor>()->setEnabled(false);
  GameObject* plain = Objects::instantiate(*tmpl);
  GameObject* coloured = Objects::instantiate(*tmpl);
  coloured->getComponent<RandomColor>()->setEnabled(true);
  plain->setActive(true);
  coloured->setActive(true);
  frames(1);
  EXPECT_EQ(coloured->getComponent<Renderer>()->color(), kBlue) << "a single colour always applies";
  EXPECT_EQ(plain->getComponent<Renderer>()->color(), Color{});
  EXPECT_EQ(tmpl->getComponent<Renderer>()->color(), Color{});
}

// Slots 3 and -1 lie just outside the valid 0 to 2. The sprite has a valid slot and a colour, so
// only its shape can be what holds the change back.
TEST_F(Extras, RandomColourWithoutItsSlotListOrRendererDoesNothing) {
  GameObject* noSlot = painted("NoSlot", {kRed}, 3);
  GameObject* negative = painted("Negative", {kRed}, -1);
  GameObject* empty = painted("Empty", {}, 0);
  GameObject* sprite = painted("Sprite", {kRed}, 0);
  sprite->getComponent<Renderer>()->shape = Renderer::Shape::Sprite;
  GameObject* bare = object("Bare");
  // Without a renderer there is no colour to compare; this object only has to get through the
  // frames.
  bare->addComponent<RandomColor>()->Colors = {kRed};
  frames(2);
  for (GameObject* o : {noSlot, negative, empty, sprite}) {
    SCOPED_TRACE(o->name());
    auto* r = o->getComponent<Renderer>();
    EXPECT_EQ(r->materials, (std::vector<Color>{Color{}, kGrey, kGrey}));
  }
}

// The corner position is the screen size minus the picture size: 1280 - 3 = 1277 and 720 - 2 =
// 718, with top counted downwards. After the resize it is 800 - 3 = 797 and 600 - 2 = 598, so it
// is worked out anew and not just at the start.
TEST_F(Extras, PickerSitsInTheBottomRightCornerEveryPassEvenHidden) {
  ColorPicker* p = picker("stripes_repeat", false);
  // The picture's size is known before any frame has run, as picker() wakes the component on
  // return.
  EXPECT_EQ(intField(*p, "textureWidth"), 3);
  EXPECT_EQ(intField(*p, "textureHeight"), 2);
  frames(1);
  EXPECT_EQ(intField(*p, "positionLeft"), 1277);
  EXPECT_EQ(intField(*p, "positionTop"), 718);
  EXPECT_TRUE(Gui::drawList().empty()) << "hidden: nothing drawn";
  engine->setScreenSize(800, 600);
  // This point is inside the picker's new rectangle, so only its being hidden can prevent a
  // sample.
  pointer(799, 1, true);
  frames(1);
  EXPECT_EQ(intField(*p, "positionLeft"), 797);
  EXPECT_EQ(intField(*p, "positionTop"), 598);
  EXPECT_FALSE(p->clickDown) << "hidden: nothing sampled";
  EXPECT_EQ(p->setColor, (Color{0, 0, 0, 0}));
}

TEST_F(Extras, HeldPickerSamplesEveryPassThroughTheWrapMode) {
  // The picture is 3 x 2 in the corner of 1280 x 720: columns at x 1277..1279, rows at y 0..1.
  struct Case {
    const char* what;
    float x, y;
    Color repeat, clamped;
  } cases[] = {
      {"the pixel under the pointer when tiled, the bottom row when clamped", 1278.5f, 1.7f, kCyan, kGreen},
      {"left column, bottom row", 1277, 0, kRed, kRed},
      {"right column, top row", 1279.9f, 1, kPink, kBlue},
      {"the right edge: one past the last column, back inside", 1280, 1, kYellow, kBlue},
      {"the top edge of the picker", 1277, 2, kRed, kRed},
  };
  // At x 1280 the column is 1280 - 1277 = 3, one past the last. Tiling wraps it to column 0 and
  // gives yellow, while clamping holds it at column 2 and gives blue.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reloading removes the previous case's pickers, so the draw list holds exactly the two made
    // below.
    ASSERT_TRUE(engine->loadNow("Empty").empty());
    ColorPicker* rep = picker("stripes_repeat");
    ColorPicker* clamp = picker("stripes_clamp");
    pointer(c.x, c.y, true);
    frames(1);
    EXPECT_EQ(rep->setColor, c.repeat);
    EXPECT_EQ(rep->lastSetColor, c.repeat);
    EXPECT_EQ(clamp->setColor, c.clamped);
    EXPECT_TRUE(rep->clickDown);
    // Fatal on purpose: the next line indexes the list.
    ASSERT_EQ(Gui::drawList().size(), 2u);
    EXPECT_EQ(Gui::drawList()[0].rect, (GuiRect{1277, 718, 3, 2}));
  }
  // Held and moved: a new sample every pass; released: the last sample and clickDown stay.
  ColorPicker* p = picker("stripes_repeat");
  pointer(1277, 0, true);
  frames(1);
  EXPECT_EQ(p->setColor, kRed);
  pointer(1279, 0, true);
  frames(1);
  EXPECT_EQ(p->setColor, kBlue);
  pointer(1277, 0, false);
  frames(3);
  EXPECT_EQ(p->setColor, kBlue);
  EXPECT_TRUE(p->clickDown) << "never cleared";
  pointer(10, 10, true);
  frames(1);
  EXPECT_EQ(p->setColor, kBlue) << "held elsewhere samples nothing";
}

// The pointer is held where a picture would be, yet even the position stays 0, so the whole pass
// is skipped and not merely the drawing.
TEST_F(Extras, PickerWithoutAPictureDoesNothing) {
  ColorPicker* p = picker(nullptr);
  pointer(1279, 0, true);
  frames(2);
  EXPECT_EQ(intField(*p, "positionLeft"), 0);
  EXPECT_FALSE(p->clickDown);
  EXPECT_TRUE(Gui::drawList().empty());
}

TEST_F(Extras, EmptyPiecesLoadAndTheSeparatorKeepsItsTitle) {
  GameObject* o = object("Pieces");
  // Both components only need to be creatable and to live through a frame together.
  EXPECT_NE(o->addComponent<ControlsUIManager>(), nullptr);
  EXPECT_NE(o->addComponent<TestCompression>(), nullptr);
  frames(1);
  EXPECT_EQ(SeparatorAttribute().title, "");
  EXPECT_EQ(SeparatorAttribute("Wheels").title, "Wheels");
}

}  // namespace
}  // namespace mp::test
