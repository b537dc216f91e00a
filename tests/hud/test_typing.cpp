// The typewriter: what the label shows at each step, the hold and the hiding, pauses, typing out,
// overlapping runs, and prefixes that never split a character.
#include "hud/hud_fixture.h"
#include "hud/typing.h"
#include "platform/ui.h"

#include <string>
#include <vector>

namespace mp::test {
namespace {

class TypingTest : public HudFixture {
 protected:
  void SetUp() override {
    HudFixture::SetUp();
    panel = object("Panel");
    GameObject* text = object("Text", {0, 0, 0}, 0, &panel->transform());
    label = text->addComponent<Label>();
    label->setText("before");
    typing = text->addComponent<Typing>();
    engine->frame();
  }
  GameObject* panel = nullptr;
  Label* label = nullptr;
  Typing* typing = nullptr;
};

TEST_F(TypingTest, HelloWorldTypesInTwelveStepsAfterItsDelayAndHidesFourSecondsLater) {
  std::vector<std::string> steps;
  double t0 = engine->time();
  typing->Typer("Hello World", 1);
  double firstStep = -1, lastStep = -1;
  std::string last = label->text;
  while (panel->activeSelf() && engine->time() < t0 + 10) {
    engine->frame();
    if (engine->time() < t0 + 1 - 1e-9) {
      EXPECT_EQ(label->text, "before") << "unchanged during the start delay";
    }
    if (label->text != last && panel->activeSelf()) {
      if (steps.empty()) firstStep = engine->time();
      steps.push_back(label->text);
      lastStep = engine->time();
    }
    last = label->text;
  }
  // One step per frame: the 0.01 s wait is shorter than a frame.
  std::vector<std::string> want;
  for (size_t n = 0; n <= 11; ++n) want.push_back(std::string("Hello World").substr(0, n));
  EXPECT_EQ(steps, want);
  EXPECT_GE(firstStep - t0, 1 - 1e-9);
  EXPECT_LT(firstStep - t0, 1 + 2.0 / 60);
  EXPECT_FALSE(panel->activeSelf()) << "the panel is hidden";
  EXPECT_EQ(label->text, "");
  // The hold starts after the last step's own wait, so the panel goes a little over 4 s after it.
  EXPECT_GE(engine->time() - lastStep, 4);
  EXPECT_LT(engine->time() - lastStep, 4 + 3.0 / 60);
  EXPECT_EQ(engine->routineCount(), 0u);
}

TEST_F(TypingTest, AnEmptyMessageShowsOneEmptyStepThenHoldsAndHides) {
  typing->Typer("", 0.5);
  frames(29);
  EXPECT_EQ(label->text, "before");
  frames(2);
  EXPECT_EQ(label->text, "") << "the single step";
  EXPECT_TRUE(panel->activeSelf());
  frames(60 * 4 - 5);
  EXPECT_TRUE(panel->activeSelf()) << "still holding";
  frames(10);
  EXPECT_FALSE(panel->activeSelf());
}

TEST_F(TypingTest, APauseFreezesTheTypingAndTheHoldCountsGameTime) {
  typing->Typer("abcdef", 0);
  frames(3);
  std::string frozen = label->text;
  ASSERT_FALSE(frozen.empty());
  ASSERT_NE(frozen, "abcdef");
  Time::setTimeScale(0);
  frames(600);
  EXPECT_EQ(label->text, frozen);
  Time::setTimeScale(1);
  frames(10);
  EXPECT_EQ(label->text, "abcdef");
  Time::setTimeScale(0);
  frames(60 * 10);
  EXPECT_TRUE(panel->activeSelf()) << "the hold stands still while paused";
  Time::setTimeScale(1);
  frames(60 * 4 + 5);
  EXPECT_FALSE(panel->activeSelf());
}

TEST_F(TypingTest, TypeOffShowsTheWholeMessageThenOneFewerDownToEmptyAndHidesNothing) {
  typing->message = "abc";
  typing->typingDelay = 0.1f;
  typing->startRoutine("TypeOff");
  std::vector<std::string> seen{label->text};
  for (int i = 0; i < 40; ++i) {
    engine->frame();
    if (label->text != seen.back()) seen.push_back(label->text);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"abc", "ab", "a", ""})) << "the first step runs at once";
  EXPECT_EQ(engine->routineCount(), 0u);
  EXPECT_TRUE(panel->activeSelf());
}

TEST_F(TypingTest, ASecondTyperWhileOneRunsStartsAnIndependentRunAndTheFirstHoldHidesThePanel) {
  typing->Typer("first message", 0);
  frames(5);
  typing->Typer("xy", 0);
  EXPECT_EQ(engine->routineCount(), 2u) << "two TypeIn runs";
  frames(1);
  // Both runs now type the new message; the older one is further along it.
  EXPECT_EQ(typing->message, "xy");
  frames(20);
  EXPECT_EQ(label->text, "xy");
  frames(60 * 4 + 5);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(engine->routineCount(), 0u) << "hiding the panel ends every run";
}

TEST_F(TypingTest, WithoutALabelNothingHappens) {
  GameObject* bare = object("Bare", {0, 0, 0}, 0, &panel->transform());
  auto* t = bare->addComponent<Typing>();
  t->Typer("text", 0);
  frames(60 * 6);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(label->text, "before");
}

TEST(TypingPrefix, PrefixesCountUtf16UnitsAndEndOnWholeCharacters) {
  struct Case {
    std::string text;
    size_t units;
    std::string want;
  } cases[] = {
      {"Hello", 0, ""},
      {"Hello", 3, "Hel"},
      {"Hello", 99, "Hello"},
      {"h\xC3\xA9llo", 2, "h\xC3\xA9"},                      // é: two bytes, one unit
      {"\xE2\x82\xAC" "5", 1, "\xE2\x82\xAC"},               // €: three bytes, one unit
      {"a\xF0\x9F\x9A\x9C" "b", 2, "a"},                     // a tractor beyond the basic plane: two units,
      {"a\xF0\x9F\x9A\x9C" "b", 3, "a\xF0\x9F\x9A\x9C"},     // never half of it
      {"a\xF0\x9F\x9A\x9C" "b", 4, "a\xF0\x9F\x9A\x9C" "b"},
      {"a\xC3" "b", 2, "a\xC3"},                             // a malformed byte is one character
      {"\xE2\x82", 1, "\xE2"},                               // a cut-off sequence too
  };
  for (const Case& c : cases) EXPECT_EQ(Typing::prefix(c.text, c.units), c.want) << c.text << " / " << c.units;
  EXPECT_EQ(Typing::length("Hello World"), 11u);
  EXPECT_EQ(Typing::length("h\xC3\xA9"), 2u);
  EXPECT_EQ(Typing::length("a\xF0\x9F\x9A\x9C"), 3u);
}

TEST_F(TypingTest, AMessageWithACharacterBeyondTheBasicPlaneNeverShowsHalfOfIt) {
  const std::string msg = "o\xF0\x9F\x9A\x9Ck";
  typing->Typer(msg, 0);
  std::vector<std::string> seen{label->text};
  for (int i = 0; i < 10; ++i) {
    engine->frame();
    if (label->text != seen.back()) seen.push_back(label->text);
  }
  // Four units, five steps: the step that would end inside the tractor shows the same as the one before.
  EXPECT_EQ(seen, (std::vector<std::string>{"before", "", "o", "o\xF0\x9F\x9A\x9C", msg}));
}

}  // namespace
}  // namespace mp::test
