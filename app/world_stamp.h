// What the driver and its button presses find in the world once and then hold by handle: found
// again only once an object or component has come or gone.
#pragma once

#include "platform/handle.h"

#include <cstdint>

namespace mp {

/// A look at the world's entities.
class WorldStamp {
 public:
  /// True, with the look taken again, when an entity was made or destroyed since the last look
  /// (and at the first).
  bool changed() {
    uint64_t made = HandleTable::madeCount();
    size_t live = HandleTable::liveCount();
    if (taken_ && made == made_ && live == live_) return false;
    taken_ = true, made_ = made, live_ = live;
    return true;
  }

 private:
  bool taken_ = false;
  uint64_t made_ = 0;
  size_t live_ = 0;
};

}  // namespace mp
