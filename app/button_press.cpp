/*
 * Finds buttons by the operation their click is bound to and clicks one a player could click.
 * Every public method starts from the same list of bound buttons: one only asks whether it is
 * empty, the others want the first button with no reason against a click.
 */
#include "app/button_press.h"

#include "platform/ui.h"

namespace mp {

namespace {

/// Buttons bound to "Type.Operation" (or to "Operation" of any class), with the argument when given.
std::vector<Button*> boundTo(std::string_view operation, const Value* argument) {
  const TypeInfo* type = nullptr;
  std::string_view op = operation;
  if (size_t dot = operation.find('.'); dot != std::string_view::npos) {
    type = Types::find(operation.substr(0, dot));
    // An unknown type name yields no buttons, since a null type further on stands for any class.
    if (!type) return {};
    op = operation.substr(dot + 1);
  }
  std::function<bool(const Value&)> matches;
  if (argument) {
    matches = [argument](const Value& a) {
      // Two numbers match by value and two texts by content; any other pairing fails.
      if (argument->isNumber() && a.isNumber()) return argument->asNumber() == a.asNumber();
      return argument->kind() == Value::Kind::Text && a.kind() == Value::Kind::Text && argument->asText() == a.asText();
    };
  }
  return UI::buttonsBoundTo(type, op, matches);
}

}  // namespace

Button* ButtonPress::find(std::string_view operation, const Value* argument, std::string* why) {
  // Null with an empty why means nothing is bound, which Session::press relies on for its message.
  if (why) why->clear();
  for (Button* b : boundTo(operation, argument)) {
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
  return !boundTo(operation, argument).empty();
}

}  // namespace mp
