// The local poses of a transform and of every transform above it, kept bit for bit. A world pose
// is a function of exactly these, so a follower that finds them as it left them last frame knows
// that what it would write is what is already there, and may skip the work.
#pragma once

#include "platform/object.h"

#include <vector>

namespace mp {

class PoseChain {
 public:
  /// Whether `t` and its parents hold exactly the local poses taken last time, to the bit (a zero's
  /// sign and a NaN's payload count), with as many levels above it.
  bool same(const Transform& t) const {
    size_t i = 0;
    for (const Transform* p = &t; p; p = p->parent(), ++i)
      if (i >= locals_.size() || !locals_[i].is(*p)) return false;
    return i == locals_.size();
  }
  /// Keeps the local poses of `t` and its parents.
  void take(const Transform& t) {
    locals_.clear();
    for (const Transform* p = &t; p; p = p->parent()) locals_.push_back(Local::of(*p));
  }

 private:
  struct Local {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
    static Local of(const Transform& t) { return {t.localPosition(), t.localRotation(), t.localScale()}; }
    bool is(const Transform& t) const {
      return math::sameBits(position, t.localPosition()) && math::sameBits(rotation, t.localRotation()) &&
             math::sameBits(scale, t.localScale());
    }
  };
  std::vector<Local> locals_;  ///< the transform first, then each parent up to the root
};

}  // namespace mp
