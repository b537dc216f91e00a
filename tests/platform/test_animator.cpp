// Animation state machines: parameters, playing states, and transitions from content.
#include "common/quiet_engine.h"
#include "platform/animator.h"

#include <gtest/gtest.h>

namespace mp::test {
namespace {

class AnimatorTest : public EngineTest {
 protected:
  void SetUp() override {
    anim = start().createObject("Horse")->addComponent<Animator>();
    // As content would set it: states, parameters and transitions (fields are set before wake there).
    const TypeInfo& t = anim->type();
    ASSERT_TRUE(t.field("states")->set(anim, Value::list({Value::text("Idle"), Value::text("Walk"), Value::text("dead")})).empty());
    anim->parameters = {{"Speed", AnimParamType::Float, 0}, {"Grounded", AnimParamType::Bool, 1}};
    anim->transitions = {{"Idle", "Walk", "Speed", ">", 0.1f}, {"Walk", "Idle", "Speed", "<=", 0.1f}};
    anim->awake();
  }
  Animator* anim = nullptr;
};

TEST_F(AnimatorTest, ParametersKeepTheirTypeAndReadByName) {
  EXPECT_EQ(anim->state(), "Idle") << "the first state";
  anim->setFloat("Speed", 0.25f);
  anim->setBool("Jump", true);
  anim->setInt("Lives", 3);
  anim->setBool("Grounded", false);
  EXPECT_FLOAT_EQ(anim->getFloat("Speed"), 0.25f);
  EXPECT_TRUE(anim->getBool("Jump"));
  EXPECT_EQ(anim->getInt("Lives"), 3);
  EXPECT_FALSE(anim->getBool("Grounded"));
  EXPECT_EQ(anim->parameter("Speed").kind(), Value::Kind::Float);
  EXPECT_EQ(anim->parameter("Jump").toString(), "True");
  EXPECT_EQ(anim->parameter("Lives").toString(), "3");
  EXPECT_TRUE(anim->parameter("Nothing").isNull());
  EXPECT_FALSE(anim->getBool("Nothing"));
  anim->setInt("Speed", 2);  // a declared float stays a float
  EXPECT_EQ(anim->parameter("Speed").kind(), Value::Kind::Float);
}

TEST_F(AnimatorTest, TransitionsFollowTheParameterAndPlayingIsImmediate) {
  struct Step {
    float speed;
    const char* state;
  };
  // The border value belongs to "<=": at 0.1 the test "> 0.1" fails and Idle stays, at 0.11 it
  // passes, and 0.05 leads back from Walk.
  const Step steps[] = {{0, "Idle"}, {0.1f, "Idle"}, {0.11f, "Walk"}, {2, "Walk"}, {0.05f, "Idle"}};
  for (const Step& s : steps) {
    anim->setFloat("Speed", s.speed);
    engine->frame();
    EXPECT_EQ(anim->state(), s.state) << "Speed " << s.speed;
  }
  anim->play("dead");
  EXPECT_EQ(anim->state(), "dead") << "at once, before any frame";
  EXPECT_EQ(anim->type().field("state")->get(anim).toString(), "dead");
  anim->play("Flying");
  EXPECT_EQ(anim->state(), "dead") << "no such state";
  // play() still works while disabled. Speed 3 would lead from Idle to Walk, so staying in Idle
  // shows that transitions are off.
  anim->setEnabled(false);
  anim->play("Idle");
  anim->setFloat("Speed", 3);
  engine->frame();
  EXPECT_EQ(anim->state(), "Idle") << "a disabled animator takes no transitions";
}

}  // namespace
}  // namespace mp::test
