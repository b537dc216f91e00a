#include "platform/math.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace mp::math {

namespace {
constexpr double kPiD = 3.14159265358979323846;

// In double: the squares of parts past about 1e19 overflow a float long before the length does.
double lengthD(const Vec3& v) {
  double x = v.x, y = v.y, z = v.z;
  return std::sqrt(x * x + y * y + z * z);
}

/// normalize() of a vector whose lengthD() is `l`.
Vec3 scaledBy(const Vec3& v, double l) { return l > 1e-12 ? Vec3(glm::dvec3(v) / l) : Vec3(0); }

/// angleAxis() about an axis of length one. The world axes are such: normalising one gives it
/// back to the bit (a length of exactly 1 divides nothing away), so they skip that step.
Quat turnAbout(float degrees, const Vec3& unitAxis) { return glm::angleAxis(degrees * kDeg2Rad, unitAxis); }
}  // namespace

Quat angleAxis(float degrees, const Vec3& axis) {
  // The rotation matrices are the usual ones; in a left-handed frame they read as clockwise
  // turns seen from the tip of the axis, which is what makes a positive yaw clockwise from above.
  return turnAbout(degrees, normalize(axis));
}

Quat euler(const Vec3& d) {
  return turnAbout(d.y, kUp) * turnAbout(d.x, kRight) * turnAbout(d.z, kForward);
}

Vec3 eulerAngles(const Quat& qIn) {
  // Near a pitch of 90 degrees yaw and roll come from matrix entries that shrink with cos(pitch),
  // so the decomposition runs in double and snaps to straight up or down only within float noise.
  glm::dmat3 m = glm::mat3_cast(glm::normalize(glm::dquat(qIn)));
  // Decompose R = Ry * Rx * Rz; glm is column-major, m[col][row]. R[1][2] is -sin(x), and
  // R[0][2], R[2][2] are sin(y) cos(x), cos(y) cos(x).
  double sx = -m[2][1];
  double cx = std::hypot(m[2][0], m[2][2]);
  double x, y, z;
  if (cx > 1e-5) {
    x = std::atan2(sx, cx);
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Straight up or down, yaw and roll turn about the same line: put all the turn into yaw.
    x = sx > 0 ? kPiD / 2 : -kPiD / 2;
    z = 0;
    y = std::atan2(-m[0][2], m[0][0]);
  }
  auto degrees = [](double radians) { return repeatAngle(static_cast<float>(radians * (180.0 / kPiD))); };
  return Vec3(degrees(x), degrees(y), degrees(z));
}

