// The game's spatial and numeric conventions, pinned case by case: axes and handedness, Euler order,
// look and from-to rotations, interpolation, angle wrapping and the text of floats.
#include "platform/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <string>
#include <vector>

namespace mp::math {
namespace {

// Absolute slack for each component, which suits vectors of about unit size. Floats near 1 lie
// roughly 1e-7 apart, but near 100 they lie almost 1e-5 apart, so a check on large components has
// to pass its own tolerance to near().
constexpr float kTol = 1e-5f;

// Meant for failure messages. std::to_string keeps six decimals, so 1e-9 prints as 0.000000; tests
// that feed tiny, huge or signed-zero components and need to see them stream the floats instead.
std::string show(const Vec3& v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

::testing::AssertionResult near(const Vec3& got, const Vec3& want, float tol = kTol) {
  // Written as "within tolerance" rather than "beyond tolerance" so that a NaN component fails:
  // any comparison with NaN is false. An infinity fails even against the same infinity, since
  // their difference is NaN.
  if (std::abs(got.x - want.x) <= tol && std::abs(got.y - want.y) <= tol && std::abs(got.z - want.z) <= tol)
    return ::testing::AssertionSuccess();
  // Nine significant digits tell any two different floats apart, so a miss in the last bit still
  // shows as two different numbers.
  return ::testing::AssertionFailure() << std::setprecision(9) << "got (" << got.x << ", " << got.y << ", "
                                       << got.z << "), want (" << want.x << ", " << want.y << ", " << want.z
                                       << ") within " << tol;
}

bool finite(const Quat& q) {
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// Two quaternions are the same rotation when they turn every axis alike (q and -q included).
::testing::AssertionResult sameRotation(const Quat& got, const Quat& want, float tol = 1e-4f) {
  // Comparing the turned axes instead of the four components makes the sign of the quaternion drop
  // out, because q and -q turn a vector alike.
  for (const Vec3& axis : {kRight, kUp, kForward}) {
    auto r = near(got * axis, want * axis, tol);
    // Stops at the first axis that disagrees and adds it to the message from near(), so a failure
    // names both the wrong vector and the axis it came from.
    if (!r) return r << " turning axis " << show(axis);
  }
  return ::testing::AssertionSuccess();
}

// Turn angle between two rotations worked out independently of the code under test, in double.
double turnDegrees(const Quat& a, const Quat& b) {
  // For a unit quaternion the conjugate is the inverse, so this product is the turn that leads
  // from a to b. Both sides must be normalised first, or the conjugate would be off by a scale.
  glm::dquat d = glm::conjugate(glm::dquat(glm::normalize(a))) * glm::dquat(glm::normalize(b));
  // The vector part has length sin(half angle) and w is its cosine. Taking atan2 of the two stays
  // accurate for tiny turns, where the cosine alone is almost flat. A quarter turn gives s =
  // 0.7071 and w = 0.7071, hence 45 degrees, doubled to 90. The abs on w makes q and -q read the
  // same and keeps the result within 0 to 180.
  double s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return 2.0 * std::atan2(s, std::abs(d.w)) * 180.0 / 3.14159265358979323846;
}

// Angle between two directions worked out independently, in double.
double dirDegrees(const Vec3& a, const Vec3& b) {
  // Neither input needs unit length, since the cross length and the dot product both grow by the
  // same factor. From (0,0,4) to (3,0,0) they are 12 and 0, which gives 90. A zero vector gives
  // atan2(0, 0), which is 0.
  glm::dvec3 da(a), db(b);
  return std::atan2(glm::length(glm::cross(da, db)), glm::dot(da, db)) * 180.0 / 3.14159265358979323846;
}

// Difference of two angles on the circle, in [0, 180].
float circularGap(float a, float b) {
  // The fmod drops whole turns before the short side is chosen: 15 against 735 differ by 720,
  // which leaves 0, and 359.5 against 0.5 leaves 359, which becomes 1. A NaN passes through and
  // then fails the EXPECT_LE that uses it.
  float d = std::fmod(std::abs(a - b), 360.0f);
  return d > 180.0f ? 360.0f - d : d;
}

// ---------------------------------------------------------------------------------------------
// Axes and handedness

TEST(MathAxes, CrossFollowsLeftHandedFrame) {
  // The component formula is the usual one, (1,0,0) x (0,1,0) = (0,0,1); the handedness lies in
  // calling those axes right, up and forward. Swapping the operands flips the sign, parallel
  // vectors give zero, and the result is not normalised: lengths 2 and 3 at a right angle give 6.
  struct Case { Vec3 a, b, want; };
  const std::vector<Case> cases = {
      {kRight, kUp, kForward},
      {kUp, kForward, kRight},
      {kForward, kRight, kUp},
      {kUp, kRight, -kForward},
      {kRight, kRight, Vec3(0)},
      {Vec3(2, 0, 0), Vec3(0, 3, 0), Vec3(0, 0, 6)},
  };
  for (const auto& c : cases) EXPECT_TRUE(near(cross(c.a, c.b), c.want));
}

// Angles are in degrees and come before the axis. The quarter turns about each world axis fix the
// sign of yaw, pitch and roll, on which the Euler tests below also depend.
TEST(MathAxes, AngleAxisTurnsClockwiseSeenFromTheAxisTip) {
  struct Case { float degrees; Vec3 axis, v, want; };
  const std::vector<Case> cases = {
      // Seen from above, forward turns to the right: a clockwise yaw.
      {90, kUp, kForward, kRight},
      {-90, kUp, kForward, -kRight},
      {90, kRight, kForward, -kUp},  // a positive pitch lowers the nose
      {90, kForward, kRight, kUp},
      {90, Vec3(0, 5, 0), kForward, kRight},  // the axis need not be unit length
      {180, kUp, kRight, -kRight},
      {360, kUp, kForward, kForward},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    EXPECT_TRUE(near(angleAxis(c.degrees, c.axis) * c.v, c.want));
  }
}

// ---------------------------------------------------------------------------------------------
// Euler angles

TEST(MathEuler, TurnsDirections) {
  struct Case { Vec3 euler, v, want; const char* why; };
  // Sine and cosine of 45 degrees, the components of a unit vector half way between two axes.
  const float h = std::sqrt(0.5f);
  const std::vector<Case> cases = {
      {{0, 0, 0}, kForward, kForward, "identity"},
      {{0, 90, 0}, kForward, kRight, "yaw 90 faces +x"},
      {{0, 90, 0}, {0, 0, -1}, {-1, 0, 0}, "behind a target at yaw 90 is world -x"},
      {{0, 90, 0}, kRight, -kForward, "its right is world -z"},
      {{0, -90, 0}, kForward, -kRight, "negative yaw turns left"},
      {{0, 180, 0}, kForward, -kForward, "turned around"},
      {{0, 45, 0}, kForward, {h, 0, h}, "half way to +x"},
      {{90, 0, 0}, kForward, -kUp, "pitch 90 looks straight down"},
      {{-90, 0, 0}, kForward, kUp, "pitch -90 looks straight up"},
      {{90, 0, 0}, kUp, kForward, "looking down, the top of the view is the heading"},
      {{90, 90, 0}, kForward, -kUp, "still down at any heading"},
      {{90, 90, 0}, kUp, kRight, "top of the view along heading 90"},
      {{90, 180, 0}, kUp, -kForward, "top of the view along heading 180"},
      {{90, 270, 0}, kUp, -kRight, "top of the view along heading 270"},
      {{90, 45, 0}, kUp, {h, 0, h}, "top of the view along heading 45"},
      {{0, 0, 90}, kRight, kUp, "roll: right turns up"},
      {{0, 0, 90}, kForward, kForward, "roll keeps the forward"},
      // Roll first, then pitch, then yaw; applied the other way round each of these lands elsewhere.
      {{90, 0, 90}, kRight, kForward, "roll right to up, then pitch up to forward"},
      {{0, 90, 90}, kRight, kUp, "roll right to up, and yaw leaves up alone"},
      {{90, 90, 90}, kRight, kRight, "right to up to forward, then yaw to right"},
      {{90, 90, 90}, kForward, -kUp, "forward stays through the roll, then points down"},
  };
  // The rows with several angles are the ones that pin the order. For {90, 90, 90} on kRight, yaw
  // first would give -kForward, then pitch kUp, then roll -kRight, the opposite of the kRight
  // expected here.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_TRUE(near(euler(c.euler) * c.v, c.want));
  }
}

// A comparison to the bit tells apart what == does not (a zero's sign) and holds a NaN equal to
// itself, for numbers, vectors and rotations alike.
TEST(MathSameBits, ComparesEveryBitAndNothingElse) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(sameBits(1.5f, 1.5f));
  // These two are equal under ==, yet differ in the sign bit.
  EXPECT_FALSE(sameBits(0.0f, -0.0f));
  EXPECT_TRUE(sameBits(nan, nan));
  EXPECT_FALSE(sameBits(nan, -nan));
  EXPECT_TRUE(sameBits(Vec3(1, nan, 3), Vec3(1, nan, 3)));
  EXPECT_FALSE(sameBits(Vec3(1, 0, 3), Vec3(1, -0.0f, 3)));
  // Floats near 3 are about 2.4e-7 apart, so this value is two steps above 3. That is far inside
  // kTol, and near() would accept it.
  EXPECT_FALSE(sameBits(Vec3(1, 2, 3), Vec3(1, 2, 3.0000005f)));
  EXPECT_TRUE(sameBits(Quat(1, 0, 0, 0), identity()));
  // Quat takes w first, so the last argument is z. A negative zero there leaves the rotation
  // unchanged and must still count as different bits.
  EXPECT_FALSE(sameBits(Quat(1, 0, 0, 0), Quat(1, 0, 0, -0.0f)));
}

// The fast paths for the world axes and world up must give what the general forms give, to the
// bit, for any input a caller may hand in.

TEST(MathEuler, IsTheTurnsAboutTheWorldAxesToTheBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Besides ordinary angles the rows hold signed zeros, very small and very large values, NaN and
  // infinities. The comparison has to be by bits: near() rejects NaN, and == would hide a changed
  // zero sign.
  const Vec3 angles[] = {{0, 0, 0}, {-0.0f, 90, -0.0f}, {12.5f, -270.25f, 33}, {1e-30f, 1e30f, -1e-7f},
                         {nan, 10, 0},  {0, inf, 0},        {-inf, 0, 5}};
  for (const Vec3& d : angles) {
    SCOPED_TRACE(testing::Message() << d.x << " " << d.y << " " << d.z);
    // The rightmost factor acts first, so this is roll, then pitch, then yaw. The axes have
    // lengths 2, 3 and 0.5 on purpose: they point along the world axes without being equal to the
    // unit constants.
    Quat general = angleAxis(d.y, Vec3(0, 2, 0)) * angleAxis(d.x, Vec3(3, 0, 0)) * angleAxis(d.z, Vec3(0, 0, 0.5f));
    EXPECT_TRUE(sameBits(euler(d), general));
  }
}

TEST(MathLookRotation, WorldUpGivesWhatAnyUpwardUpGivesToTheBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // The rows cover a level view, forwards parallel to up, a zero vector, lengths whose squares
  // underflow to zero (1e-30) or overflow (3e38), NaN and infinity. A shortcut for world up has to
  // agree on the degenerate inputs too, not just on usable directions.
  const Vec3 forwards[] = {{0, 0, 1}, {0.3f, -0.2f, -5}, {0, 7, 0}, {0, -1e-20f, 0}, {0, 0, 0},
                           {1e-30f, 0, 0}, {nan, 0, 1}, {inf, 0, 1}, {3e38f, 3e38f, 0}};
  for (const Vec3& f : forwards) {
    SCOPED_TRACE(testing::Message() << f.x << " " << f.y << " " << f.z);
    Quat q = lookRotation(f, kUp);
    // The up of length 4 is not equal to kUp by value, while the one with negative zeros is equal
    // under == but not by bits. Whichever way a shortcut recognises world up, the result must be
    // the same.
    EXPECT_TRUE(sameBits(q, lookRotation(f, Vec3(0, 4, 0))));
    EXPECT_TRUE(sameBits(q, lookRotation(f, Vec3(-0.0f, 1, -0.0f))));
  }
}

TEST(MathEuler, ReadsBackTheAnglesItWasGiven) {
  // The tolerance is in degrees and widens close to pitch 90. There yaw and roll are read from
  // components scaled by the cosine of the pitch, about 0.0017 at 89.9, so rounding errors in them
  // are magnified.
  struct Case { Vec3 in; float tol; };
  const std::vector<Case> cases = {
      {{0, 0, 0}, 1e-4f},        {{10, 20, 30}, 1e-3f},      {{-10, -20, -30}, 1e-3f},
      {{45, -135, 60}, 1e-3f},   {{0, 359.5f, 0}, 1e-3f},    {{0, -0.5f, 0}, 1e-3f},
      {{0, 180, 0}, 1e-3f},      {{5, 0, 180}, 1e-3f},       {{30, 735, -370}, 1e-3f},
      {{-30, 90, 270}, 1e-3f},   {{89, 10, 20}, 1e-3f},      {{-89, 200, -45}, 1e-3f},
      {{89.5f, 30, 40}, 1e-2f},  {{-89.5f, 30, 40}, 1e-2f},  {{89.9f, -60, 15}, 5e-2f},
      {{271, 15, 0}, 1e-3f},     {{0, 0, -90}, 1e-3f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.in));
    Vec3 got = eulerAngles(euler(c.in));
    for (int i = 0; i < 3; ++i) {
      // Angles read back in [0, 360), with 360 itself excluded: -0.5 comes back as 359.5 and 735
      // as 15. The gap is taken on the circle because a zero angle may read as a hair under 360.
      EXPECT_GE(got[i], 0.0f);
      EXPECT_LT(got[i], 360.0f);
      EXPECT_LE(circularGap(got[i], c.in[i]), c.tol) << "component " << i << " read " << got[i];
    }
    // Stricter than the per-angle check in the steep rows. An error of 0.05 degrees is about 9e-4
    // radians, more than the 1e-4 allowed here, so errors in yaw and roll are acceptable just as
    // far as they cancel out.
    EXPECT_TRUE(sameRotation(euler(got), euler(c.in)));
  }
}

TEST(MathEuler, StraightUpOrDownReadsBackTheSameRotationWithNoRoll) {
  // At pitch ±90 yaw and roll turn about the same line; the reading puts the whole turn into yaw.
  struct Case { Vec3 in; float pitch, yaw; };
  // Looking down, the yaw read is yaw minus roll: 30 and 20 give 10. Looking up it is their sum:
  // 30 and 20 give 50. A pitch of -90 reads as 270, because the angles are never negative.
  const std::vector<Case> cases = {
      {{90, 30, 0}, 90, 30},   {{90, 30, 20}, 90, 10},  {{-90, 30, 20}, 270, 50},
      {{270, 0, 45}, 270, 45}, {{90, -45, 0}, 90, 315}, {{-90, 0, 0}, 270, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.in));
    Vec3 got = eulerAngles(euler(c.in));
    EXPECT_LE(circularGap(got.x, c.pitch), 1e-3f) << got.x;
    EXPECT_LE(circularGap(got.y, c.yaw), 1e-3f) << got.y;
    EXPECT_LE(circularGap(got.z, 0), 1e-3f) << got.z;
    EXPECT_TRUE(sameRotation(euler(got), euler(c.in)));
  }
}

