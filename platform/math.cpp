#include "platform/math.h"

#include <glm/gtc/matrix_transform.hpp>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace mp::math {

Quat angleAxis(float degrees, const Vec3& axis) {
  // The rotation matrices are the usual ones; in a left-handed frame they read as clockwise
  // turns looking along the axis, which is what makes a positive yaw clockwise from above.
  return glm::angleAxis(degrees * kDeg2Rad, normalize(axis));
}

Quat euler(const Vec3& d) {
  return angleAxis(d.y, kUp) * angleAxis(d.x, kRight) * angleAxis(d.z, kForward);
}

Vec3 eulerAngles(const Quat& qIn) {
  Quat q = glm::normalize(qIn);
  // Decompose R = Ry * Rx * Rz. Row 2 column 1 of R is -sin(x).
  glm::mat3 m = glm::mat3_cast(q);
  // glm is column-major: m[col][row].
  float sx = -m[2][1];
  sx = std::clamp(sx, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down: put all the turn into y.
    z = 0;
    y = std::atan2(-m[0][2], m[0][0]);
  }
  return Vec3(repeatAngle(x * kRad2Deg), repeatAngle(y * kRad2Deg), repeatAngle(z * kRad2Deg));
}

Quat lookRotation(const Vec3& forwardIn, const Vec3& upIn) {
  Vec3 f = normalize(forwardIn);
  if (length(f) < 1e-6f) return identity();
  Vec3 up = normalize(upIn);
  Vec3 r = cross(up, f);
  if (length(r) < 1e-6f) {
    // Forward parallel to up: choose any right perpendicular to forward.
    r = cross(std::abs(f.y) < 0.9f ? kUp : kForward, f);
    if (length(r) < 1e-6f) r = kRight;
  }
  r = normalize(r);
  Vec3 u = cross(f, r);
  glm::mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

Quat fromToRotation(const Vec3& from, const Vec3& to) {
  Vec3 a = normalize(from), b = normalize(to);
  float d = dot(a, b);
  if (d > 0.999999f) return identity();
  if (d < -0.999999f) {
    Vec3 axis = glm::cross(kRight, a);
    if (length(axis) < 1e-6f) axis = glm::cross(kUp, a);
    return glm::angleAxis(kPi, normalize(axis));
  }
  return glm::normalize(glm::rotation(a, b));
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

float angle(const Quat& a, const Quat& b) {
  float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
  return 2.0f * std::acos(d) * kRad2Deg;
}

float angle(const Vec3& a, const Vec3& b) {
  float la = length(a), lb = length(b);
  if (la < 1e-9f || lb < 1e-9f) return 0;
  return std::acos(std::clamp(dot(a, b) / (la * lb), -1.0f, 1.0f)) * kRad2Deg;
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

float length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float distance(const Vec3& a, const Vec3& b) { return length(a - b); }
Vec3 normalize(const Vec3& v) {
  float l = length(v);
  return l > 1e-12f ? v / l : Vec3(0);
}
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
  if (v == 0) return "0";
  float f = static_cast<float>(v);
  char buf[64];
  std::to_chars_result res;
  if (static_cast<double>(f) == v) {
    res = std::to_chars(buf, buf + sizeof buf, f);
  } else {
    res = std::to_chars(buf, buf + sizeof buf, v);
  }
  return std::string(buf, res.ptr);
}

}  // namespace mp::math