Quat lookRotation(const Vec3& forwardIn, const Vec3& upIn) {
  Vec3 f = normalize(forwardIn);
  // A normalised vector is zero, about one long, or no number: only zero is too short to face.
  if (f == Vec3(0)) return identity();
  // World up (the usual case) is its own normalised form, to the bit.
  Vec3 up = upIn == kUp ? upIn : normalize(upIn);
  Vec3 r = cross(up, f);
  double lr = lengthD(r);
  if (static_cast<float>(lr) < 1e-6f) {
    // Forward parallel to up. A level forward keeps world up on top; straight up or down keeps
    // heading 0 (right stays +x), as a view tipped from level without turning would, so looking
    // up does not flip the view round to heading 180.
    Vec3 ref = std::abs(f.y) < 0.9f ? kUp : (f.y > 0 ? -kForward : kForward);
    r = cross(ref, f);
    if (length(r) < 1e-6f) r = kRight;
    lr = lengthD(r);
  }
  r = scaledBy(r, lr);
  Vec3 u = cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

Quat lookRotation(const Vec3& forward, const Vec3& up, const Quat& keep) {
  // Written so that a forward that is no number keeps the rotation too.
  if (!(length(forward) >= 1e-6f)) return keep;
  return lookRotation(forward, up);
}

Quat fromToRotation(const Vec3& from, const Vec3& to) {
  // The half-way quaternion (1 + cos, sin * axis) keeps turns far smaller than any threshold on
  // the dot product would; only exact opposites need an axis chosen.
  glm::dvec3 a = glm::dvec3(from), b = glm::dvec3(to);
  double la = glm::length(a), lb = glm::length(b);
  if (la < 1e-12 || lb < 1e-12) return identity();
  a /= la;
  b /= lb;
  double d = glm::dot(a, b);
  glm::dvec3 c = glm::cross(a, b);
  if (d < 0 && glm::length(c) < 1e-9) {
    glm::dvec3 axis = glm::cross(glm::dvec3(kRight), a);
    if (glm::length(axis) < 1e-6) axis = glm::cross(glm::dvec3(kUp), a);
    axis = glm::normalize(axis);
    return Quat(0, static_cast<float>(axis.x), static_cast<float>(axis.y), static_cast<float>(axis.z));
  }
  return Quat(glm::normalize(glm::dquat(1 + d, c.x, c.y, c.z)));
}

float clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }
float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * clamp01(t); }
Color lerp(const Color& a, const Color& b, float t) {
  return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

float repeatAngle(float d) {
  float r = std::fmod(d, 360.0f);
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

float wrapAngle(float d) {
  float r = repeatAngle(d);
  if (r > 180.0f) r -= 360.0f;
  return r;
}

float deltaAngle(float a, float b) { return wrapAngle(b - a); }
float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

Quat slerp(const Quat& a, const Quat& b, float t) { return glm::normalize(glm::slerp(a, b, clamp01(t))); }

// Both angles come from atan2 of sine and cosine: acos of a float dot product cannot tell
// turns below about 0.05 degrees from none, and rotateTowards steps by such turns every frame.
float angle(const Quat& a, const Quat& b) {
  glm::dquat d = glm::conjugate(glm::dquat(a)) * glm::dquat(b);
  double s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return static_cast<float>(2.0 * std::atan2(s, std::abs(d.w)) * (180.0 / kPiD));
}

float angle(const Vec3& a, const Vec3& b) {
  glm::dvec3 da(a), db(b);
  if (glm::length(da) < 1e-9 || glm::length(db) < 1e-9) return 0;
  return static_cast<float>(std::atan2(glm::length(glm::cross(da, db)), glm::dot(da, db)) * (180.0 / kPiD));
}

Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float a = angle(from, to);
  if (a < 1e-6f) return to;
  return slerp(from, to, std::min(1.0f, maxDegrees / a));
}

float moveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
  Vec3 d = target - current;
  float l = length(d);
  if (l <= maxDelta || l < 1e-9f) return target;
  return current + d / l * maxDelta;
}

float length(const Vec3& v) { return static_cast<float>(lengthD(v)); }
float distance(const Vec3& a, const Vec3& b) { return length(a - b); }
Vec3 normalize(const Vec3& v) { return scaledBy(v, lengthD(v)); }
float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  // The component formula is the same in either handedness; only its picture differs.
  return glm::cross(a, b);
}

Mat4 trs(const Vec3& p, const Quat& r, const Vec3& s) {
  Mat4 m = glm::translate(Mat4(1.0f), p) * glm::mat4_cast(r);
  return glm::scale(m, s);
}

std::string formatFloat(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  // Negative zero included: a label or log line never shows "-0".
  if (v == 0) return "0";
  // Shortest digits that read back, laid out in plain decimal across the range players and logs
  // see; to_chars alone would pick whichever layout is shorter and print 100000 as "1e+05".
  auto shortest = [](auto x) {
    using T = decltype(x);
    // The bounds in the printed type, so that 1e-5f counts as 1e-5 though it lies just below it.
    bool plain = std::abs(x) >= T(1e-5) && std::abs(x) < T(1e15);
    char buf[400];
    auto layout = plain ? std::chars_format::fixed : std::chars_format::scientific;
    auto res = std::to_chars(buf, buf + sizeof buf, x, layout);
    return std::string(buf, res.ptr);
  };
  // A float widened to double prints as the float it was: 0.1f reads "0.1".
  if (std::abs(v) <= std::numeric_limits<float>::max()) {
    float f = static_cast<float>(v);
    if (static_cast<double>(f) == v) return shortest(f);
  }
  return shortest(v);
}

}  // namespace mp::math
