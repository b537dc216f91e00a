// The user-interface model: canvases, a rect layout against the screen size, text labels, images
// with a fill amount, buttons with click bindings, sliders and toggles. The window draws it and
// turns mouse clicks into clicks here; scenarios and the driver click through the same path.
//
// Setting a slider's value or a toggle's state from code never runs its change handler; only a
// player's action does (UI::slide, UI::setToggle, a click).
#pragma once

#include "platform/component.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mp {

/// A screen rectangle in pixels, y up from the bottom.
struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
  Vec2 center() const { return {x + w / 2, y + h / 2}; }
};

/// The root of a drawn UI tree. Disabling the canvas hides it and its elements take no clicks,
/// while its objects stay active.
class Canvas : public Component {
 public:
  int sortOrder = 0;
  /// The layout is made for this screen size and scaled to the real one.
  float referenceWidth = 1280, referenceHeight = 720;
  static void registerType();
};

/// Where an element sits in its parent's rectangle: anchors (0..1 of the parent), a pivot, an
/// offset and a size in reference pixels. Only x and y of each vector are used.
class RectLayout : public Component {
 public:
  Vec3 anchorMin{0.5f, 0.5f, 0};
  Vec3 anchorMax{0.5f, 0.5f, 0};
  Vec3 pivot{0.5f, 0.5f, 0};
  Vec3 position{0, 0, 0};  ///< offset of the pivot from the anchors' reference point
  Vec3 size{100, 100, 0};  ///< added to the anchors' span
  static void registerType();
};

/// A text label.
class Label : public Component {
 public:
  std::string text;
  float fontSize = 24;
  Color color{1, 1, 1, 1};
  /// 0 left, 1 centre, 2 right.
  int32_t alignment = 1;
  bool raycastTarget = false;
  const std::string& getText() const { return text; }
  void setText(const std::string& t) { text = t; }
  static void registerType();
};

/// A coloured (optionally textured) rectangle, filled to a fraction: a panel, a gauge, a bar.
class Image : public Component {
 public:
  Color color{1, 1, 1, 1};
  /// Name of a texture (a sprite file, or a camera's render texture); empty: flat colour.
  std::string sprite;
  /// Whether it takes clicks (a panel or an overlay blocks what lies under it).
  bool raycastTarget = true;
  /// 0 horizontal, 1 vertical, 2 radial.
  int32_t fillMethod = 0;
  float fill() const { return fill_; }
  /// Clamped to 0..1.
  void setFill(float f);
  static void registerType();

 private:
  float fill_ = 1;
};

/// One handler bound to a button click or a change: an operation of a component, with an optional
/// argument (a number, a text or an object). `dynamic` handlers get the slider's value or the
/// toggle's state instead.
struct UiBinding {
  Ref<Component> target;
  std::string operation;
  Value argument;
  bool dynamic = false;
};

class Button : public Component {
 public:
  bool interactable = true;
  std::vector<UiBinding> onClick;
  static void registerType();
};

class Slider : public Component {
 public:
  float min = 0, max = 1;
  bool wholeNumbers = false;
  std::vector<UiBinding> onValueChanged;
  float value() const { return value_; }
  /// From code: clamped, no handler runs.
  void setValue(float v);
  static void registerType();

 private:
  float value_ = 0;
};

class Toggle : public Component {
 public:
  std::vector<UiBinding> onValueChanged;
  bool isOn() const { return on_; }
  /// From code: no handler runs.
  void setIsOn(bool on) { on_ = on; }
  bool interactable = true;
  static void registerType();

 private:
  bool on_ = false;
};

/// Layout, hit-testing and the player's actions on the UI model.
class UI {
 public:
  /// The element's rectangle on the current screen (engine settings' screen size).
  static ScreenRect rectOf(const GameObject& element);
  /// Whether the element is drawn: active in the hierarchy, under an enabled canvas.
  static bool isShown(const GameObject& element);
  /// Every shown element, bottom first: canvases by sort order (ties in hierarchy order), each
  /// canvas's elements in hierarchy order. Drawing and clicks both follow it, so what is seen on
  /// top is what takes the click. Built again only after the object tree changed (the list stays
  /// valid until then: copy it to change the tree while going through it).
  static const std::vector<GameObject*>& drawOrder();
  /// The topmost shown element under the point that takes clicks, or nullptr.
  static GameObject* hitTest(Vec2 point);
  /// Why the button cannot be clicked now as a player would ("" when it can).
  static std::string whyNotClickable(const Button& b);
  /// While a full-screen ad covers the game it takes every click: why, or empty when none does.
  static std::string coveringAd();
  /// Clicks as a player would: runs the bindings when the button can be clicked; false otherwise.
  static bool click(Button& b);
  /// A pointer click at a screen point: the button (or toggle) under it gets it.
  static bool pointerClick(Vec2 point);
  /// The player moves the slider: the value changes and the handlers run.
  static void slide(Slider& s, float value);
  /// The player sets the toggle: when the state changes, the handlers run.
  static void setToggle(Toggle& t, bool on);
  /// Runs one binding (buttons, sliders, toggles); false when its target or operation is missing.
  static bool run(const UiBinding& b, const Value& dynamicArg);
  /// Buttons in the loaded scenes, in hierarchy order (inactive ones included).
  static std::vector<Button*> allButtons();
  /// Buttons, in hierarchy order and clickable or not, one of whose click bindings calls
  /// `operation` of a component of class `type` (or of a subclass; any class when null) and, when
  /// `argumentMatches` is given, with a bound argument it accepts. This is how a player's press is
  /// found by what it does rather than by where the button sits.
  static std::vector<Button*> buttonsBoundTo(const TypeInfo* type, std::string_view operation,
                                             const std::function<bool(const Value&)>& argumentMatches = {});
};

}  // namespace mp
