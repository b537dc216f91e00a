/*
 * Places the elements of a canvas tree on the screen, keeps them in draw order, and turns a
 * player's click or drag into calls of bound operations. A pointer click finds its element by
 * going through the draw order backwards, then climbs to the nearest button, toggle or slider; a
 * click on a button handed in directly passes the same hit test. Changed values and presses both
 * end in UI::run, which looks up the operation by name on the target. The draw order is the state
 * shared between calls, in one process-wide cache.
 */
#include "platform/ui.h"

#include "platform/ad_networks.h"

#include "platform/engine.h"
#include "platform/log.h"

#include <algorithm>
#include <cmath>

namespace mp {

// NaN is replaced first because std::clamp would let it through: every comparison with NaN is
// false.
void Image::setFill(float f) { fill_ = std::clamp(std::isnan(f) ? 0.0f : f, 0.0f, 1.0f); }

void Slider::setValue(float v) {
  // The ends are put in order because std::clamp needs low <= high. With min 10 and max 0, a value
  // of 12 becomes 10; NaN becomes the lower end.
  float lo = std::min(min, max), hi = std::max(min, max);
  v = std::clamp(std::isnan(v) ? lo : v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  value_ = v;
}

// --- registration ----------------------------------------------------------------------------------

void Canvas::registerType() {
  ClassBuilder<Canvas>("Canvas")
      .single()
      .field("sortOrder", &Canvas::sortOrder)
      .field("referenceWidth", &Canvas::referenceWidth)
      .field("referenceHeight", &Canvas::referenceHeight);
}

void RectLayout::registerType() {
  ClassBuilder<RectLayout>("RectLayout")
      .single()
      .field("anchorMin", &RectLayout::anchorMin)
      .field("anchorMax", &RectLayout::anchorMax)
      .field("pivot", &RectLayout::pivot)
      .field("position", &RectLayout::position)
      .field("size", &RectLayout::size);
}

void Label::registerType() {
  ClassBuilder<Label>("Label")
      .field("text", &Label::text)
      .field("fontSize", &Label::fontSize)
      .field("color", &Label::color)
      .field("alignment", &Label::alignment)
      .field("raycastTarget", &Label::raycastTarget);
}

void Image::registerType() {
  // The fill goes through its setter, so a value written by reflection is clamped like one set
  // from code.
  ClassBuilder<Image>("Image")
      .property("fill", &Image::fill, &Image::setFill)
      .field("color", &Image::color)
      .field("sprite", &Image::sprite)
      .field("raycastTarget", &Image::raycastTarget)
      .field("fillMethod", &Image::fillMethod);
}

void Button::registerType() {
  // The binding record is described here, ahead of the onClick field that holds it; Slider and
  // Toggle use the same record without describing it again.
  Types::record<UiBinding>("UiBinding")
      .field("target", &UiBinding::target)
      .field("operation", &UiBinding::operation)
      .field("argument", &UiBinding::argument)
      .field("dynamic", &UiBinding::dynamic);
  ClassBuilder<Button>("Button").field("interactable", &Button::interactable).field("onClick", &Button::onClick);
}

void Slider::registerType() {
  ClassBuilder<Slider>("Slider")
      .field("min", &Slider::min)
      .field("max", &Slider::max)
      .field("wholeNumbers", &Slider::wholeNumbers)
      .property("value", &Slider::value, &Slider::setValue)
      .field("onValueChanged", &Slider::onValueChanged);
}

void Toggle::registerType() {
  ClassBuilder<Toggle>("Toggle")
      .property("on", &Toggle::isOn, &Toggle::setIsOn)
      .field("interactable", &Toggle::interactable)
      .field("onValueChanged", &Toggle::onValueChanged);
}

// --- layout --------------------------------------------------------------------------------------

namespace {

// Starts at the object itself, so a canvas object is on its own canvas. The nearest one wins,
// enabled or not; callers check that themselves.
Canvas* canvasOf(const GameObject& g) {
  for (const Transform* t = &g.transform(); t; t = t->parent())
    if (auto* c = t->gameObject().getComponent<Canvas>()) return c;
  return nullptr;
}

float scaleFor(const Canvas* c, float w, float h) {
  // Without a canvas or a usable reference size, one reference pixel is one screen pixel, which
  // also avoids dividing by zero. For a 1280 x 720 reference, 1920 x 1080 gives 1.5, and 2560 x
  // 720 gives the root of 2 x 1, about 1.41.
  if (!c || c->referenceWidth <= 0 || c->referenceHeight <= 0) return 1;
  // Halfway (in log space) between fitting the width and fitting the height.
  return std::sqrt((w / c->referenceWidth) * (h / c->referenceHeight));
}

/// The element's rectangle in its parent's, for a screen rectangle `screen` and a canvas scale:
/// every layout from the root down, an element without one filling its parent.
ScreenRect layoutOf(const Transform* t, const ScreenRect& screen, float scale) {
  if (!t) return screen;
  ScreenRect r = layoutOf(t->parent(), screen, scale);
  const RectLayout* l = t->gameObject().getComponent<RectLayout>();
  if (!l) return r;
  // Anchors are fractions of the parent, so they are not scaled; size and position are in
  // reference pixels and are. With the default layout in a 1280 x 720 parent at scale 1, both
  // anchors fall on (640, 360), the span is 0, and the result is a 100 x 100 rectangle at (590,
  // 310). Anchors 0 and 1 with size -20 leave a 10 pixel margin on each side.
  float ax0 = r.x + r.w * l->anchorMin.x, ay0 = r.y + r.h * l->anchorMin.y;
  float ax1 = r.x + r.w * l->anchorMax.x, ay1 = r.y + r.h * l->anchorMax.y;
  float w = (ax1 - ax0) + l->size.x * scale, h = (ay1 - ay0) + l->size.y * scale;
  float px = ax0 + (ax1 - ax0) * l->pivot.x + l->position.x * scale;
  float py = ay0 + (ay1 - ay0) * l->pivot.y + l->position.y * scale;
  return {px - w * l->pivot.x, py - h * l->pivot.y, w, h};
}

}  // namespace

ScreenRect UI::rectOf(const GameObject& element) {
  const EngineSettings& s = Engine::current().settings();
  float scale = scaleFor(canvasOf(element), s.screenWidth, s.screenHeight);
  return layoutOf(&element.transform(), {0, 0, s.screenWidth, s.screenHeight}, scale);
}

// Every canvas above the element must be enabled, not just the nearest, and there must be at least
// one. The draw order's walk applies the same rule, so a change here belongs there too.
bool UI::isShown(const GameObject& element) {
  if (!element.activeInHierarchy()) return false;
  for (const Transform* t = &element.transform(); t; t = t->parent())
    if (auto* c = t->gameObject().getComponent<Canvas>(); c && !c->enabled()) return false;
  return canvasOf(element) != nullptr;
}

namespace {

// Disabled components don't count. An enabled button or toggle counts even when it is not
// interactable, so it still stops a click from reaching what lies beneath.
bool takesClicks(const GameObject& g) {
  for (auto& c : g.components()) {
    if (!c->enabled()) continue;
    if (auto* i = dynamic_cast<const Image*>(c.get()); i && i->raycastTarget) return true;
    if (auto* l = dynamic_cast<const Label*>(c.get()); l && l->raycastTarget) return true;
    if (dynamic_cast<const Button*>(c.get()) || dynamic_cast<const Toggle*>(c.get()) ||
        dynamic_cast<const Slider*>(c.get()))
      return true;
  }
  return false;
}

template <class T>
T* inParents(GameObject* g) {
  for (Transform* t = g ? &g->transform() : nullptr; t; t = t->parent())
    if (auto* c = t->gameObject().getComponent<T>()) return c;
  return nullptr;
}

}  // namespace

namespace {

/// The draw order as last built: each enabled canvas met in the walk with its elements, and the
/// groups sorted by the canvases' sort orders (read again on every use, as a field may change).
struct DrawOrderCache {
  struct Group {
    Canvas* canvas;
    int sortOrder;
    std::vector<GameObject*> elements;
  };
  uint64_t generation = 0;
  std::vector<Group> groups;
  std::vector<GameObject*> order;

  /// Each element goes to the group of its own (nearest) canvas, also when a nested canvas came
  /// before it in the walk: `group` is an index into `groups`, -1 outside any canvas.
  void walk(GameObject& g, int group) {
    // Leaving here, or at a disabled canvas, drops the whole subtree, nested canvases included.
    if (!g.activeInHierarchy()) return;
    if (auto* c = g.getComponent<Canvas>()) {
      if (!c->enabled()) return;
      // An index is kept rather than a pointer, since adding a nested canvas's group may move the
      // vector's storage while the outer walk is still going on.
      group = static_cast<int>(groups.size());
      groups.push_back({c, c->sortOrder, {}});
    }
    if (group >= 0) groups[static_cast<size_t>(group)].elements.push_back(&g);
    for (Transform* t : g.transform().children()) walk(t->gameObject(), group);
  }

  // Pointers are sorted and the groups stay in walk order, so ties still fall back to hierarchy
  // order after later changes of sort order. A canvas nested in another with a lower sort order is
  // drawn entirely beneath it.
  void sort() {
    std::vector<const Group*> sorted;
    sorted.reserve(groups.size());
    for (Group& grp : groups) {
      grp.sortOrder = grp.canvas->sortOrder;
      sorted.push_back(&grp);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->sortOrder < b->sortOrder; });
    order.clear();
    for (const Group* grp : sorted) order.insert(order.end(), grp->elements.begin(), grp->elements.end());
  }

  const std::vector<GameObject*>& current() {
    // The generation is compared first because the other test follows stored canvas pointers,
    // which may be stale once the tree has changed. A changed sort order alone needs only a new
    // sort, not a new walk.
    if (generation != TreeGeneration::value()) {
      groups.clear();
      for (GameObject* root : Engine::current().allRoots()) walk(*root, -1);
      generation = TreeGeneration::value();
      sort();
    } else if (std::any_of(groups.begin(), groups.end(), [](const Group& g) { return g.canvas->sortOrder != g.sortOrder; })) {
      sort();
    }
    return order;
  }
};

DrawOrderCache gDrawOrder;

}  // namespace

const std::vector<GameObject*>& UI::drawOrder() { return gDrawOrder.current(); }

GameObject* UI::hitTest(Vec2 p) {
  const std::vector<GameObject*>& order = drawOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (takesClicks(**it) && rectOf(**it).contains(p.x, p.y)) return *it;
  return nullptr;
}

std::string UI::coveringAd() {
  AdNetworks* n = AdNetworks::find();
  return n && n->covered() ? "the " + n->fullscreen() + " ad covers the game" : std::string();
}

// Checks run from the button's own state outwards, so the reason given is the most specific one;
// the hit test alone could only say that nothing was hit. Only the centre is tested: a button
// covered there is refused even when a corner is free.
std::string UI::whyNotClickable(const Button& b) {
  if (std::string ad = coveringAd(); !ad.empty()) return ad;
  const GameObject& g = b.gameObject();
  if (!g.activeInHierarchy()) return "it is hidden (not active in the hierarchy)";
  if (!b.enabled()) return "its Button is disabled";
  if (!b.interactable) return "it is not interactable";
  if (!canvasOf(g)) return "it is on no canvas";
  if (!isShown(g)) return "its canvas is disabled";
  ScreenRect r = rectOf(g);
  GameObject* hit = hitTest(r.center());
  if (!hit) return "nothing takes clicks at its centre (off screen?)";
  // The hit may be a child, such as a label that takes clicks, so the button is looked for from
  // there upwards.
  if (inParents<Button>(hit) != &b) return "it is covered at its centre by '" + hit->path() + "'";
  return {};
}

bool UI::run(const UiBinding& bind, const Value& dynamicArg) {
  Component* target = bind.target.get();
  if (!target) return false;
  // A null reference counts as a given argument although isNull() is true for it, so a
  // one-parameter operation can be called with "no object".
  bool hasArg = bind.dynamic || !bind.argument.isNull() || bind.argument.kind() == Value::Kind::Ref;
  const OperationInfo* op = target->type().operation(bind.operation, hasArg ? 1 : 0);
  // An operation without parameters also serves a binding that carries an argument, which is then
  // dropped.
  if (!op) op = target->type().operation(bind.operation, 0);
  if (!op) {
    Log::warning("UI binding: " + target->toString() + " has no operation '" + bind.operation + "'");
    return false;
  }
  Value arg = bind.dynamic ? dynamicArg : bind.argument;
  if (op->arity == 1) op->call(target, std::span<const Value>(&arg, 1));
  else op->call(target, {});
  return true;
}

bool UI::click(Button& b) {
  if (!whyNotClickable(b).empty()) return false;
  // A handler may destroy the button or load a scene: work on a copy of the bindings.
  std::vector<UiBinding> bindings = b.onClick;
  // Results are ignored: a binding whose target is gone doesn't stop the ones after it, and the
  // click still counts.
  for (auto& bind : bindings) run(bind, Value());
  return true;
}

bool UI::pointerClick(Vec2 p) {
  if (!coveringAd().empty()) return false;
  GameObject* hit = hitTest(p);
  if (!hit) return false;
  // A button anywhere above the hit is preferred to a toggle or slider, even one nearer to it.
  if (Button* b = inParents<Button>(hit)) return click(*b);
  if (Toggle* t = inParents<Toggle>(hit)) {
    if (!t->interactable || !t->enabled()) return false;
    setToggle(*t, !t->isOn());
    return true;
  }
  if (Slider* s = inParents<Slider>(hit)) {
    ScreenRect r = rectOf(s->gameObject());
    // Only the horizontal place matters. In a slider at x 100, 200 wide, a click at x 150 gives
    // 0.25, which is 2 on a range of 0 to 8.
    float f = r.w > 0 ? (p.x - r.x) / r.w : 0;
    slide(*s, s->min + (s->max - s->min) * std::clamp(f, 0.0f, 1.0f));
    return true;
  }
  return false;
}

void UI::slide(Slider& s, float v) {
  float before = s.value();
  s.setValue(v);
  // Compares what was stored after clamping and rounding: on a whole-number slider at 3, moving to
  // 3.2 runs no handler.
  if (s.value() == before) return;
  std::vector<UiBinding> bindings = s.onValueChanged;
  for (auto& bind : bindings) run(bind, Value::number(s.value()));
}

void UI::setToggle(Toggle& t, bool on) {
  if (t.isOn() == on) return;
  // The state is set before the handlers run, so they see the new one, and a handler asking for
  // the same state again ends at the check above.
  t.setIsOn(on);
  std::vector<UiBinding> bindings = t.onValueChanged;
  for (auto& bind : bindings) run(bind, Value::boolean(on));
}

std::vector<Button*> UI::buttonsBoundTo(const TypeInfo* type, std::string_view operation,
                                        const std::function<bool(const Value&)>& argumentMatches) {
  std::vector<Button*> out;
  for (Button* b : allButtons()) {
    for (const UiBinding& bind : b->onClick) {
      Component* target = bind.target.get();
      if (!target || bind.operation != operation || (type && !target->type().isA(type))) continue;
      if (argumentMatches && !argumentMatches(bind.argument)) continue;
      out.push_back(b);
      // One matching binding is enough; going on could list the button twice.
      break;
    }
  }
  return out;
}

std::vector<Button*> UI::allButtons() {
  std::vector<Button*> out;
  for (Component* c : Engine::current().findObjectsOfType(*Types::of<Button>(), true))
    out.push_back(static_cast<Button*>(c));
  return out;
}

}  // namespace mp
