// The parking counter that the vehicle-mode parking targets share. It is static so that it
// survives scene loads; every path that ends or leaves a level sets it back to 0.
#pragma once

#include "platform/component.h"

#include <cstdint>

namespace mp {

class StaticVariable : public Component {
 public:
  /// Parkings of the running level; 0 when the program starts.
  static int32_t count;

  static void registerType();
};

}  // namespace mp