// Such angles cannot come back as given, since the pitch read lies within 90 degrees of level. The
// same rotation is also (180 - pitch, yaw + 180, roll + 180), so {120, 10, 20} is equivalent to
// {60, 190, 200}. The test therefore compares rotations, not angles.
TEST(MathEuler, PitchBeyondNinetyReadsBackAsTheSameRotation) {
  const std::vector<Vec3> angles = {{120, 10, 20}, {-135, 0, 0}, {180, 45, 0}, {200, -30, 300}};
  for (const auto& in : angles) {
    Vec3 got = eulerAngles(euler(in));
    EXPECT_TRUE(got.x <= 90.001f || got.x >= 269.999f) << got.x;
    EXPECT_TRUE(sameRotation(euler(got), euler(in)));
  }
}

TEST(MathEuler, ReadsUnnormalisedQuaternions) {
  Quat q = euler(20, 40, 60);
  // Scaling all four components by the same factor keeps the rotation they describe, so the angles
  // must not change. The expected angles are far from 0 and 360, which is why plain near() will
  // do.
  Vec3 got = eulerAngles(Quat(q.w * 3, q.x * 3, q.y * 3, q.z * 3));
  EXPECT_TRUE(near(got, Vec3(20, 40, 60), 1e-3f));
}

// ---------------------------------------------------------------------------------------------
// Look and from-to rotations

