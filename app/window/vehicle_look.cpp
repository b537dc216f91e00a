/*
 * Turns a vehicle made of rough named boxes into a detailed model of boxes, cylinders and spheres.
 * describe() picks the kind from the child names, measures the parts in the root's local space and
 * gathers wheel positions, spin and steering into a Source. build() hands that Source to the
 * builder for its kind, which appends primitives to a Builder's list. No state is kept between
 * calls, so a new wheel spin or turret angle shows up once describe() and build() have run again.
 * Sizes are mostly fractions of the body box, with +z as the front and y up.
 */
#include "app/window/vehicle_look.h"

#include "app/window/look_pieces.h"
#include "platform/object.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mp {

namespace {

using namespace look;

// These colours do not follow the content. Painted parts take theirs from the body box and the
// cover takes its own from the canvas box.
const Color kTyre{0.08f, 0.08f, 0.085f, 1};
const Color kRim{0.55f, 0.56f, 0.5f, 1};
const Color kGlass{0.22f, 0.3f, 0.36f, 1};
const Color kMetal{0.28f, 0.29f, 0.3f, 1};
const Color kSeat{0.16f, 0.14f, 0.12f, 1};
const Color kLamp{1.0f, 0.95f, 0.72f, 1};
const Color kTrack{0.13f, 0.13f, 0.12f, 1};

Mat4 at(const Vec3& p) { return glm::translate(Mat4(1), p); }
// The scale applies before the translation, so `p` stays the centre in vehicle units whatever the
// size is.
Mat4 boxAt(const Vec3& p, const Vec3& size) { return glm::scale(at(p), size); }
/// The unit cylinder (axis y) turned so its axis runs along x, the way an axle does.
Mat4 alongX(float diameter, float length) {
  // The scale acts first, in the cylinder's own axes, where y is its length. The quarter turn
  // about z then lays that length along x.
  return glm::scale(glm::rotate(Mat4(1), math::kPi / 2, Vec3(0, 0, 1)), Vec3(diameter, length, diameter));
}
/// The unit cylinder turned so its axis runs along z (forward).
Mat4 alongZ(float diameter, float length) { return glm::scale(yAlongZ(), Vec3(diameter, length, diameter)); }

struct Builder {
  std::vector<VehicleLook::Part> parts;
  void add(int mesh, const Mat4& m, const Color& c) { parts.push_back({mesh, m, c}); }
  // `frame` goes outermost, so a box given in a turned part's own space follows that part. With
  // the default identity the box is placed straight in the vehicle's space.
  void box(const Vec3& p, const Vec3& s, const Color& c, const Mat4& frame = Mat4(1)) { add(kBox, frame * boxAt(p, s), c); }

