#include "hud/color_picker.h"

#include "platform/engine.h"
#include "platform/gui.h"
#include "platform/input.h"

#include <cmath>

namespace mp {

void ColorPicker::awake() {
  if (!colorPicker) return;
  colorPicker->apply();
  displayPicker = colorPicker;
  textureWidth = colorPicker->width();
  textureHeight = colorPicker->height();
}

void ColorPicker::onGui() {
  if (!displayPicker) return;
  const EngineSettings& screen = Engine::current().settings();
  const auto screenHeight = static_cast<int32_t>(screen.screenHeight);
  positionLeft = static_cast<int32_t>(screen.screenWidth) - textureWidth;
  positionTop = screenHeight - textureHeight;
  if (!showPicker) return;
  GuiRect rect{static_cast<float>(positionLeft), static_cast<float>(positionTop), static_cast<float>(textureWidth),
               static_cast<float>(textureHeight)};
  if (!Gui::repeatButton(rect, displayPicker)) return;
  clickDown = true;
  // Held means the pointer is inside the picker, so both parts are finite and small.
  Vec2 p = Input::pointerPosition();
  const auto x = static_cast<int64_t>(std::trunc(p.x)), y = static_cast<int64_t>(std::trunc(p.y));
  // The row is pointer y - textureHeight, negative inside the picker: a repeating picture reads the
  // row under the pointer, a clamped one its bottom row. The column at the right edge is one past
  // the picture; the wrap mode brings it back too.
  Color c = displayPicker->getPixel(x - positionLeft, y - screenHeight + positionTop);
  setColor = c;
  lastSetColor = c;
}

void ColorPicker::registerType() {
  ClassBuilder<ColorPicker>("ColorPicker")
      .field("showPicker", &ColorPicker::showPicker)
      .field("setColor", &ColorPicker::setColor)
      .field("colorPicker", &ColorPicker::colorPicker)
      .field("clickDown", &ColorPicker::clickDown)
      .field("lastSetColor", &ColorPicker::lastSetColor)
      .field("displayPicker", &ColorPicker::displayPicker)
      .field("positionLeft", &ColorPicker::positionLeft)
      .field("positionTop", &ColorPicker::positionTop)
      .field("textureWidth", &ColorPicker::textureWidth)
      .field("textureHeight", &ColorPicker::textureHeight);
}

}  // namespace mp
