// Gives an object a colour picked at random from a list, once, at scene start, in one material slot
// of its own renderer (the run's seeded random numbers decide which).
#pragma once

#include "platform/component.h"

#include <vector>

namespace mp {

class RandomColor : public Component {
 public:
  std::vector<Color> Colors;
  /// Which material slot of the renderer on this object to colour.
  int32_t MatIndex = 0;

  /// Needs a mesh renderer with slot MatIndex and a non-empty list; otherwise does nothing.
  void start() override;
  static void registerType();
};

}  // namespace mp
