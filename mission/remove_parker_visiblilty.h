// Hides and shows the painted markings of a parking spot (on the object the parking rays hit).
#pragma once

#include "platform/camera.h"
#include "platform/component.h"

#include <vector>

namespace mp {

class RemoveParkerVisiblilty : public Component {
 public:
  void RemoveVisibility();
  void AddVisibility();
  static void registerType();

 private:
  /// Switches every marking that still exists on or off.
  void setShown(bool on);

  /// The spot's painted markings.
  std::vector<Ref<Renderer>> Renders;
};

}  // namespace mp
