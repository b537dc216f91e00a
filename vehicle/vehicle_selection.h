// The steps both level controllers take to make an entry of their `vehicles` the player's current
// one: its end position and the vehicle on, the minimap arrow at it, its first child (the marker) on.
#pragma once

#include "platform/object.h"

#include <vector>

namespace mp::selection {

/// Runs the four steps for entry `num`; returns the vehicle when all of them ran, or null when a
/// missing entry, arrow holder or marker stopped them.
GameObject* show(const std::vector<Ref<GameObject>>& endPositions, const std::vector<Ref<GameObject>>& vehicles,
                 int num);

}  // namespace mp::selection
