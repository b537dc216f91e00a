// The steps the vehicle-mode parking targets share: the frame-counted gauge with its parking step,
// and the level completion of the general targets.
#pragma once

#include "platform/component.h"

namespace mp {

class Collider;

namespace parking {

/// Looks down from `target` for the level's spot and fills the shared gauge by 0.01 a frame. When
/// the gauge reads exactly 1 (the 101st frame over the spot) and the level has no result yet, the
/// vehicle parks: it is frozen, its marker and the spot's collider go off, the shared counter rises
/// and the hand-over is scheduled on `target`. True when it parked this frame.
bool frameGauge(Component& target);

/// Completes the level: the success panel, the minimap off, the counter back to 0, the controls
/// off by the mode, and the per-mode unlock entry raised.
void succesPart();

/// Stops the car that `from` sits on: its car controller (on `from` or above it) switched off and
/// out of the player's control; false when there is none.
bool stopCar(const Component& from);

/// Switches end position `p` off and writes the hand-over's log line; false when it is missing.
bool leaveEndPosition(const std::vector<Ref<GameObject>>& endPositions, int p);

/// The vehicle that a car level hands over from at a parking, by the level's place in its
/// controller's range (0 to 9); the vehicle handed to is the one after it.
int handedFrom(int levelInRange);
/// Switches end position `n` on; false when it is missing.
bool showEndPosition(const std::vector<Ref<GameObject>>& endPositions, int n);
/// Switches the marker (the first child) of the vehicle that `target` sits on back on; false when
/// the vehicle or its marker is missing.
bool showMarker(Component& target);
/// Vehicle `n` takes over: its parking target, then its car controller, switched on; false when
/// either is missing.
bool takeOver(const std::vector<Ref<GameObject>>& vehicles, int n);

}  // namespace parking
}  // namespace mp