TEST(MathLookRotation, FacesForwardWithUpAsCloseAsItCan) {
  // wantUp is up with its part along forward removed, then normalised. For forward (0,-1,1) the
  // unit forward is (0,-h,h) and up has -h along it; taking that away leaves (0, 0.5, 0.5), which
  // normalises to (0, h, h).
  struct Case { Vec3 forward, up, wantUp; };
  const float h = std::sqrt(0.5f);
  const std::vector<Case> cases = {
      {kForward, kUp, kUp},
      {kRight, kUp, kUp},
      {-kForward, kUp, kUp},
      {{1, 0, 1}, kUp, kUp},
      {{0, 0, 5}, {0, 3, 0}, kUp},          // lengths do not matter
      {{0, -1, 1}, kUp, {0, h, h}},         // nose down, the top leans forward
      {{0, 1, 1}, kUp, {0, h, -h}},         // nose up, the top leans back
      {kForward, kRight, kRight},           // rolled onto its side
      {kForward, {1, 1, 0}, {h, h, 0}},
      {kForward, {0, 1, 1}, kUp},           // the part of up along forward is dropped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("forward " + show(c.forward) + ", up " + show(c.up));
    Quat q = lookRotation(c.forward, c.up);
    EXPECT_TRUE(near(q * kForward, normalize(c.forward)));
    EXPECT_TRUE(near(q * kUp, c.wantUp));
    // In this frame right is up x forward, so it follows from the other two columns and the table
    // need not list it.
    EXPECT_TRUE(near(q * kRight, cross(c.wantUp, normalize(c.forward))));
  }
}

