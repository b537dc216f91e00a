// What the capsule mover's queries may pass over before Bullet's narrow phase, shared by its source
// and its tests only. Both tests bound the true distance between two shapes from below by the gap
// between their bounding boxes, so they never pass over anything the narrow phase would have acted on.
#pragma once

#include <LinearMath/btVector3.h>

namespace mp::mover {

/// A gap that Bullet's narrow phase cannot see closed. A sweep's time of impact stops within a
/// millimetre of contact and a contact test acts only on a negative distance; GJK's error on the
/// shapes a level holds (up to about a thousand units across, in floats) stays far below a tenth of
/// a millimetre. So two shapes whose boxes are further apart than this on some axis are apart for
/// the narrow phase too.
inline constexpr double kClearGap = 0.005;

/// The earliest share (0..1) of a sweep moving box A by `d` at which it comes within kClearGap of
/// box B on every axis; 2 when it never does. Boxes or a sweep that are no numbers give 0 (near).
double firstNear(const btVector3& aMin, const btVector3& aMax, const btVector3& d, const btVector3& bMin,
                 const btVector3& bMax);

}  // namespace mp::mover
