/*
 * Answers widget calls from the pointer and records them in a list held as an engine service.
 * repeatButton takes its answer from heldOn, then appends through list(), which drops an older
 * frame's widgets first. drawList() only reads that list.
 */
#include "platform/gui.h"

#include "platform/engine.h"
#include "platform/input.h"

namespace mp {
namespace {
// Each engine keeps its own list, for one frame: the first widget of a new frame starts it afresh.
struct GuiDrawList final : Service {
  int64_t frame = -1;
  std::vector<Gui::Widget> widgets;
};
}  // namespace

std::vector<Gui::Widget>& Gui::list() {
  Engine& e = Engine::current();
  auto& l = e.service<GuiDrawList>();
  if (l.frame != e.frameCount()) {
    l.widgets.clear();
    l.frame = e.frameCount();
  }
  return l.widgets;
}

const std::vector<Gui::Widget>& Gui::drawList() {
  static const std::vector<Widget> none;
  if (!Engine::exists()) return none;
  const Engine& e = Engine::current();
  const auto* l = e.findService<GuiDrawList>();
  // A list stamped with an earlier frame reads as empty, so old widgets are not shown again.
  return l && l->frame == e.frameCount() ? l->widgets : none;
}

Vec2 Gui::pointer() {
  Vec2 p = Input::pointerPosition();
  // With a screen height of 720, y 700 becomes 20.
  return {p.x, Engine::current().settings().screenHeight - p.y};
}

bool Gui::heldOn(const GuiRect& r) {
  if (!Input::pointerHeld()) return false;
  Vec2 p = pointer();
  return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
}

bool Gui::repeatButton(const GuiRect& rect, const Texture* texture) {
  bool held = heldOn(rect);
  list().push_back({Widget::Kind::RepeatButton, rect, texture, held});
  return held;
}

}  // namespace mp
