/*
 * Answers what a scenario can ask of the running game, such as an object's position or a stored
 * entry. parseQuery looks the first token up in the query table to learn how many arguments
 * follow; a token that names no query becomes a reference, of kind `ref`. queryValue later finds
 * the row again by that kind and calls its function, which wraps the answer in a `Value`. These
 * functions index `args` without checking its size, relying on parseQuery to have taken the number
 * the row asks for. They keep nothing between calls, so a repeated query works from the run as it
 * is then.
 */
#include "app/scenario/queries.h"

#include "app/scenario/commands.h"
#include "app/scenario/references.h"
#include "platform/ad_networks.h"
#include "platform/animator.h"
#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/ui.h"

#include <algorithm>

namespace mp::scenario {

namespace {

// `n` must be below the number of arguments in the query's row. The reference is not to be kept
// for a later query, since the object may be gone by then.
GameObject& obj(Run& run, const Query& qy, size_t n) { return objectOf(run, qy.args[n]); }

Value refValue(Run& run, const Query& qy) { return valueOf(resolve(run, qy.args[0])); }
// Looks at the object's own flag alone: an object switched on under a parent that is switched off
// is `active` but not `visible`.
Value active(Run& run, const Query& qy) { return Value::boolean(obj(run, qy, 0).activeSelf()); }
Value inactive(Run& run, const Query& qy) { return Value::boolean(!obj(run, qy, 0).activeSelf()); }
Value visible(Run& run, const Query& qy) { return Value::boolean(obj(run, qy, 0).activeInHierarchy()); }

// Two forms. With a Type, the component is looked up on the object REF leads to; without one, REF
// must itself lead to a component, because an object alone does not say which of its components is
// meant.
Value enabled(Run& run, const Query& qy) {
  Target t = deref(resolve(run, qy.args[0]), qy.args[0].text);
  if (qy.args.size() == 2) {
    const TypeInfo& type = typeNamed(qy.args[1].text);
    GameObject* g = entityObject(t, qy.args[0].text);
    Component* c = g->getComponent(type);
    // A component that is not there is an error and not false, so `enabled REF Type == false`
    // cannot hold just because the object lacks it.
    if (!c) fail(q(g->path()) + " has no " + type.name);
    return Value::boolean(c->enabled());
  }
  if (t.kind != Target::Kind::Component)
    fail(q(qy.args[0].text) + " is an object: write 'enabled REF Type' or a component reference");
  return Value::boolean(t.component->enabled());
}

Value text(Run& run, const Query& qy) { return Value::text(componentOn<Label>(run, qy.args[0], "Label").text); }
Value fill(Run& run, const Query& qy) { return Value::number(componentOn<Image>(run, qy.args[0], "Image").fill()); }
Value sliderValue(Run& run, const Query& qy) {
  return Value::number(componentOn<Slider>(run, qy.args[0], "Slider").value());
}
Value toggleOn(Run& run, const Query& qy) { return Value::boolean(componentOn<Toggle>(run, qy.args[0], "Toggle").isOn()); }

Value position(Run& run, const Query& qy) { return Value::vector(obj(run, qy, 0).transform().position()); }
Value rotation(Run& run, const Query& qy) { return Value::vector(obj(run, qy, 0).transform().eulerAngles()); }
Value localPosition(Run& run, const Query& qy) { return Value::vector(obj(run, qy, 0).transform().localPosition()); }
Value localRotation(Run& run, const Query& qy) {
  return Value::vector(obj(run, qy, 0).transform().localEulerAngles());
}
Value scale(Run& run, const Query& qy) { return Value::vector(obj(run, qy, 0).transform().localScale()); }
// Both ends are taken in world space, so objects under different parents compare correctly.
Value distance(Run& run, const Query& qy) {
  Vec3 a = obj(run, qy, 0).transform().position(), b = obj(run, qy, 1).transform().position();
  return Value::number(glm::length(a - b));
}
Value tag(Run& run, const Query& qy) { return Value::text(obj(run, qy, 0).tag()); }
Value screenWidth(Run& run, const Query&) { return Value::number(run.engine().settings().screenWidth); }
Value screenHeight(Run& run, const Query&) { return Value::number(run.engine().settings().screenHeight); }

// What is counted depends on where REF leads. A field holding a list gives its number of elements.
// A field holding an object reference falls through to the last line and gives the number of
// children, as an object named directly does. A field of another kind, such as a number, is
// refused.
Value len(Run& run, const Query& qy) {
  Target t = resolve(run, qy.args[0]);
  if (t.kind == Target::Kind::Value) {
    Value v = t.place.get();
    if (v.kind() == Value::Kind::List) return Value::integer(static_cast<int64_t>(v.items().size()));
    if (v.kind() != Value::Kind::Ref) fail(q(qy.args[0].text) + " is a " + Value::kindName(v.kind()) + ", not an array");
  }
  return Value::integer(static_cast<int64_t>(entityObject(t, qy.args[0].text)->transform().childCount()));
}

Value count(Run& run, const Query& qy) {
  const TypeInfo& type = typeNamed(qy.args[0].text);
  // The `true` takes in components on inactive objects as well.
  return Value::integer(static_cast<int64_t>(run.engine().findObjectsOfType(type, true).size()));
}

Value param(Run& run, const Query& qy) {
  Animator& a = componentOn<Animator>(run, qy.args[0], "Animator");
  Value v = a.parameter(qy.args[1].text);
  // A value of kind Null stands for a parameter the Animator does not have. It is reported through
  // nothing(), unlike the fail() used for a missing component in `enabled`.
  if (v.kind() == Value::Kind::Null)
    nothing("the Animator on " + q(a.gameObject().path()) + " has no parameter " + q(qy.args[1].text));
  return v;
}

Value storeEntry(Run& run, const Query& qy) {
  auto e = run.store().entry(qy.args[0].text);
  // A key without an entry is an answer and not an error, so a scenario can check `store KEY ==
  // absent`.
  if (!e) return Value::text("absent");
  // `isFloat` says which of the entry's two members holds the value, and so whether the answer is
  // a number or an integer.
  return e->isFloat ? Value::number(e->f) : Value::integer(e->i);
}

Value timescale(Run& run, const Query&) { return Value::number(run.engine().timeScale()); }
Value listenerVolume(Run&, const Query&) { return Value::number(AudioListener::volume()); }
Value quality(Run&, const Query&) { return Value::integer(Quality::level()); }
Value scene(Run&, const Query&) { return Value::text(Scenes::activeName()); }

// Resolves the reference just to see whether that works. What it leads to matters only for a field
// or other kept value, which can be found and still hold nothing.
Value exists(Run& run, const Query& qy) {
  try {
    Target t = resolve(run, qy.args[0]);
    if (t.kind == Target::Kind::Value) {
      Value v = valueOf(t);
      // The place was found, so a null counts as not existing only for these four kinds. A null of
      // another kind goes on to the `true` below.
      if (v.isNull() && (v.kind() == Value::Kind::Ref || v.kind() == Value::Kind::Null || v.kind() == Value::Kind::Clip ||
                           v.kind() == Value::Kind::Texture))
        return Value::boolean(false);
    }
    return Value::boolean(true);
  } catch (const ScriptError& e) {
    // Only an error marked `nothing` means absence. Others are thrown on unchanged, so that a
    // faulty reference is reported and does not make `exists` quietly false.
    if (e.nothing) return Value::boolean(false);
    throw;
  }
}

Value sdkFact(Run&, const Query& qy) {
  bool admob = isAdmob(qy.args[0].text);
  Value out;
  // fact() returns either an empty text, with the answer in `out`, or the reason it has none,
  // which becomes the query's error.
  std::string err = AdNetworks::current().fact(admob, qy.args[1].text, out);
  if (!err.empty()) fail(err);
  return out;
}

Value bannerQuery(Run&, const Query& qy) {
  bool admob = isAdmob(qy.args[0].text);
  const std::string& k = qy.args[1].text;
  // The numbers are cast to AdSimKind below, so they must keep in step with that enum's values.
  // `small` gives 2 for either network and `medium` gives 3 for Admob alone; `medium` on the other
  // network ends as -1 and is refused, with `small` named as the one choice.
  int kind = k == "small" ? 2 : k == "medium" && admob ? 3 : -1;
  if (kind < 0) fail(std::string("'banner ") + qy.args[0].text + "' takes " + (admob ? "small or medium" : "small"));
  return Value::text(AdNetworks::current().banner(admob, static_cast<AdSimKind>(kind)));
}

Value fullscreen(Run&, const Query&) {
  // find() can give null, and then no ad covers the game, so the answer is "none" and not an
  // error.
  AdNetworks* n = AdNetworks::find();
  return Value::text(n ? n->fullscreen() : "none");
}

// Asks findPressable for the button and drops its explanation in `got`, as only yes or no is
// wanted. `qy.kind` is passed on so that errors name this query.
Value clickable(Run& run, const Query& qy) { return Value::boolean(findPressable(run, qy.args, qy.kind).button != nullptr); }

using O = QueryRow::Optional;

// clang-format off
const std::vector<QueryRow> kQueries = {
  {"active", 1, "one reference", O::None, false, active, "active REF", "the object's own active flag is on"},
  {"inactive", 1, "one reference", O::None, false, inactive, "inactive REF", "the object's own active flag is off"},
  {"visible", 1, "one reference", O::None, false, visible, "visible REF", "active in the hierarchy"},
  {"enabled", 1, "a reference and an optional type", O::Word, false, enabled, "enabled REF [Type]",
   "the component REF (or the first `Type` on the object REF; none is an error) is enabled"},
  {"text", 1, "one reference", O::None, false, text, "text REF", "the text of the label on REF"},
  {"fill", 1, "one reference", O::None, false, fill, "fill REF", "the fill amount of the image on REF"},
  {"value", 1, "one reference", O::None, false, sliderValue, "value REF", "a slider's value"},
  {"on", 1, "one reference", O::None, false, toggleOn, "on REF", "a toggle's state"},
  {"position", 1, "one reference", O::None, false, position, "position REF",
   "world position, as `X Y Z` (compare with three numbers)"},
  {"rotation", 1, "one reference", O::None, true, rotation, "rotation REF",
   "world Euler angles, as `X Y Z` (compare with three numbers; angles compare modulo 360)"},
  {"local-position", 1, "one reference", O::None, false, localPosition, "local-position REF",
   "the position in the parent's space"},
  {"local-rotation", 1, "one reference", O::None, true, localRotation, "local-rotation REF",
   "the Euler angles in the parent's space (modulo 360)"},
  {"scale", 1, "one reference", O::None, false, scale, "scale REF", "the local scale"},
  {"distance", 2, "two references", O::None, false, distance, "distance REF REF2",
   "the distance between the two objects' world positions"},
  {"tag", 1, "one reference", O::None, false, tag, "tag REF", "the object's tag"},
  {"screen-width", 0, "nothing", O::None, false, screenWidth, "screen-width", "the screen width in pixels"},
  {"screen-height", 0, "nothing", O::None, false, screenHeight, "screen-height", "the screen height in pixels"},
  {"ref", 1, "one reference", O::None, false, refValue, "@Type.field...` / `REF@Type.field...` / `Type::field` / `$NAME",
   "a field, a static, a kept value (a reference written alone)"},
  {"len", 1, "one reference", O::None, false, len, "len REF",
   "the number of elements of an array field, or of children of an object"},
  {"count", 1, "a type name", O::None, false, count, "count Type",
   "the number of `Type` components in the loaded scenes and on surviving objects, active or not"},
  {"param", 2, "a reference and a parameter name", O::None, false, param, "param REF NAME",
   "the value of animation parameter NAME of the `Animator` on REF (`Animator.state` shows a state as soon as it is played)"},
  {"store", 1, "a key", O::None, false, storeEntry, "store KEY", "the entry's value, or `absent`"},
  {"timescale", 0, "nothing", O::None, false, timescale, "timescale", "the global time scale"},
  {"listener-volume", 0, "nothing", O::None, false, listenerVolume, "listener-volume", "the listener volume"},
  {"quality", 0, "nothing", O::None, false, quality, "quality", "the quality level"},
  {"scene", 0, "nothing", O::None, false, scene, "scene", "the active scene's name"},
  {"exists", 1, "one reference", O::None, false, exists, "exists REF",
   "the reference resolves (a field that holds no reference, no clip or no texture, does not)"},
  {"clickable", 1, "Type.Operation and an optional argument", O::Value, false, clickable,
   "clickable Type.Operation [ARG]",
   "`press` with the same words would click a button now (true or false; nothing is clicked)"},
  {"sdk", 2, "a network and a fact", O::None, false, sdkFact, "sdk NETWORK FACT",
   "what the network holds now: `initialised`; Orvel `game-id`, `test-mode` (as given at the last initialisation); `K-ready`; Admob `K-unit`, `K-live`"},
  {"banner", 2, "a network and a kind", O::None, false, bannerQuery, "banner NETWORK K",
   "`hidden`, or the position of each view of kind K that is showing, in creation order, separated by blanks: Admob `top`, `bottom`, `top-left`, `top-right`, `bottom-left`, `bottom-right`, `centre`; Orvel (K `small`) `bottom-centre` or `top-centre`"},
  {"fullscreen", 0, "nothing", O::None, false, fullscreen, "fullscreen",
   "`none`, or the full-screen ad covering the game: `\"admob interstitial\"`, `\"admob rewarded\"`, `\"orvel interstitial\"` (its default placement), `\"orvel rewarded\"`"},
};
// clang-format on

}  // namespace

// Includes the `ref` row, which findQuery hides, so code that goes through the table meets it too.
const std::vector<QueryRow>& queryTable() { return kQueries; }

const QueryRow* findQuery(std::string_view name) {
  // The `ref` row describes references and is not a word to write, so a token reading `ref` is
  // taken as a reference like any other name. Callers that may hold this kind must deal with it
  // themselves, as queryValue does.
  if (name == "ref") return nullptr;
  for (const QueryRow& r : kQueries)
    if (r.name == name) return &r;
  return nullptr;
}

// A quoted operator is plain text: `store "contains"` asks for the key of that name, where the
// unquoted word would be refused as an argument.
bool isOperator(const Token& t) {
  static const std::vector<std::string_view> ops = {"==", "!=", "<", "<=", ">", ">=", "~=", "starts", "contains"};
  return !t.quoted && std::find(ops.begin(), ops.end(), t.text) != ops.end();
}

// `i` moves past the query only on success, and then points at the operator or whatever else
// follows. After an error `qy` may already be filled in.
std::string parseQuery(const std::vector<Token>& t, size_t& i, Query& qy) {
  if (i >= t.size()) return "a query is missing";
  const Token& head = t[i];
  const QueryRow* row = head.quoted ? nullptr : findQuery(head.text);
  // A misspelt query word lands here too. `positon Car == 1 2 3` makes `positon` the reference,
  // and parseCondition then complains that `Car` is not an operator.
  if (!row) {
    qy.kind = "ref";
    qy.args = {head};
    ++i;
    return {};
  }
  size_t n = row->args;
  // The optional argument is there when the next token could be one: no operator, and for a
  // word, not quoted and not the `within` of `until`.
  if (i + 1 + n < t.size()) {
    // For `enabled Door Lamp == true`, `n` starts at 1, `next` is `Lamp` and `n` becomes 2. For
    // `enabled Door == true`, `next` is the operator and `n` stays 1.
    const Token& next = t[i + 1 + n];
    if (row->optional == QueryRow::Optional::Value && !isOperator(next)) ++n;
    if (row->optional == QueryRow::Optional::Word && !next.quoted && !isOperator(next) && next.text != "within") ++n;
  }
  std::string takes = q(head.text) + " takes " + std::string(row->takes);
  // Has to come before the copy below, whose range would otherwise run past the end. `distance A`
  // has two tokens but needs 0 + 1 + 2 = 3, so it is refused.
  if (i + 1 + n > t.size()) return takes;
  qy.kind = head.text;
  qy.args.assign(t.begin() + static_cast<long>(i) + 1, t.begin() + static_cast<long>(i + 1 + n));
  // An operator among the arguments means that one was left out: `distance A == 3` has enough
  // tokens, but would take `==` as its second reference.
  for (const Token& a : qy.args)
    if (isOperator(a)) return takes;
  i += 1 + n;
  return {};
}

Value queryValue(Run& run, const Query& qy) {
  // Tested first because findQuery gives null for `ref`, which would end in the error below.
  if (qy.kind == "ref") return refValue(run, qy);
  const QueryRow* row = findQuery(qy.kind);
  if (!row) fail("unknown query " + q(qy.kind));
  return row->value(run, qy);
}

// By the table this is true for `rotation` and `local-rotation`. A `ref` finds no row and gives
// false, so a field that holds angles is not compared modulo 360.
bool comparesAngles(const Query& qy) {
  const QueryRow* row = findQuery(qy.kind);
  return row && row->angles;
}

}  // namespace mp::scenario
