#include "app/button_press.h"

#include "app/world_stamp.h"
#include "platform/engine.h"
#include "platform/ui.h"

#include <cstdio>
#include <unordered_map>

namespace mp {

namespace {

/// Buttons bound to "Type.Operation" (or to "Operation" of any class), with the argument when given.
std::vector<Button*> search(std::string_view operation, const Value* argument) {
  const TypeInfo* type = nullptr;
  std::string_view op = operation;
  if (size_t dot = operation.find('.'); dot != std::string_view::npos) {
    type = Types::find(operation.substr(0, dot));
    if (!type) return {};
    op = operation.substr(dot + 1);
  }
  std::function<bool(const Value&)> matches;
  if (argument) {
    matches = [argument](const Value& a) {
      if (argument->isNumber() && a.isNumber()) return argument->asNumber() == a.asNumber();
      return argument->kind() == Value::Kind::Text && a.kind() == Value::Kind::Text && argument->asText() == a.asText();
    };
  }
  return UI::buttonsBoundTo(type, op, matches);
}

/// The answers of search(), kept until an object or component comes or goes: a menu or panel
/// waited on asks every frame, and each search walks the whole tree.
class BoundButtons : public Service {
 public:
  static std::vector<Button*> of(std::string_view operation, const Value* argument) {
    BoundButtons& self = Engine::current().service<BoundButtons>();
    if (self.stamp_.changed()) self.found_.clear();
    std::string key(operation);
    if (argument && argument->isNumber()) {
      char number[40];
      std::snprintf(number, sizeof number, "\n#%.17g", argument->asNumber());
      key += number;
    } else if (argument) {
      // Only a text argument matches anything but a number.
      key += argument->kind() == Value::Kind::Text ? "\n\"" + argument->asText() : std::string("\n?");
    }
    auto it = self.found_.find(key);
    if (it == self.found_.end()) {
      std::vector<Ref<Button>> refs;
      for (Button* b : search(operation, argument)) refs.emplace_back(b);
      it = self.found_.emplace(std::move(key), std::move(refs)).first;
    }
    std::vector<Button*> out;
    for (const Ref<Button>& b : it->second)
      if (Button* p = b.get()) out.push_back(p);
    return out;
  }

 private:
  WorldStamp stamp_;
  std::unordered_map<std::string, std::vector<Ref<Button>>> found_;
};

std::vector<Button*> boundTo(std::string_view operation, const Value* argument) { return BoundButtons::of(operation, argument); }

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
