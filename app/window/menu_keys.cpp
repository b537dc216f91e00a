/*
 * Chooses which button the keyboard acts on, without clicking anything itself. The focus is kept
 * as an object handle and checked against the clickable buttons on each use, so it survives
 * changes to the menu between key presses.
 */
#include "app/window/menu_keys.h"

#include "platform/object.h"
#include "platform/ui.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace mp {

std::vector<Button*> MenuKeys::reachable() {
  std::vector<Button*> out;
  for (Button* b : UI::allButtons())
    if (UI::whyNotClickable(*b).empty()) out.push_back(b);
  // Rows are told apart by their centres: buttons within a few pixels of each other share a row.
  std::stable_sort(out.begin(), out.end(), [](Button* a, Button* b) {
    Vec2 pa = UI::rectOf(a->gameObject()).center(), pb = UI::rectOf(b->gameObject()).center();
    if (std::abs(pa.y - pb.y) > 8) return pa.y > pb.y;  // UI y grows upwards: higher rows first
    return pa.x < pb.x;
  });
  return out;
}

Button* MenuKeys::backButton() {
  Button* back = nullptr;
  for (Button* b : reachable()) {
    // A resuming button wins at once, even over a "Back" found earlier; the names below only
    // supply the first fallback, so the loop runs on after finding one.
    for (const UiBinding& bind : b->onClick)
      if (bind.operation.find("Resume") != std::string::npos || bind.operation.find("Unpause") != std::string::npos)
        return b;
    const std::string& n = b->gameObject().name();
    if (!back && (n == "Back" || n == "No" || n == "Close" || n == "BackButton")) back = b;
  }
  return back;
}

void MenuKeys::move(int step) {
  auto buttons = reachable();
  if (buttons.empty()) {
    focus_ = {};
    return;
  }
  auto n = static_cast<long>(buttons.size());
  long at = -1;
  for (long i = 0; i < n; ++i)
    if (buttons[static_cast<size_t>(i)]->gameObject().handle() == focus_) at = i;
  // An at of -1 means no focus, or one no longer reachable. Adding n keeps a backward step from
  // going negative: with 4 buttons, stepping -1 from 0 gives (-1 + 4) % 4 = 3.
  long next = at < 0 ? (step >= 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
  focus_ = buttons[static_cast<size_t>(next)]->gameObject().handle();
}

GameObject* MenuKeys::focused() const {
  auto* g = dynamic_cast<GameObject*>(HandleTable::lookup(focus_));
  if (!g) return nullptr;
  Button* b = g->getComponent<Button>();
  // Checked again because the button may have become unclickable since move() chose it.
  return b && UI::whyNotClickable(*b).empty() ? g : nullptr;
}

}  // namespace mp
