// Scene pieces that hold no data and do nothing, kept so that scenes placing them load, and the
// editor annotation that puts a titled separator above a field.
#pragma once

#include "platform/component.h"

#include <string>

namespace mp {

/// A field annotation for the scene editor: a separator line with a title above the field.
struct SeparatorAttribute {
  std::string title;
  SeparatorAttribute() = default;
  explicit SeparatorAttribute(std::string t) : title(std::move(t)) {}
};

class ControlsUIManager : public Component {
 public:
  static void registerType();
};

class TestCompression : public Component {
 public:
  static void registerType();
};

}  // namespace mp
