// Switching one component where it sits in a vehicle's or a rider's hierarchy: the vehicle-mode
// steps switch the parking target below a vehicle, and the car or the rider's controllers above
// the collider that reached a spot. Switched-off objects count: a vehicle waiting its turn is one.
#pragma once

#include "platform/component.h"

namespace mp {

/// Switches the component of type T on `root` or below it on or off; null when there is none.
template <class T>
T* switchBelow(GameObject* root, bool on) {
  T* c = root ? root->getComponentInChildren<T>(true) : nullptr;
  if (c) c->setEnabled(on);
  return c;
}

/// Switches the component of type T on `from` or above it on or off; null when there is none.
template <class T>
T* switchAbove(const GameObject& from, bool on) {
  T* c = from.getComponentInParent<T>(true);
  if (c) c->setEnabled(on);
  return c;
}

}  // namespace mp
