// An on-screen colour picker in the bottom-right corner of the screen, drawn in the GUI pass from a
// picture of colours. While the player holds the pointer on it, it samples the picture under the
// pointer every pass; the picture's wrap mode decides which row is read (see onGui).
#pragma once

#include "platform/component.h"
#include "platform/texture.h"

namespace mp {

class ColorPicker : public Component {
 public:
  bool showPicker = false;
  /// The last sampled colour.
  Color setColor{0, 0, 0, 0};
  /// The picture to pick from.
  Texture* colorPicker = nullptr;
  /// True from the first sample on; never cleared.
  bool clickDown = false;
  Color lastSetColor{0, 0, 0, 0};

  /// Uploads the picture and notes its size; without a picture the picker does nothing.
  void awake() override;
  void onGui() override;
  static void registerType();

 private:
  Texture* displayPicker = nullptr;
  /// Top-left corner in GUI pixels (y down from the top of the screen).
  int32_t positionLeft = 0, positionTop = 0;
  int32_t textureWidth = 0, textureHeight = 0;
};

}  // namespace mp
