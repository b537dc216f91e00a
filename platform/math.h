// Vectors, rotations and interpolation with the game's spatial conventions: left-handed, y up,
// z forward, x right; a positive yaw turns clockwise seen from above; Euler angles in degrees,
// applied z, then x, then y. GLM does the arithmetic underneath.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstring>
#include <string>
#include <type_traits>

namespace mp {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;
using Mat4 = glm::mat4;

/// An RGBA colour, each part 0 to 1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

namespace math {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

inline const Vec3 kForward{0, 0, 1};
inline const Vec3 kUp{0, 1, 0};
inline const Vec3 kRight{1, 0, 0};

/// The identity rotation.
inline Quat identity() { return Quat(1, 0, 0, 0); }

/// Whether two numbers, vectors or rotations are the same to the bit: a zero's sign and a NaN's
/// payload count, as they do for whatever is computed from them. (Not for types with padding.)
template <class T>
bool sameBits(const T& a, const T& b) {
  if constexpr (!std::is_floating_point_v<T>)
    static_assert(sizeof(T) == T::length() * sizeof(typename T::value_type), "no padding between the parts");
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

/// Rotation from Euler angles in degrees, applied z, then x, then y.
Quat euler(const Vec3& degrees);
inline Quat euler(float x, float y, float z) { return euler(Vec3(x, y, z)); }
/// Euler angles in degrees of a rotation, each in [0, 360).
Vec3 eulerAngles(const Quat& q);
/// Rotation by `degrees` about `axis`: clockwise seen from the tip of the axis looking back at the
/// origin, as the frame is left-handed (a positive turn about up is clockwise from above).
Quat angleAxis(float degrees, const Vec3& axis);
/// Rotation whose forward (+z) is `forward` and whose up is as close to `up` as it can be; facing
/// straight up or down it keeps heading 0 (right stays +x); a zero forward gives the identity.
Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
/// The same, except that a zero forward (nothing to look along) gives `keep`: a rotation that has
/// no direction to face stays as it is rather than snapping to heading 0.
Quat lookRotation(const Vec3& forward, const Vec3& up, const Quat& keep);
/// Smallest rotation turning direction `from` into direction `to`.
Quat fromToRotation(const Vec3& from, const Vec3& to);

float clamp01(float t);
float clamp(float v, float lo, float hi);
/// a + (b - a) * t with t clamped to [0, 1].
float lerp(float a, float b, float t);
Vec3 lerp(const Vec3& a, const Vec3& b, float t);
Color lerp(const Color& a, const Color& b, float t);
/// Difference b - a wrapped into (-180, 180].
float deltaAngle(float a, float b);
/// a + deltaAngle(a, b) * t, t clamped to [0, 1]: 350 -> 10 by 0.5 gives 360.
float lerpAngle(float a, float b, float t);
/// Spherical interpolation of rotations, t clamped to [0, 1].
Quat slerp(const Quat& a, const Quat& b, float t);
/// Rotation from `from` towards `to` by at most `maxDegrees`.
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees);
/// Angle in degrees between two rotations.
float angle(const Quat& a, const Quat& b);
/// Angle in degrees between two directions.
float angle(const Vec3& a, const Vec3& b);
/// Moves `current` towards `target` by at most `maxDelta`.
float moveTowards(float current, float target, float maxDelta);
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
/// Angle in (-180, 180] wrapped from any value.
float wrapAngle(float degrees);
/// Angle wrapped into [0, 360).
float repeatAngle(float degrees);

float length(const Vec3& v);
float distance(const Vec3& a, const Vec3& b);
Vec3 normalize(const Vec3& v);  ///< zero stays zero
float dot(const Vec3& a, const Vec3& b);
/// Cross product in the left-handed frame: cross(right, up) == forward.
Vec3 cross(const Vec3& a, const Vec3& b);

/// Local-to-world matrix of a position, rotation and scale.
Mat4 trs(const Vec3& position, const Quat& rotation, const Vec3& scale);

/// Shortest text that reads back the same value ("1", "0.5", "3.14159"); plain decimal from 1e-5
/// up to 1e15, exponent form ("1e+20", "1e-07") outside; negative zero reads "0".
std::string formatFloat(double v);

}  // namespace math
}  // namespace mp