  /// A road wheel: tyre, rim and a cross of spokes that shows it rolling; axle along x.
  void wheel(const Vec3& hub, float radius, float width, float spin, float steerDeg, const Color& rim = kRim) {
    // Read from the right: the wheel rolls about its axle, then steers about the vertical, then
    // moves to the hub. Swapping the two turns would make the steering axis tumble with the
    // rolling wheel.
    Mat4 m = at(hub) * glm::rotate(Mat4(1), steerDeg * math::kDeg2Rad, Vec3(0, 1, 0)) *
             glm::rotate(Mat4(1), spin, Vec3(1, 0, 0));
    add(kCylinder, m * alongX(radius * 2, width), kTyre);
    // Each inner layer is a little wider than the one outside it (1, 1.06, 1.1 and 1.14 times the
    // tyre's width), so rim, spokes and hub cap stand out from both faces instead of being buried
    // in the tyre.
    add(kCylinder, m * alongX(radius * 1.25f, width * 1.06f), rim);
    add(kBox, m * glm::scale(Mat4(1), Vec3(width * 1.1f, radius * 1.5f, radius * 0.22f)), shade(rim, 0.7f));
    add(kBox, m * glm::scale(Mat4(1), Vec3(width * 1.1f, radius * 0.22f, radius * 1.5f)), shade(rim, 0.7f));
    add(kCylinder, m * alongX(radius * 0.35f, width * 1.14f), shade(rim, 0.55f));
  }
};

// A radius of 0.4 gives a width of 0.32. The limits take over below a radius of 0.25 and above
// 0.75.
float wheelWidth(const VehicleLook::Source& s) { return std::clamp(s.wheelRadius * 0.8f, 0.2f, 0.6f); }

void buildJeep(const VehicleLook::Source& s, Builder& b) {
  const Vec3 c = s.body.centre, z = s.body.size;
  const Color paint = s.body.color, dark = shade(paint, 0.72f);
  const float bottom = c.y - z.y / 2, top = c.y + z.y / 2;
  const float front = c.z + z.z / 2, back = c.z - z.z / 2;
  // The tub, the hood over the engine, and the low walls of the open back.
  b.box({c.x, bottom + z.y * 0.3f, c.z}, {z.x * 0.94f, z.y * 0.6f, z.z * 0.94f}, paint);
  // The tub reaches 60% of the body's height and the hood spans 59% to 85%, so the two overlap
  // slightly and no gap shows. Lengthwise the hood runs from 2% to 36% of the body's length behind
  // the front.
  b.box({c.x, bottom + z.y * 0.72f, front - z.z * 0.19f}, {z.x * 0.86f, z.y * 0.26f, z.z * 0.34f}, paint);
  for (float side : {-1.0f, 1.0f})
    b.box({c.x + side * z.x * 0.45f, bottom + z.y * 0.72f, c.z - z.z * 0.16f}, {z.x * 0.05f, z.y * 0.25f, z.z * 0.6f}, paint);
  b.box({c.x, bottom + z.y * 0.72f, back + z.z * 0.04f}, {z.x * 0.94f, z.y * 0.25f, z.z * 0.04f}, paint);
  // Grille, lamps and bumpers.
  b.box({c.x, bottom + z.y * 0.45f, front - z.z * 0.02f}, {z.x * 0.6f, z.y * 0.38f, z.z * 0.02f}, shade(paint, 0.45f));
  for (float side : {-1.0f, 1.0f}) {
    b.add(kCylinder, at({c.x + side * z.x * 0.34f, bottom + z.y * 0.62f, front - z.z * 0.01f}) * alongZ(z.x * 0.13f, z.z * 0.03f), kLamp);
  }
  b.box({c.x, bottom + z.y * 0.08f, front + z.z * 0.005f}, {z.x * 1.0f, z.y * 0.12f, z.z * 0.03f}, kMetal);
  b.box({c.x, bottom + z.y * 0.08f, back - z.z * 0.005f}, {z.x * 1.0f, z.y * 0.12f, z.z * 0.03f}, kMetal);
  // The fold-down windscreen, leaning back a little.
  Mat4 screen = at({c.x, top + z.y * 0.25f, front - z.z * 0.37f}) * glm::rotate(Mat4(1), -0.25f, Vec3(1, 0, 0));
  b.add(kBox, screen * glm::scale(Mat4(1), Vec3(z.x * 0.9f, z.y * 0.62f, 0.05f)), dark);
  // The glass shares the frame's leaning matrix. It is smaller across but thicker (0.07 against
  // 0.05), so it shows 0.01 proud on both faces and the dark frame remains as a border.
  b.add(kBox, screen * glm::scale(Mat4(1), Vec3(z.x * 0.8f, z.y * 0.48f, 0.07f)), kGlass);
  // Two seats and a bench behind them.
  for (float side : {-1.0f, 1.0f}) {
    float sx = c.x + side * z.x * 0.22f, sz = c.z - z.z * 0.02f;
    b.box({sx, bottom + z.y * 0.68f, sz}, {z.x * 0.3f, z.y * 0.16f, z.z * 0.12f}, kSeat);
    b.box({sx, bottom + z.y * 0.92f, sz - z.z * 0.065f}, {z.x * 0.3f, z.y * 0.5f, z.z * 0.035f}, kSeat);
  }
  b.box({c.x, bottom + z.y * 0.68f, back + z.z * 0.2f}, {z.x * 0.8f, z.y * 0.16f, z.z * 0.14f}, kSeat);
  // The roll bar: a hoop over the seats.
  const float barZ = c.z - z.z * 0.16f, barTop = top + z.y * 0.95f, barBase = bottom + z.y * 0.82f;
  // The minimum keeps the bar visible on a narrow body. It applies below a body width of about
  // 1.6.
  const float barR = std::max(0.035f, z.x * 0.022f);
  for (float side : {-1.0f, 1.0f})
    b.add(kCylinder, boxAt({c.x + side * z.x * 0.43f, (barTop + barBase) / 2, barZ}, {barR * 2, barTop - barBase, barR * 2}), kMetal);
  // The posts are centred 0.43 of the width to each side, so the two extra radii carry the
  // crossbar out to their outer faces and close the corners.
  b.add(kCylinder, at({c.x, barTop, barZ}) * alongX(barR * 2, z.x * 0.86f + barR * 2), kMetal);
  // Fenders over the wheels.
  for (const auto& w : s.wheels) {
    float side = w.position.x < c.x ? -1.0f : 1.0f;
    // The fender stays clear of the tyre: its centre is 0.06 above the tyre's top, or 62% of the
    // way up the body if that is higher. A wheel position that rises far enough therefore lifts
    // the fender with it.
    b.box({w.position.x + side * 0.02f, std::max(w.position.y + s.wheelRadius + 0.06f, bottom + z.y * 0.62f), w.position.z},
          {wheelWidth(s) * 1.2f, 0.06f, s.wheelRadius * 2.3f}, dark);
  }
  // The spare wheel on the tailgate, standing up.
  Vec3 spare = s.spare.present ? Vec3(s.spare.frame * glm::vec4(s.spare.centre, 1)) : Vec3(c.x, c.y + z.y * 0.2f, back - 0.1f);
  // The spare is sized from the road wheels. Its content box supplies just the centre, which has
  // to pass through the part's frame because describe() may have left it in the part's own space.
  float spareR = s.wheelRadius * 0.95f;
  b.add(kCylinder, at(spare) * alongZ(spareR * 2, wheelWidth(s) * 0.8f), kTyre);
  b.add(kCylinder, at(spare) * alongZ(spareR * 1.2f, wheelWidth(s) * 0.86f), kRim);
  b.add(kCylinder, at(spare) * alongZ(spareR * 0.35f, wheelWidth(s) * 0.94f), shade(kRim, 0.55f));
  for (const auto& w : s.wheels) b.wheel(w.position, s.wheelRadius, wheelWidth(s), w.spin, w.steer);
}

void buildTank(const VehicleLook::Source& s, Builder& b) {
  const Vec3 c = s.body.centre, z = s.body.size;
  const Color paint = s.body.color, dark = shade(paint, 0.72f);
  const float bottom = c.y - z.y / 2;
  // Tracks where content put them, or along the hull's sides.
  VehicleLook::Box tracks[2] = {s.trackL, s.trackR};
  // Index 0 is the left track, at -x. A missing track gets just a centre and a size, which is what
  // the code below reads from either one.
  for (int i = 0; i < 2; ++i)
    if (!tracks[i].present) {
      float side = i == 0 ? -1.0f : 1.0f;
      tracks[i].centre = {c.x + side * z.x * 0.42f, bottom + z.y * 0.3f, c.z};
      tracks[i].size = {z.x * 0.18f, z.y * 0.75f, z.z};
    }
  // The left track's width stands for both sides when the hull is narrowed. With the fallback
  // tracks of 0.18 the hull is 0.64 of the body's width, ending just inside the tracks' inner
  // faces at 0.33 from the centre.
  float trackW = tracks[0].size.x;
  // The hull between the tracks, the deck over them, and the sloped glacis in front.
  b.box({c.x, c.y, c.z}, {z.x - 2 * trackW, z.y * 0.9f, z.z * 0.92f}, paint);
  b.box({c.x, c.y + z.y * 0.38f, c.z - z.z * 0.04f}, {z.x * 1.02f, z.y * 0.16f, z.z * 0.84f}, dark);
  Mat4 glacis = at({c.x, c.y + z.y * 0.12f, c.z + z.z * 0.44f}) * glm::rotate(Mat4(1), 0.9f, Vec3(1, 0, 0));
  b.add(kBox, glacis * glm::scale(Mat4(1), Vec3(z.x * 0.98f, z.z * 0.13f, z.y * 0.25f)), paint);
  // Each track: the belt, an idler at each end, and road wheels that roll with the physics wheels
  // on that side.
  for (int i = 0; i < 2; ++i) {
    const VehicleLook::Box& t = tracks[i];
    float h = t.size.y, len = t.size.z;
    float spin = 0;
    int n = 0;
    for (const auto& w : s.wheels)
      if ((w.position.x < c.x) == (t.centre.x < c.x)) spin += w.spin, ++n;
    // The average covers the physics wheels on this track's side of the body's centre. With none
    // there the spin stays 0 and the division is skipped.
    if (n) spin /= static_cast<float>(n);
    float roadR = h * 0.36f;
    // The drawn road wheels differ in size from the physics wheels, so the angle is rescaled to
    // cover the same ground. A physics radius of 0.5 and a track height of 1 give a road radius of
    // 0.36 and a factor of about 1.39. The 0.05 floor prevents division by zero on a flat track.
    spin *= s.wheelRadius / std::max(roadR, 0.05f);
    // The upper run is `len - h` long, exactly the distance between the centres of the end drums,
    // which round off its ends.
    b.box(t.centre + Vec3(0, h * 0.4f, 0), {t.size.x, h * 0.12f, len - h}, kTrack);
    b.box(t.centre - Vec3(0, h * 0.42f, 0), {t.size.x, h * 0.12f, len - h * 1.2f}, kTrack);
    for (float end : {-1.0f, 1.0f}) {
      // The front drum is smaller and raised by 0.05 of the height. Its top thus meets the track's
      // top edge, while its bottom lifts to 0.4 of the height below the centre, against 0.48 at
      // the rear.
      Vec3 p = t.centre + Vec3(0, end > 0 ? h * 0.05f : 0, end * (len / 2 - h / 2));
      b.add(kCylinder, at(p) * alongX(h * (end > 0 ? 0.9f : 0.96f), t.size.x), kTrack);
      b.wheel(p, h * 0.3f, t.size.x * 1.04f, spin, 0, kMetal);
    }
    const int road = 5;
    for (int k = 0; k < road; ++k) {
      // Gives -0.4, -0.2, 0, 0.2 and 0.4: five evenly spaced positions, symmetric about the
      // track's middle.
      float f = (static_cast<float>(k) + 0.5f) / road - 0.5f;
      b.wheel(t.centre + Vec3(0, -h * 0.1f, f * (len - h * 1.5f)), roadR, t.size.x * 1.04f, spin, 0, kMetal);
    }
    // The mudguard over it.
    b.box(t.centre + Vec3(0, h * 0.5f + 0.03f, 0), {t.size.x * 1.08f, 0.06f, len * 0.98f}, dark);
  }
  // The turret on its ring, with a hatch, and the gun from its mantlet.
  if (s.turret.present) {
    // The turret's primitives are laid out in its own space and multiplied by this frame, so ring,
    // hatch and mantlet turn with it.
    const Mat4& f = s.turret.frame;
    Vec3 tc = s.turret.centre, ts = s.turret.size;
    b.add(kCylinder, f * boxAt(tc - Vec3(0, ts.y * 0.4f, 0), {ts.x * 0.9f, ts.y * 0.25f, ts.x * 0.9f}), kMetal);
    b.add(kCylinder, f * boxAt(tc, {ts.x, ts.y, ts.z}), paint);
    b.box(tc + Vec3(0, ts.y * 0.1f, ts.z * 0.2f), {ts.x * 0.75f, ts.y * 0.8f, ts.z * 0.75f}, paint, f);
    b.add(kCylinder, f * boxAt(tc + Vec3(ts.x * 0.2f, ts.y * 0.6f, -ts.z * 0.15f), {ts.x * 0.3f, ts.y * 0.25f, ts.x * 0.3f}), dark);
    b.box(tc + Vec3(0, 0, ts.z * 0.5f), {ts.x * 0.35f, ts.y * 0.6f, ts.z * 0.12f}, dark, f);
  }
  if (s.barrel.present) {
    // This frame already leads from the barrel to the vehicle and includes the turret's turn.
    // Multiplying by the turret's frame as well would apply that turn twice.
    const Mat4& f = s.barrel.frame;
    b.add(kCylinder, f * boxAt(s.barrel.centre, s.barrel.size), dark);
    // The muzzle sits at the far end of the cylinder's axis (its +y).
    b.add(kCylinder, f * boxAt(s.barrel.centre + Vec3(0, s.barrel.size.y * 0.46f, 0), {s.barrel.size.x * 1.6f, s.barrel.size.y * 0.1f, s.barrel.size.z * 1.6f}), shade(paint, 0.5f));
  }
}

void buildTruck(const VehicleLook::Source& s, Builder& b) {
  const Vec3 c = s.body.centre, z = s.body.size;
  const Color paint = s.body.color, dark = shade(paint, 0.7f);
  const float bottom = c.y - z.y / 2;
  const float front = c.z + z.z / 2, back = c.z - z.z / 2;
  // The frame rails every part sits on.
  for (float side : {-1.0f, 1.0f})
    b.box({c.x + side * z.x * 0.3f, bottom + z.y * 0.18f, c.z}, {z.x * 0.08f, z.y * 0.2f, z.z * 0.98f}, kMetal);
  // The cab: where content put it, with a hood in front, a windscreen and side windows.
  VehicleLook::Box cab = s.cab;
  // The fallback cab starts 6% of the body's length behind the front and ends 34% behind it.
  if (!cab.present) cab.centre = {c.x, c.y + z.y * 0.6f, front - z.z * 0.2f}, cab.size = {z.x * 0.96f, z.y, z.z * 0.28f};
  Vec3 cc = cab.centre, cs = cab.size;
  float cabBottom = bottom + z.y * 0.28f, cabTop = cc.y + cs.y / 2;
  float cabBack = cc.z - cs.z / 2;
  // The hood fills the space ahead of the cab box and takes over 35% of the cab's own length. With
  // the fallback cab on a body 6 long that is 0.36 + 0.588 = 0.948. The minimum keeps a hood even
  // when the cab box reaches the front or passes it.
  float hoodLen = std::max(0.2f, front - (cc.z + cs.z / 2) + cs.z * 0.35f);
  float cabFront = front - hoodLen;
  b.box({cc.x, (cabBottom + cabTop) / 2, (cabBack + cabFront) / 2}, {cs.x, cabTop - cabBottom, cabFront - cabBack}, paint);
  float hoodTop = cabBottom + (cabTop - cabBottom) * 0.5f;
  b.box({cc.x, (cabBottom + hoodTop) / 2, cabFront + hoodLen / 2}, {cs.x * 0.9f, hoodTop - cabBottom, hoodLen}, paint);
  // The windows lie in the part of the cab above the hood. For a cab from 0 to 2 the hood ends at
  // 1 and the glass spans 1.15 to 1.88.
  float winLow = hoodTop + (cabTop - hoodTop) * 0.15f, winHigh = cabTop - (cabTop - hoodTop) * 0.12f;
  b.box({cc.x, (winLow + winHigh) / 2, cabFront + 0.01f}, {cs.x * 0.86f, winHigh - winLow, 0.04f}, kGlass);
  for (float side : {-1.0f, 1.0f})
    b.box({cc.x + side * (cs.x / 2 + 0.005f), (winLow + winHigh) / 2, cabFront - (cabFront - cabBack) * 0.4f},
          {0.03f, winHigh - winLow, (cabFront - cabBack) * 0.5f}, kGlass);
  b.box({cc.x, cabBottom + (hoodTop - cabBottom) * 0.5f, front + 0.01f}, {cs.x * 0.62f, (hoodTop - cabBottom) * 0.7f, 0.04f}, shade(paint, 0.45f));
  for (float side : {-1.0f, 1.0f})
    b.add(kCylinder, at({cc.x + side * cs.x * 0.38f, cabBottom + (hoodTop - cabBottom) * 0.6f, front + 0.02f}) * alongZ(cs.x * 0.12f, 0.04f), kLamp);
  b.box({c.x, bottom + z.y * 0.2f, front + 0.04f}, {z.x * 1.0f, z.y * 0.12f, 0.08f}, kMetal);
  // The bed: a floor with low side boards behind the cab, under a canvas cover where content has one.
  float bedFront = cabBack - 0.08f, bedBack = back;
  float bedLen = bedFront - bedBack, bedZ = (bedFront + bedBack) / 2;
  float floorY = bottom + z.y * 0.4f;
  b.box({c.x, floorY, bedZ}, {z.x, z.y * 0.08f, bedLen}, dark);
  for (float side : {-1.0f, 1.0f})
    b.box({c.x + side * z.x * 0.48f, floorY + z.y * 0.2f, bedZ}, {z.x * 0.04f, z.y * 0.34f, bedLen}, paint);
  b.box({c.x, floorY + z.y * 0.2f, bedBack + 0.02f}, {z.x, z.y * 0.34f, 0.04f}, paint);
  // This wins over a canvas when both are given. describe() does not set the flag, so it has to be
  // set on the Source before build(). The drum's radius is the smaller of a width and a height
  // limit: a body 2.4 wide and 1.2 high gives min(1.104, 0.9) = 0.9.
  if (s.tanker) {
    // The tank: a drum lying along the bed on two saddles, capped at both ends, a hatch and a
    // walkway on top.
    float r = std::min(z.x * 0.46f, z.y * 0.75f), tankY = floorY + z.y * 0.04f + r;
    Color steel = shade(paint, 1.15f);
    for (float f : {0.2f, 0.8f})
      b.box({c.x, floorY + r * 0.25f, bedBack + bedLen * f}, {z.x * 0.8f, r * 0.5f, 0.12f}, kMetal);
    // The drum's ends lie 0.47 of the bed's length from its middle, exactly where the flattened
    // spheres are centred. Half of each sphere is hidden inside and the rest bulges out by a
    // quarter of the radius.
    b.add(kCylinder, at({c.x, tankY, bedZ}) * alongZ(r * 2, bedLen * 0.94f), steel);
    for (float end : {-1.0f, 1.0f})
      b.add(kSphere, at({c.x, tankY, bedZ + end * bedLen * 0.47f}) * glm::scale(Mat4(1), Vec3(r * 2, r * 2, r * 0.5f)), steel);
    b.add(kCylinder, boxAt({c.x, tankY + r, bedZ + bedLen * 0.2f}, {r * 0.6f, 0.12f, r * 0.6f}), kMetal);
    b.box({c.x, tankY + r + 0.02f, bedZ - bedLen * 0.1f}, {r * 0.5f, 0.04f, bedLen * 0.5f}, kMetal);
  } else if (s.canvas.present) {
    Color cloth = s.canvas.color;
    float coverTop = s.canvas.centre.y + s.canvas.size.y / 2;
    // The walls stop where the arch begins, so that its crown lands on the canvas box's top. A
    // canvas 2.5 wide with its top at 3 has walls up to 2.45 and an arch 0.55 high.
    float wallTop = coverTop - s.canvas.size.x * 0.22f;
    b.box({c.x, (floorY + wallTop) / 2, bedZ}, {z.x * 0.97f, wallTop - floorY, bedLen * 0.98f}, cloth);
    // The inner scale acts before the cylinder is laid along z, where its own z becomes the
    // vertical. That makes the cross-section an ellipse, whose lower half disappears inside the
    // walls.
    b.add(kCylinder, at({c.x, wallTop, bedZ}) * alongZ(1, bedLen * 0.98f) * glm::scale(Mat4(1), Vec3(z.x * 0.97f, 1, s.canvas.size.x * 0.44f)), cloth);
    for (int k = 0; k < 3; ++k)
      b.add(kCylinder, at({c.x, wallTop, bedBack + bedLen * (0.12f + 0.38f * static_cast<float>(k))}) * alongZ(1, 0.06f) *
                           glm::scale(Mat4(1), Vec3(z.x * 0.99f, 1, s.canvas.size.x * 0.46f)), shade(cloth, 0.8f));
  }
  // Six wheels: the front pair steers; the rear axle's pair has a twin ahead of it that rolls with it.
  const float width = wheelWidth(s);
  for (size_t i = 0; i < s.wheels.size(); ++i) {
    const auto& w = s.wheels[i];
    b.wheel(w.position, s.wheelRadius, width, w.spin, w.steer);
    // Any wheel behind the body's centre counts as rear.
    bool rear = w.position.z < c.z;
    if (rear) {
      // The twin is drawn from the rear wheel's state and has none of its own. Tyres are 2 radii
      // across, so a spacing of 2.15 leaves a gap of 0.15 radius. The guard below is centred
      // between the two and, at 4.6 radii, overhangs their 4.15 radii at both ends.
      Vec3 twin = w.position + Vec3(0, 0, s.wheelRadius * 2.15f);
      b.wheel(twin, s.wheelRadius, width, w.spin, 0);
    }
    float side = w.position.x < c.x ? -1.0f : 1.0f;
    float guardLen = rear ? s.wheelRadius * 4.6f : s.wheelRadius * 2.3f;
    float guardZ = rear ? w.position.z + s.wheelRadius * 1.07f : w.position.z;
    b.box({w.position.x + side * 0.02f, w.position.y + s.wheelRadius + 0.08f, guardZ}, {width * 1.25f, 0.06f, guardLen}, kMetal);
  }
}

}  // namespace

