// The window's frame cap, on a made-up clock.
#include "app/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace mp {
namespace {

struct PaceCase {
  const char* what;
  int fps;
  std::vector<double> frameEnds;  ///< clock readings just after each frame is shown
  std::vector<double> waits;      ///< the waits the cap asks for after each
};

class Pacing : public ::testing::TestWithParam<PaceCase> {};

TEST_P(Pacing, FramesKeepToTheBeatAndALateFrameStartsTheNextAtOnce) {
  const PaceCase& c = GetParam();
  FramePacer pacer(c.fps);
  ASSERT_EQ(c.frameEnds.size(), c.waits.size());
  for (size_t i = 0; i < c.frameEnds.size(); ++i)
    EXPECT_NEAR(pacer.waitAfterFrame(c.frameEnds[i]), c.waits[i], 1e-9) << c.what << ", frame " << i;
}

// At 10 frames a second the beat is 0.1 s; frames are taken to start when the wait ends.
INSTANTIATE_TEST_SUITE_P(
    FrameCap, Pacing,
    ::testing::Values(
        PaceCase{"quick frames wait out the rest of each beat", 10, {5.02, 5.15, 5.23}, {0.1, 0.07, 0.09}},
        PaceCase{"a late frame goes at once, then the beat counts from it", 10, {5.0, 5.35, 5.36, 5.47},
                 {0.1, 0.0, 0.09, 0.08}},
        PaceCase{"no cap never waits", 0, {1.0, 1.0, 1.5}, {0, 0, 0}},
        PaceCase{"a clock read backwards waits no longer than one beat", 10, {5.0, 4.0, 4.1}, {0.1, 0.1, 0.1}}));

}  // namespace
}  // namespace mp
