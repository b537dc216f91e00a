// Switches the banners as the object that carries it comes and goes: the medium rectangle while it
// is enabled, the small banner at the top once it is disabled.
#pragma once

#include "platform/component.h"

namespace mp {

class BigBanner : public Component {
 public:
  void onEnable() override;
  void onDisable() override;

  static void registerType();
};

}  // namespace mp