bool VehicleLook::replaces(const std::string& n) {
  static const std::array<const char*, 10> names = {"Body", "Cabin", "Spare", "Turret", "Barrel",
                                                    "TrackL", "TrackR", "Cab", "Canvas", "Wheel"};
  for (const char* k : names)
    if (n == k) return true;
  // The length check matters because all_of is true for an empty range. "Wheel12" passes here,
  // while "Wheels" and "Wheel1a" do not.
  if (n.rfind("Wheel", 0) == 0 && n.size() > 5 && std::all_of(n.begin() + 5, n.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
    return true;
  return false;
}

std::optional<VehicleLook::Source> VehicleLook::describe(GameObject& root) {
  Transform& rt = root.transform();
  Transform* body = rt.find("Body");
  if (!body) return std::nullopt;
  Source s;
  // The order decides when several of these parts exist: a turret beats a cab, and a cab beats a
  // cabin.
  if (rt.find("Turret")) s.kind = Kind::Tank;
  else if (rt.find("Cab")) s.kind = Kind::Truck;
  else if (rt.find("Cabin")) s.kind = Kind::Jeep;
  else return std::nullopt;

  // Takes world space into the root's, so the vehicle's own position and heading drop out of the
  // part frames.
  Mat4 toRoot = rt.worldToLocal();
  // Fills `out` from a part that exists and has a Renderer. Otherwise it returns false and leaves
  // `present` false, which the builders check before using an optional part.
  auto read = [&](Transform* t, Box& out) {
    if (!t) return false;
    Renderer* r = t->gameObject().getComponent<Renderer>();
    if (!r) return false;
    out.frame = toRoot * t->localToWorld();
    out.color = r->color();
    out.size = r->size;
    out.centre = r->offset;
    // Parts that sit straight in the vehicle are kept in its own space.
    if (t->localRotation() == Quat(1, 0, 0, 0) && t->parent() == &rt && t->localScale() == Vec3(1)) {
      // The part's position moves into the centre and the frame becomes identity, so the centre
      // alone is in vehicle space. The builders read the body, tracks, cab and canvas without
      // their frames and so rely on this case.
      out.centre = t->localPosition() + r->offset;
      out.frame = Mat4(1);
    }
    out.present = true;
    return true;
  };
  // The body must be readable because the other measurements are taken from it. The results of the
  // reads below can be ignored, as `present` records them.
  if (!read(body, s.body)) return std::nullopt;
  read(rt.find("Cabin"), s.cabin);
  read(rt.find("Spare"), s.spare);
  read(rt.find("Turret"), s.turret);
  read(rt.find("Turret/Barrel"), s.barrel);
  read(rt.find("TrackL"), s.trackL);
  read(rt.find("TrackR"), s.trackR);
  read(rt.find("Cab"), s.cab);
  read(rt.find("Canvas"), s.canvas);

  if (auto* car = root.getComponent<CarController>()) {
    s.wheelRadius = car->wheelRadius;
    s.wheels = car->wheelStates();
  }
  if (s.wheels.empty()) {
    // Not in the physics world (a showroom piece, a parked prop): the wheels where content put them.
    for (Transform* t : rt.children()) {
      const std::string& n = t->gameObject().name();
      // A bare "Wheel" is one that replaces() accepts, but a wheel placed here needs a number
      // after the name.
      if (n.rfind("Wheel", 0) != 0 || !replaces(n) || n == "Wheel") continue;
      if (Renderer* r = t->gameObject().getComponent<Renderer>()) {
        // The larger of x and z is taken as the diameter, so 0.8 by 0.8 gives 0.4. There is one
        // radius for the whole vehicle, and the last wheel read sets it.
        s.wheelRadius = std::max(r->size.x, r->size.z) / 2;
        s.wheels.push_back({t->localPosition() + r->offset, 0, 0});
      }
    }
    if (auto* car = root.getComponent<CarController>(); car && s.wheels.empty()) {
      s.wheelRadius = car->wheelRadius;
      // The controller's mount points are the last resort. Each wheel hangs the suspension's rest
      // length below its mount, with no spin or steering.
      for (const Vec3& p : car->wheelPositions) s.wheels.push_back({p - Vec3(0, car->suspensionRestLength, 0), 0, 0});
    }
  }
  return s;
}

std::vector<VehicleLook::Part> VehicleLook::build(const Source& s) {
  Builder b;
  switch (s.kind) {
    case Kind::Jeep: buildJeep(s, b); break;
    case Kind::Tank: buildTank(s, b); break;
    case Kind::Truck: buildTruck(s, b); break;
  }
  // `parts` is a member of a local, which a plain return would copy; the move hands the list over.
  return std::move(b.parts);
}

}  // namespace mp
