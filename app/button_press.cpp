#include "app/button_press.h"

#include "platform/ui.h"

namespace mp {

namespace {

bool bound(const Button& b, std::string_view operation, const Value* argument) {
  std::string_view type, op = operation;
  if (size_t dot = operation.find('.'); dot != std::string_view::npos) {
    type = operation.substr(0, dot);
    op = operation.substr(dot + 1);
  }
  for (const UiBinding& bind : b.onClick) {
    if (bind.operation != op) continue;
    if (!type.empty() && (!bind.target || bind.target->type().name != type)) continue;
    if (!argument) return true;
    const Value& a = bind.argument;
    if (argument->isNumber() && a.isNumber() && argument->asNumber() == a.asNumber()) return true;
    if (argument->kind() == Value::Kind::Text && a.kind() == Value::Kind::Text && argument->asText() == a.asText())
      return true;
  }
  return false;
}

}  // namespace

Button* ButtonPress::find(std::string_view operation, const Value* argument, std::string* why) {
  if (why) why->clear();
  for (Button* b : UI::allButtons()) {
    if (!bound(*b, operation, argument)) continue;
    std::string reason = UI::whyNotClickable(*b);
    if (reason.empty()) return b;
    if (why) *why += (why->empty() ? "" : "; ") + b->gameObject().path() + ": " + reason;
  }
  return nullptr;
}

bool ButtonPress::press(std::string_view operation, const Value* argument) {
  Button* b = find(operation, argument);
  return b && UI::click(*b);
}

bool ButtonPress::exists(std::string_view operation, const Value* argument) {
  for (Button* b : UI::allButtons())
    if (bound(*b, operation, argument)) return true;
  return false;
}

}  // namespace mp