TEST(MathLookRotation, ReadsAsYawAndPitch) {
  struct Case { Vec3 forward, wantEuler; };
  const std::vector<Case> cases = {
      {kRight, {0, 90, 0}},  {-kRight, {0, 270, 0}},     {-kForward, {0, 180, 0}},
      {{1, 0, 1}, {0, 45, 0}}, {{0, -1, 1}, {45, 0, 0}}, {{0, 1, 1}, {315, 0, 0}},
  };
  for (const auto& c : cases) {
    // The expected angles assume world up for the call without an up argument. A raised nose is a
    // negative pitch, so (0,1,1) reads as 315, and the roll stays 0.
    Vec3 got = eulerAngles(lookRotation(c.forward));
    for (int i = 0; i < 3; ++i) EXPECT_LE(circularGap(got[i], c.wantEuler[i]), 1e-3f) << i << ": " << got[i];
  }
}

// With up parallel to forward or zero, no particular roll is right, so the checks ask for a finite
// unit rotation that faces forward and leave the roll open. In the last row forward is only 1e-8
// off up, a lean whose square vanishes beside 1 in a float.
TEST(MathLookRotation, ForwardParallelToUpOrZeroGivesAValidRotation) {
  struct Case { Vec3 forward, up; };
  const std::vector<Case> cases = {
      {kUp, kUp}, {-kUp, kUp}, {{0, 2, 0}, kUp}, {kRight, kRight}, {kForward, -kForward},
      {kForward, Vec3(0)}, {{0, 1, 1e-8f}, kUp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("forward " + show(c.forward) + ", up " + show(c.up));
    Quat q = lookRotation(c.forward, c.up);
    // ASSERT leaves the test at once, because the checks after it mean nothing for a quaternion
    // holding NaN.
    ASSERT_TRUE(finite(q));
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
    EXPECT_TRUE(near(q * kForward, normalize(c.forward), 1e-4f));
    EXPECT_NEAR(dot(q * kUp, q * kForward), 0.0f, 1e-5f);
  }
  // Nothing to face: stay unturned.
  EXPECT_TRUE(sameRotation(lookRotation(Vec3(0)), identity()));
}

TEST(MathLookRotation, NoDirectionKeepsTheRotationItWasGiven) {
  // Neither the identity nor a rotation facing one of the inputs below, so returning a default
  // instead of the third argument would be noticed.
  const Quat keep = euler(10, 225, 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A length of 1e-9 already counts as no direction, and so does a vector with a NaN in it.
  for (Vec3 f : {Vec3(0), Vec3(1e-9f, 0, 0), Vec3(nan, 0, 1)}) {
    SCOPED_TRACE(show(f));
    EXPECT_TRUE(sameRotation(lookRotation(f, kUp, keep), keep));
  }
  EXPECT_TRUE(sameRotation(lookRotation(kRight, kUp, keep), euler(0, 90, 0))) << "a direction is faced as usual";
}

// With forward along up the heading is undetermined, and this pins the choice: the result equals a
// pure pitch of 90 or -90 with yaw and roll 0. A different choice would make a view spin as it
// passes through the vertical.
TEST(MathLookRotation, StraightUpOrDownKeepsHeadingZero) {
  // As a view tipped from level without turning: right stays +x, the top of the view leans to
  // where the nose came from.
  struct Case { Vec3 forward, wantUp, wantEuler; };
  const std::vector<Case> cases = {
      {-kUp, kForward, {90, 0, 0}},
      {kUp, -kForward, {270, 0, 0}},
      {{0, -3, 0}, kForward, {90, 0, 0}},
  };
  for (const auto& c : cases) {
    Quat q = lookRotation(c.forward, kUp);
    EXPECT_TRUE(near(q * kRight, kRight));
    EXPECT_TRUE(near(q * kUp, c.wantUp));
    Vec3 got = eulerAngles(q);
    for (int i = 0; i < 3; ++i) EXPECT_LE(circularGap(got[i], c.wantEuler[i]), 1e-3f) << i << ": " << got[i];
  }
}

TEST(MathFromToRotation, TurnsFromOntoToByTheSmallestTurn) {
  // The table lists no expected quaternion, since for opposite vectors any axis at right angles to
  // them serves equally well. The checks ask instead where from lands and how far it was turned.
  struct Case { Vec3 from, to; };
  const std::vector<Case> cases = {
      {kForward, kRight},
      {kForward, kForward},
      {kForward, -kForward},
      {kRight, -kRight},
      {kUp, -kUp},
      {{1, 2, 3}, {-1, -2, -3}},
      {kForward, {0, 1e-3f, 1}},       // tiny turns must not be rounded away
      {kRight, {1, 0, 2e-4f}},
      {kForward, {1e-3f, 0, -1}},      // nearly opposite
      {{0, 0, 4}, {3, 0, 0}},          // lengths do not matter
      {{1, 1, 0}, {0, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(c.from) + " -> " + show(c.to));
    Quat q = fromToRotation(c.from, c.to);
    ASSERT_TRUE(finite(q));
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
    // Tighter than kTol for the sake of the small turns. The cosine of a 2e-4 radian turn rounds
    // to 1 in a float, so code relying on it would return no turn and miss by 2e-4, which this
    // bound catches.
    EXPECT_TRUE(near(q * normalize(c.from), normalize(c.to), 1e-6f));
    // Landing on the target is not enough. A half turn about (1,0,1) also takes forward to right,
    // but it turns by 180 degrees where 90 suffice.
    EXPECT_NEAR(turnDegrees(identity(), q), dirDegrees(c.from, c.to), 1e-3);
  }
  // A zero vector has no direction to turn from, so the result is no turn at all.
  EXPECT_TRUE(sameRotation(fromToRotation(Vec3(0), kRight), identity()));
}

// ---------------------------------------------------------------------------------------------
// Interpolation

TEST(MathLerp, ClampsTheFraction) {
  // A fraction outside 0 to 1 stops at the nearer end, so t = 2 from 0 to 10 gives 10 and not 20.
  // The rows with b below a check that the direction does not matter.
  struct Case { float a, b, t, want; };
  const std::vector<Case> cases = {
      {0, 10, 0.5f, 5},  {0, 10, 0, 0},     {0, 10, 1, 10},   {0, 10, -1, 0},
      {0, 10, 2, 10},    {10, 0, 0.25f, 7.5f}, {-4, 4, 0.75f, 2}, {3, 3, 0.5f, 3},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(lerp(c.a, c.b, c.t), c.want) << c.a << " " << c.b << " " << c.t;

  EXPECT_TRUE(near(lerp(Vec3(0, 0, 0), Vec3(2, 4, -6), 0.5f), Vec3(1, 2, -3)));
  EXPECT_TRUE(near(lerp(Vec3(0, 0, 0), Vec3(2, 4, -6), 3.0f), Vec3(2, 4, -6)));
  EXPECT_TRUE(near(lerp(Vec3(1, 1, 1), Vec3(2, 4, -6), -3.0f), Vec3(1, 1, 1)));

  Color c = lerp(Color{0, 0, 0, 0}, Color{1, 0.5f, 0.25f, 1}, 0.5f);
  EXPECT_FLOAT_EQ(c.r, 0.5f);
  EXPECT_FLOAT_EQ(c.g, 0.25f);
  EXPECT_FLOAT_EQ(c.b, 0.125f);
  EXPECT_FLOAT_EQ(c.a, 0.5f);
  // Compared exactly: a fraction clamped to 1 must give the end colour itself.
  EXPECT_EQ(lerp(Color{0, 0, 0, 0}, Color{1, 1, 1, 1}, 7.0f), (Color{1, 1, 1, 1}));
}

TEST(MathClamp, HoldsValuesInRange) {
  struct Case { float v, lo, hi, want; };
  const std::vector<Case> cases = {
      {5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}, {0, 0, 10, 0}, {10, 0, 10, 10},
  };
  // Exact equality is right here, as the result is one of the three arguments unchanged. Both
  // bounds belong to the range.
  for (const auto& c : cases) EXPECT_EQ(clamp(c.v, c.lo, c.hi), c.want);
  struct Case01 { float t, want; };
  for (const auto& c : std::vector<Case01>{{-0.5f, 0}, {0.25f, 0.25f}, {1.5f, 1}, {0, 0}, {1, 1}})
    EXPECT_EQ(clamp01(c.t), c.want);
}

TEST(MathAngles, WrapIntoHalfOpenRanges) {
  // wrapAngle gives (-180, 180] and repeatAngle gives [0, 360), so they exclude opposite ends:
  // -180 and 540 both wrap to 180, while 360 repeats to 0.
  struct Case { float in, wrapped, repeated; };
  const std::vector<Case> cases = {
      {0, 0, 0},         {90, 90, 90},       {180, 180, 180},   {-180, 180, 180}, {181, -179, 181},
      {-90, -90, 270},   {270, -90, 270},    {360, 0, 0},       {-360, 0, 0},     {540, 180, 180},
      {-540, 180, 180},  {725, 5, 5},        {-190, 170, 170},  {359.5f, -0.5f, 359.5f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(wrapAngle(c.in), c.wrapped) << c.in;
    EXPECT_FLOAT_EQ(repeatAngle(c.in), c.repeated) << c.in;
  }
  // A sliver below zero must not read back as 360.
  for (float tiny : {-1e-6f, -1e-5f, -std::numeric_limits<float>::denorm_min()}) {
    // Floats just below 360 are about 3e-5 apart, so adding 360 to -1e-6 or -1e-5 rounds to
    // exactly 360. The upper bound needs handling beyond that one addition.
    EXPECT_GE(repeatAngle(tiny), 0.0f);
    EXPECT_LT(repeatAngle(tiny), 360.0f);
  }
}

TEST(MathAngles, DeltaAndLerpTakeTheShortWayRound) {
  // The delta is b - a wrapped into (-180, 180]: from 350 to 10 it is -340, which becomes 20. A
  // half turn comes out as +180 in both directions.
  struct Case { float a, b, delta; };
  const std::vector<Case> deltas = {
      {0, 90, 90},    {90, 0, -90},   {350, 10, 20},  {10, 350, -20}, {0, 180, 180}, {180, 0, 180},
      {0, -180, 180}, {0, 540, 180},  {720, 45, 45},  {-10, 10, 20},  {0, 181, -179}, {45, 45, 0},
  };
  for (const auto& c : deltas) EXPECT_FLOAT_EQ(deltaAngle(c.a, c.b), c.delta) << c.a << " -> " << c.b;

  // The result is a plus the short delta times the clamped fraction, so it stays on the same turn
  // as a. From 0 to 270 the delta is -90 and half way is -45; from -720 to 30 it is 30, ending at
  // -690.
  struct LerpCase { float a, b, t, want; };
  const std::vector<LerpCase> lerps = {
      {350, 10, 0.5f, 360},  // the result is not wrapped
      {10, 350, 0.5f, 0},    {0, 90, 2, 90},     {0, 90, -1, 0},  {170, -170, 0.5f, 180},
      {0, 270, 0.5f, -45},   {-720, 30, 1, -690}, {90, 90, 0.3f, 90},
  };
  for (const auto& c : lerps) EXPECT_FLOAT_EQ(lerpAngle(c.a, c.b, c.t), c.want) << c.a << " -> " << c.b;
}

TEST(MathSlerp, ClampsAndTakesTheShortWay) {
  // A rotation has two quaternions, and the short way needs the pair whose dot product is not
  // negative. With half angles, yaw 10 and 350 become 5 and 175, whose dot product is cos 170, so
  // one must be negated. For q and -q a plain blend half way would cancel to zero, hence the check
  // for finite values.
  struct Case { Quat a, b; float t; Quat want; };
  const std::vector<Case> cases = {
      {identity(), euler(0, 90, 0), 0.5f, euler(0, 45, 0)},
      {identity(), euler(0, 90, 0), 0, identity()},
      {identity(), euler(0, 90, 0), 1, euler(0, 90, 0)},
      {identity(), euler(0, 90, 0), -1, identity()},
      {identity(), euler(0, 90, 0), 2, euler(0, 90, 0)},
      {euler(0, 10, 0), euler(0, 350, 0), 0.5f, identity()},  // through 0, not through 180
      {euler(0, 0, 0), euler(0, 270, 0), 0.5f, euler(0, -45, 0)},
      {euler(0, 30, 0), -euler(0, 30, 0), 0.5f, euler(0, 30, 0)},  // the same rotation written twice
      {euler(90, 0, 0), euler(0, 0, 0), 0.5f, euler(45, 0, 0)},
  };
  for (const auto& c : cases) {
    Quat got = slerp(c.a, c.b, c.t);
    ASSERT_TRUE(finite(got));
    EXPECT_NEAR(glm::length(got), 1.0f, 1e-5f);
    EXPECT_TRUE(sameRotation(got, c.want)) << "t " << c.t;
  }
}

TEST(MathRotateTowards, TurnsByAtMostTheGivenAngle) {
  // The step is capped by the angle left, so 120 towards a target 90 away stops at 90. From yaw 10
  // to 340 the short way is 30 to the left, and a step of 5 ends at yaw 5.
  struct Case { Quat from, to; float maxDegrees; Quat want; };
  const std::vector<Case> cases = {
      {identity(), euler(0, 90, 0), 30, euler(0, 30, 0)},
      {identity(), euler(0, 90, 0), 90, euler(0, 90, 0)},
      {identity(), euler(0, 90, 0), 120, euler(0, 90, 0)},
      {identity(), euler(0, 90, 0), 0, identity()},
      {euler(0, 10, 0), euler(0, 340, 0), 5, euler(0, 5, 0)},
      {euler(0, 0.03f, 0), identity(), 0.01f, euler(0, 0.02f, 0)},
      {euler(40, 0, 0), euler(40, 0, 0), 5, euler(40, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxDegrees);
    Quat got = rotateTowards(c.from, c.to, c.maxDegrees);
    // A step of 0.01 degrees is about 1.7e-4 radians, so the default tolerance of 1e-4 would hide
    // an error of half a step.
    EXPECT_TRUE(sameRotation(got, c.want, 1e-5f));
    EXPECT_LE(turnDegrees(c.from, got), c.maxDegrees + 1e-4);
  }
}

TEST(MathAngle, BetweenRotationsAndDirections) {
  // For {90, 90, 0} the w part is cos 45 times cos 45, or 0.5, which is a half angle of 60 and a
  // turn of 120. The turns of 0.05 and 0.01 degrees demand a method that keeps its accuracy near
  // zero.
  struct RotCase { Quat a, b; float want; };
  const std::vector<RotCase> rotations = {
      {identity(), euler(0, 90, 0), 90},     {identity(), euler(0, 180, 0), 180},
      {euler(0, 30, 0), -euler(0, 30, 0), 0}, {euler(0, 10, 0), euler(0, 350, 0), 20},
      {identity(), euler(90, 90, 0), 120},   {identity(), euler(0, 0.05f, 0), 0.05f},
      {euler(10, 20, 30), euler(10, 20, 30.01f), 0.01f},
  };
  for (const auto& c : rotations) EXPECT_NEAR(angle(c.a, c.b), c.want, 1e-4f);

  // The 1e-3 offsets check accuracy near 0 and near 180, where a cosine barely changes. An angle
  // with a zero vector is defined as 0.
  struct DirCase { Vec3 a, b; float want; };
  const std::vector<DirCase> directions = {
      {kRight, kUp, 90},  {kRight, -kRight, 180}, {kRight, kRight, 0},       {{2, 0, 0}, {0, 0, 7}, 90},
      {kRight, {1, 1, 0}, 45}, {kRight, {1, 1e-3f, 0}, 0.0572958f}, {kRight, Vec3(0), 0},
      {kRight, {-1, 1e-3f, 0}, 179.942704f},
  };
  for (const auto& c : directions) EXPECT_NEAR(angle(c.a, c.b), c.want, 1e-4f);
}

TEST(MathMoveTowards, StepsNoFurtherThanTheTarget) {
  // maxDelta is a distance without sign, and the target decides the direction: from -2 towards -8
  // by 2.5 gives -4.5.
  struct Case { float current, target, maxDelta, want; };
  const std::vector<Case> cases = {
      {0, 10, 3, 3}, {0, 10, 20, 10}, {10, 0, 3, 7}, {5, 5, 1, 5}, {-2, -8, 2.5f, -4.5f}, {0, 10, 10, 10},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(moveTowards(c.current, c.target, c.maxDelta), c.want);

  // The step runs along the straight line: (3,4,0) is 5 away, so a step of 1 gives (0.6, 0.8, 0).
  // When current equals target there is no direction to divide out, and the point must stay where
  // it is.
  struct VecCase { Vec3 current, target; float maxDelta; Vec3 want; };
  const std::vector<VecCase> vecs = {
      {{0, 0, 0}, {3, 4, 0}, 1, {0.6f, 0.8f, 0}},
      {{0, 0, 0}, {3, 4, 0}, 10, {3, 4, 0}},
      {{1, 1, 1}, {1, 1, 1}, 1, {1, 1, 1}},
      {{1, 2, 3}, {1, 2, -7}, 4, {1, 2, -1}},
  };
  for (const auto& c : vecs) EXPECT_TRUE(near(moveTowards(c.current, c.target, c.maxDelta), c.want));
}

TEST(MathVectors, LengthAndNormalize) {
  // Squaring 1e20 gives 1e40, above the largest float of about 3.4e38, so a plain root of squares
  // would return infinity and the unit vector would collapse to zero. The zero vector must not be
  // divided by its length.
  struct Case { Vec3 v; float length; Vec3 unit; };
  const std::vector<Case> cases = {
      {{3, 4, 0}, 5, {0.6f, 0.8f, 0}},
      {{0, 0, -2}, 2, {0, 0, -1}},
      {Vec3(0), 0, Vec3(0)},  // zero stays zero
      {{1e20f, 0, 0}, 1e20f, {1, 0, 0}},  // squares past the float range
      {{0, 3e30f, 4e30f}, 5e30f, {0, 0.6f, 0.8f}},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(length(c.v), c.length);
    EXPECT_TRUE(near(normalize(c.v), c.unit));
  }
  EXPECT_FLOAT_EQ(distance(Vec3(1, 2, 3), Vec3(4, 6, 3)), 5);
  EXPECT_FLOAT_EQ(dot(Vec3(1, 2, 3), Vec3(4, -5, 6)), 12);
}

TEST(MathTrs, ScalesThenRotatesThenMoves) {
  struct Case { Vec3 position; Quat rotation; Vec3 scale, point; };
  const std::vector<Case> cases = {
      {{0, 0, 0}, identity(), {1, 1, 1}, {1, 2, 3}},
      {{1, 2, 3}, euler(0, 90, 0), {2, 1, 1}, {1, 0, 0}},
      {{1, 2, 3}, euler(0, 90, 0), {1, 1, 3}, {0, 0, 1}},  // scale before rotation: lands on +x, 3 out
      {{-5, 0, 5}, euler(30, 60, 90), {0.5f, 2, 4}, {1, -1, 2}},
      {{0, 10, 0}, euler(90, 0, 0), {1, 1, 1}, {0, 0, 2}},
  };
  for (const auto& c : cases) {
    // The same transform worked step by step, with the scale multiplied in component by component
    // before the rotation.
    Vec3 want = c.position + c.rotation * (c.scale * c.point);
    // A fourth component of 1 marks a point, so the translation applies; it must still be 1
    // afterwards.
    glm::vec4 got = trs(c.position, c.rotation, c.scale) * glm::vec4(c.point, 1);
    EXPECT_TRUE(near(Vec3(got), want, 1e-4f));
    EXPECT_FLOAT_EQ(got.w, 1);
  }
  // Checked against a literal answer, independent of the formula above: scaling gives (0,0,3), the
  // yaw takes it to (3,0,0), and the move ends at (4,2,3). Rotating before scaling would give
  // (2,2,3).
  glm::vec4 p = trs({1, 2, 3}, euler(0, 90, 0), {1, 1, 3}) * glm::vec4(0, 0, 1, 1);
  EXPECT_TRUE(near(Vec3(p), Vec3(4, 2, 3), 1e-5f));
}

// ---------------------------------------------------------------------------------------------
// Text of floats

TEST(MathFormatFloat, ShortestTextThatReadsBack) {
  // The argument is a double, so 0.1f arrives as about 0.100000001490116 and must still print as
  // 0.1. The rows also fix the notation: 0.00001 and 123456789012345 are written out, while
  // 9.9e-06 and 1e+15 take an exponent of at least two digits.
  struct Case { double v; const char* want; };
  const std::vector<Case> cases = {
      {1, "1"},
      {0.5, "0.5"},
      {0.1f, "0.1"},  // a float widened to double prints as the float it was
      {0.1, "0.1"},
      {3.14159f, "3.14159"},
      {1.0f / 3.0f, "0.33333334"},
      {0.1 + 0.2, "0.30000000000000004"},  // a true double keeps the digits it needs
      {-2.5, "-2.5"},
      {0, "0"},
      {-0.0, "0"},  // a label never shows "-0"
      {100, "100"},
      {100000, "100000"},
      {1234567, "1234567"},
      {16777216, "16777216"},
      {0.001, "0.001"},
      {0.0001f, "0.0001"},
      {1e-5f, "0.00001"},
      {9.9e-6f, "9.9e-06"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1e+15"},
      {1e20f, "1e+20"},
      {1e-7f, "1e-07"},
      {-3.5e25f, "-3.5e+25"},
      {1e300, "1e+300"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatFloat(c.v), c.want) << c.want;
}

TEST(MathFormatFloat, ReadsBackTheSameValue) {
  const std::vector<float> floats = {
      0.1f, 0.2f, 0.7f, 1.0f / 3.0f, 2.0f / 3.0f, 123.456f, 1e-3f, 9.999999e-6f, 1.17549435e-38f,
      3.4028235e38f, 1234567.9f, 0.016666668f, -42.125f, std::numeric_limits<float>::denorm_min(),
  };
  for (float f : floats) {
    std::string s = formatFloat(f);
    // Parsed back as a float and compared exactly, since the text is short enough to identify the
    // float but not its widened double: "0.1" read as a double differs from 0.1f.
    EXPECT_EQ(std::strtof(s.c_str(), nullptr), f) << s;
  }
  // None of these values is exactly a float. A double that is one, such as 0.1f widened, prints
  // with the float's short digits and need not survive strtod, so it does not belong in this list.
  const std::vector<double> doubles = {0.1, 1.0 / 3.0, 2.0 / 3.0, 1e-300, 123456789.123456789, -1e15, 1e16};
  for (double d : doubles) {
    std::string s = formatFloat(d);
    EXPECT_EQ(std::strtod(s.c_str(), nullptr), d) << s;
  }
}

}  // namespace
}  // namespace mp::math
