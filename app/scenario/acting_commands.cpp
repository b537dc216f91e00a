// Acting: as a player would (press, click, slide, toggle, the joystick, keys, the car controls,
// the pointer, the built-in driver) and directly as game code would (call, set, activate, place).
#include "app/scenario/commands.h"
#include "app/scenario/references.h"
#include "app/scenario/values.h"
#include "platform/input.h"
#include "platform/ui.h"

#if __has_include("platform/rigid_body.h")
#include "platform/rigid_body.h"
// The probe lets this file compile where the platform has no rigid bodies; placeCommand then
// leaves out its body branch and moves the transform alone.
#define MP_SCENARIO_HAS_BODIES 1
#endif

#include <algorithm>
#include <cctype>
#include <set>

namespace mp::scenario {

namespace {

// A quoted token never counts as a keyword, so "tag" in quotes is read as an expression rather
// than as the tag form of 'set'.
bool is(const Token& t, std::string_view word) { return !t.quoted && t.text == word; }
// The cast matters: std::isalnum is undefined for a negative char, which a non-ASCII byte can be.
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// parseSet and setCommand both choose the transform form with this test, so a word added here also
// needs its own branch in setCommand; otherwise it falls through to the scale case there.
bool isTransformWord(const Token& t) {
  return !t.quoted && (t.text == "position" || t.text == "rotation" || t.text == "local-position" ||
                       t.text == "local-rotation" || t.text == "scale");
}

Vec3 vectorOf(Run& run, const Token& x, const Token& y, const Token& z) {
  return Vec3(floatNumber(run, x), floatNumber(run, y), floatNumber(run, z));
}

}  // namespace

// Names match exactly and by case: "A" and "F12" are known, "a" and "F13" are not.
bool knownKey(std::string_view k) {
  // Built once, on the first call. The transparent std::less<> lets count take the string_view
  // without making a std::string from it.
  static const std::set<std::string, std::less<>> names = [] {
    std::set<std::string, std::less<>> s = {"Space", "Escape", "Return", "Tab", "Backspace",
                                            "LeftShift", "RightShift", "LeftControl", "RightControl",
                                            "LeftAlt", "RightAlt", "UpArrow", "DownArrow", "LeftArrow",
                                            "RightArrow"};
    for (char c = 'A'; c <= 'Z'; ++c) s.insert(std::string(1, c));
    for (char c = '0'; c <= '9'; ++c) s.insert(std::string(1, c));
    for (int i = 1; i <= 12; ++i) s.insert("F" + std::to_string(i));
    return s;
  }();
  return names.count(k) > 0;
}

// Splits Type.Operation at the first dot, then asks the UI for the buttons bound to that operation
// and takes the first one that can be clicked. A malformed or unknown name ends in fail; when
// nothing can be pressed, the result has no button and its got text says why.
Pressable findPressable(Run& run, const Tokens& args, std::string_view verb) {
  const std::string& wanted = args[0].text;
  size_t dot = wanted.find('.');
  // Both halves must be non-empty, so "Door", ".Open" and "Door." are all refused. The substr
  // calls below rely on fail not returning.
  if (args[0].quoted || dot == std::string::npos || dot == 0 || dot + 1 == wanted.size())
    fail(q(verb) + " takes Type.Operation, not " + q(wanted));
  std::string typeName = wanted.substr(0, dot), opName = wanted.substr(dot + 1);
  const TypeInfo& type = typeNamed(typeName);
  if (!type.hasOperation(opName)) fail(typeName + " has no operation " + q(opName));
  std::optional<Value> arg;
  if (args.size() == 2) arg = argValue(run, args[1]);
  std::function<bool(const Value&)> argMatches;
  if (arg) {
    // Compares each bound argument by the same rules as an "==" check on the token. It captures
    // locals by reference, so it must not be kept beyond this call. Without an argument the
    // function object stays empty.
    argMatches = [&](const Value& bound) {
      std::string ignored;
      return compare(run, bound, "==", {args[1]}, false, ignored);
    };
  }
  Pressable found;
  std::vector<std::string> reasons;
  // The reasons gathered for earlier buttons are dropped as soon as a clickable one turns up; they
  // are reported only when every candidate was refused.
  for (Button* b : UI::buttonsBoundTo(&type, opName, argMatches)) {
    std::string why = UI::whyNotClickable(*b);
    if (why.empty()) {
      found.button = b;
      return found;
    }
    reasons.push_back("\"" + b->gameObject().path() + "\" " + why);
  }
  // No reasons here means there were no candidates at all, which gets a different message from
  // buttons that exist but cannot be clicked.
  if (reasons.empty()) {
    found.got = "no button is bound to " + wanted + (arg ? " " + arg->toString() : "");
    return found;
  }
  found.got = "no button to press: ";
  for (size_t i = 0; i < reasons.size(); ++i) found.got += (i ? "; " : "") + reasons[i];
  return found;
}

// A badly written command ends in fail inside findPressable, while a button that cannot be pressed
// at the moment is reported through run.actionFailed. The other UI commands keep the same split.
void pressCommand(Run& run, const Command& c) {
  Pressable p = findPressable(run, c.args, c.verb);
  if (p.button) UI::click(*p.button);
  else run.actionFailed(c, p.got);
}

void clickCommand(Run& run, const Command& c) {
  Button& b = componentOn<Button>(run, c.args[0], "Button");
  std::string why = UI::whyNotClickable(b);
  if (!why.empty()) run.actionFailed(c, why);
  else UI::click(b);
}

void slideCommand(Run& run, const Command& c) {
  Slider& s = componentOn<Slider>(run, c.args[0], "Slider");
  float value = floatNumber(run, c.args[1]);
  // An empty string from coveringAd means nothing covers the UI; otherwise its text is the failure
  // message. The checks run from the outermost obstacle inwards, so the first one that applies is
  // the one reported.
  if (std::string ad = UI::coveringAd(); !ad.empty()) run.actionFailed(c, ad);
  else if (!UI::isShown(s.gameObject())) run.actionFailed(c, "the slider is not shown");
  else if (!s.enabled()) run.actionFailed(c, "its Slider is disabled");
  else UI::slide(s, value);
}

void toggleCommand(Run& run, const Command& c) {
  Toggle& t = componentOn<Toggle>(run, c.args[0], "Toggle");
  if (std::string ad = UI::coveringAd(); !ad.empty()) run.actionFailed(c, ad);
  else if (!UI::isShown(t.gameObject())) run.actionFailed(c, "the toggle is not shown");
  else if (!t.enabled()) run.actionFailed(c, "its Toggle is disabled");
  else if (!t.interactable) run.actionFailed(c, "it is not interactable");
  else UI::setToggle(t, flag(run, c.args[1]));
}

void axisCommand(Run& run, const Command& c) {
  double value = number(run, c.args[1]);
  // Out-of-range values are refused, not clamped: 1.5 fails and the axis keeps its earlier value.
  if (value < -1 || value > 1) fail("an axis is held between -1 and 1");
  Input::setAxis(c.args[0].text, static_cast<float>(value));
}

void keyCommand(Run& run, const Command& c) {
  const std::string& key = c.args[1].text;
  // Checked before any input call, so a misspelt key stops the command instead of being passed on
  // to Input.
  if (!knownKey(key)) fail("unknown key " + q(key) + " (A..Z, 0..9, F1..F12, Space, Escape, LeftShift, UpArrow, ...)");
  const std::string& how = c.args[0].text;
  if (how == "down") {
    Input::keyDown(key);
  } else if (how == "up") {
    Input::keyUp(key);
  } else {
    // Any word other than down or up is a tap: the key goes down here and is noted in run.tapped,
    // with no keyUp in this function.
    Input::keyDown(key);
    run.tapped.push_back(key);
  }
}

void driveCommand(Run& run, const Command& c) {
  double t = number(run, c.args[0]), s = number(run, c.args[1]), b = number(run, c.args[2]);
  // Written as a negated "all in range" so that NaN is refused too, since every comparison with
  // NaN is false.
  if (!(t >= -1 && t <= 1 && s >= -1 && s <= 1 && b >= 0 && b <= 1))
    fail("'drive' takes throttle and steer in -1..1 and brake in 0..1");
  Input::setCarControls(CarControls{static_cast<float>(t), static_cast<float>(s), static_cast<float>(b)});
}

void pointerCommand(Run& run, const Command& c) {
  Vec2 p(floatNumber(run, c.args[0]), floatNumber(run, c.args[1]));
  // The pointer moves before the press or release is sent, so both happen at the new position.
  Input::setPointer(p);
  if (c.args.size() == 3) {
    bool down = c.args[2].text == "down";
    Input::pointerPress(down);
    // A press and release is a click on what lies under the pointer, as in the window.
    if (!down && run.pointerHeld) {
      if (std::string ad = UI::coveringAd(); !ad.empty()) run.actionFailed(c, ad);
      else UI::pointerClick(p);
    }
    // Updated last because the click test above needs the state from before this command. A
    // release with no press before it therefore clicks nothing, and a release blocked by an ad
    // still ends the hold.
    run.pointerHeld = down;
  }
}

// The driver is created by the first "on" and kept after "off", so a later "on" enables the same
// one again. "off" before any "on" does nothing.
void autopilotCommand(Run& run, const Command& c) {
  bool on = c.args[0].text == "on";
  if (on && !run.driver) run.driver = std::make_unique<Driver>();
  if (run.driver) run.driver->setEnabled(on);
}

void callCommand(Run& run, const Command& c) {
  const Token& target = c.args[0];
  std::vector<Token> argTokens(c.args.begin() + 1, c.args.end());
  int arity = static_cast<int>(argTokens.size());
  const std::string& s = target.text;
  size_t dc = s.rfind("::");
  size_t dot = s.rfind('.');
  // The last separator decides the form. In "A.B::Run" the "::" comes after the dot, so this is a
  // static call on type "A.B"; in "A::B.Run" the dot comes last and the component branch below
  // takes it.
  if (!target.quoted && dc != std::string::npos && (dot == std::string::npos || dot < dc)) {
    std::string typeName = s.substr(0, dc), opName = s.substr(dc + 2);
    const TypeInfo& type = typeNamed(typeName);
    const StaticOperationInfo* op = type.staticOperation(opName, arity);
    if (!op) {
      // Looks the name up again regardless of arity, to tell a wrong argument count from an
      // unknown operation.
      bool any = std::any_of(type.staticOperations.begin(), type.staticOperations.end(),
                             [&](auto& o) { return o.name == opName; });
      if (any) fail(typeName + "::" + opName + " does not take " + std::to_string(arity) + " argument(s)");
      fail(typeName + " has no static operation " + q(opName));
    }
    std::vector<Value> args;
    for (auto& t : argTokens) args.push_back(argValue(run, t));
    op->call(args);
    return;
  }
  if (target.quoted || dot == std::string::npos || dot == 0 || dot + 1 == s.size())
    fail("'call' takes Type.Operation, REF@Type.Operation or Type::Operation, not " + q(s));
  std::string left = s.substr(0, dot), opName = s.substr(dot + 1);
  bool bareType = std::all_of(left.begin(), left.end(), isIdentChar);
  Target t = deref(resolve(run, Token{bareType ? "@" + left : left, false}), left);
  if (t.kind != Target::Kind::Component)
    fail(q(left) + " is an object: name the component (" + left + "@Type." + opName + ")");
  Component* comp = t.component;
  const OperationInfo* op = comp->type().operation(opName, arity);
  if (!op) {
    if (comp->type().hasOperation(opName))
      fail(comp->type().name + "." + opName + " does not take " + std::to_string(arity) + " argument(s)");
    fail(comp->type().name + " has no operation " + q(opName));
  }
  std::vector<Value> args;
  // Every argument is evaluated and checked against its declared type before the call, so a bad
  // one means the operation does not run at all.
  for (size_t k = 0; k < argTokens.size(); ++k) {
    const TypeDesc* want = k < op->params.size() ? op->params[k] : nullptr;
    Value v = argValue(run, argTokens[k], want);
    if (want)
      if (std::string kind = mismatch(*want, v); !kind.empty())
        fail("argument " + std::to_string(k + 1) + " of " + comp->type().name + "." + opName + " takes " + kind +
             ", not " + q(argTokens[k].text));
    args.push_back(std::move(v));
  }
  op->call(comp, args);
}

// Checks only the form of the command and returns the error text, or an empty string if it is
// acceptable. References and values are resolved later, in setCommand.
std::string parseSet(const Tokens&, Command& c) {
  const auto& a = c.args;
  if (isTransformWord(a[0])) {
    if (a.size() != 5) return "'set " + a[0].text + "' takes REF X Y Z";
    for (size_t k = 2; k < 5; ++k)
      if (!isNumberLike(a[k])) return "'set' takes three numbers, not '" + a[k].text + "'";
    return {};
  }
  if (is(a[0], "tag")) return a.size() == 3 ? "" : "'set tag' takes REF \"TAG\"";
  if (is(a[0], "timescale")) {
    if (a.size() != 2) return "'set timescale' takes a number";
    return isNumberLike(a[1]) ? "" : "'set' takes a number, not '" + a[1].text + "'";
  }
  // A vector or colour field may also be given its three or four numbers.
  if (a.size() > 2 && (a.size() > 5 || !std::all_of(a.begin() + 1, a.end(), isNumberLike)))
    return "'set' takes EXPR VALUE";
  return {};
}

void setCommand(Run& run, const Command& c) {
  const auto& a = c.args;
  if (is(a[0], "timescale")) {
    double v = number(run, a[1]);
    // Zero is allowed. The negated form also refuses NaN.
    if (!(v >= 0 && v <= Engine::kMaxTimeScale))
      fail("the time scale must be from 0 to 100");
    static_assert(Engine::kMaxTimeScale == 100, "the message above names the bound");
    run.engine().setTimeScale(v);
    return;
  }
  if (is(a[0], "tag")) {
    objectOf(run, a[1]).setTag(a[2].text);
    return;
  }
  if (isTransformWord(a[0])) {
    Transform& t = objectOf(run, a[1]).transform();
    // All three numbers are read before any setter runs, so a bad one leaves the transform as it
    // was.
    Vec3 v = vectorOf(run, a[2], a[3], a[4]);
    const std::string& what = a[0].text;
    if (what == "position") t.setPosition(v);
    else if (what == "rotation") t.setEulerAngles(v);
    else if (what == "local-position") t.setLocalPosition(v);
    else if (what == "local-rotation") t.setLocalEulerAngles(v);
    else if (v.x < 0 || v.y < 0 || v.z < 0) fail("a scale must not be negative");
    else t.setLocalScale(v);
    return;
  }
  // Anything that is no special word is an expression, which must resolve to a value with a
  // setter.
  Target t = resolve(run, a[0]);
  if (t.kind != Target::Kind::Value) fail(q(a[0].text) + " is no field: write @Type.field or Type::field");
  if (!t.place.set) fail(q(a[0].text) + " cannot be set (it is read-only or a kept value)");
  const TypeDesc* desc = t.place.desc;
  Value v;
  if (a.size() > 2) {
    // The count picks the type: three numbers make a vector, four a colour. Two numbers pass
    // parseSet and are refused here.
    std::vector<float> n;
    for (size_t k = 1; k < a.size(); ++k) n.push_back(floatNumber(run, a[k]));
    if (n.size() == 3) v = Value::vector(Vec3(n[0], n[1], n[2]));
    else if (n.size() == 4) v = Value::color(Color{n[0], n[1], n[2], n[3]});
    else fail("'set' takes one value, or three numbers for a vector, four for a colour");
  } else {
    v = argValue(run, a[1], desc);
    // The lookup serves only to give a clear message for an unknown enum name; its number is
    // discarded and the setter receives the value itself.
    if (desc && desc->asEnum()) {
      int n;
      if (v.kind() == Value::Kind::Text && !desc->asEnum()->lookup(v.asText(), n))
        fail(q(v.asText()) + " is no value of " + desc->name());
    }
  }
  std::string err = t.place.set(v);
  if (!err.empty()) fail("cannot set " + a[0].text + ": " + err);
}

void activateCommand(Run& run, const Command& c) { objectOf(run, c.args[0]).setActive(true); }
void deactivateCommand(Run& run, const Command& c) { objectOf(run, c.args[0]).setActive(false); }

std::string parsePlace(const Tokens&, Command& c) {
  // place REF at X Y Z [yaw DEG] | place REF at $P | place REF at REF2 [offset X Y Z] [aligned]
  const auto& a = c.args;
  if (a.size() < 3 || !is(a[1], "at"))
    return "'place' takes REF at X Y Z [yaw DEG], REF at $P or REF at REF2 [offset X Y Z] [aligned]";
  // Three numbers after "at" are tried first, since they mark the coordinate form; everything else
  // is taken as a single reference or point in a[2].
  if (a.size() >= 5 && isNumberLike(a[2]) && isNumberLike(a[3]) && isNumberLike(a[4])) {
    if (a.size() == 5) return {};
    if (a.size() == 7 && is(a[5], "yaw") && isNumberLike(a[6])) return {};
    return "'place REF at X Y Z' takes only [yaw DEG] after it";
  }
  // i walks over the optional words, which must come in this order. "A at B offset 1 2 3 aligned"
  // has 8 tokens and i goes 3, 7, 8, which is the end. With "aligned" first, i stops at 4 and
  // "offset" is reported as unexpected.
  size_t i = 3;
  if (i < a.size() && is(a[i], "offset")) {
    if (a.size() < i + 4 || !isNumberLike(a[i + 1]) || !isNumberLike(a[i + 2]) || !isNumberLike(a[i + 3]))
      return "'offset' takes X Y Z";
    i += 4;
  }
  if (i < a.size() && is(a[i], "aligned")) ++i;
  if (i != a.size()) return "unexpected '" + a[i].text + "' after 'place REF at REF2'";
  return {};
}

void placeCommand(Run& run, const Command& c) {
  const auto& a = c.args;
  // Both references are resolved before anything moves.
  GameObject& obj = objectOf(run, a[0]);
  Transform& tr = obj.transform();
  Vec3 pos;
  // The object keeps its own rotation unless "yaw" or "aligned" replaces it.
  Quat rot = tr.rotation();
  if (a.size() >= 5 && isNumberLike(a[2]) && isNumberLike(a[3]) && isNumberLike(a[4])) {
    pos = vectorOf(run, a[2], a[3], a[4]);
    // The yaw replaces the whole rotation, so any pitch or roll the object had is lost.
    if (a.size() == 7) rot = math::euler(Vec3(0, floatNumber(run, a[6]), 0));
  } else {
    Target t = resolve(run, a[2]);
    Value v = valueOf(t);
    // Only resolving tells a stored point from an object, which is why the ban on further words
    // after a point is enforced here and not in parsePlace.
    if (v.kind() == Value::Kind::Vector) {
      if (a.size() > 3) fail("'place REF at $P' takes nothing after it");
      pos = v.asVector();
    } else {
      GameObject* other = entityObject(t, a[2].text);
      pos = other->transform().position();
      size_t i = 3;
      if (i < a.size() && a[i].text == "offset") {
        // The offset is added as it stands, not turned by the other object's rotation, even with
        // "aligned": from (10, 0, 5), "offset 0 0 2" gives (10, 0, 7).
        pos += vectorOf(run, a[i + 1], a[i + 2], a[i + 3]);
        i += 4;
      }
      if (i < a.size() && a[i].text == "aligned") rot = other->transform().rotation();
    }
  }
#ifdef MP_SCENARIO_HAS_BODIES
  // A simulated body is moved through its own teleport and the transform setters below are
  // skipped; an object without one, or with one that is not simulated, is moved by its transform.
  if (auto* body = obj.getComponent<RigidBody>(); body && body->simulated()) {
    body->teleport(pos, rot);  // stops it there
    return;
  }
#endif
  tr.setPosition(pos);
  tr.setRotation(rot);
}

}  // namespace mp::scenario
