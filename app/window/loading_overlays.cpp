/*
 * Collects the objects that component fields ending in "loading" refer to, and answers
 * containment, pointer and visibility questions about them. Each query calls rescan() first, which
 * rebuilds the shared list only when Engine::sceneLoads() has changed. A field filled in between
 * two loads is therefore not noticed until the next one.
 */
#include "app/window/loading_overlays.h"

#include "platform/engine.h"
#include "platform/ui.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace mp {

namespace {

// Ignores case: "Quality_loading" passes, "loadingBar" does not. The length test keeps size() - 7
// from wrapping on shorter names.
bool namesAnOverlay(const std::string& field) {
  std::string low(field);
  std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return low.size() >= 7 && low.compare(low.size() - 7, 7, "loading") == 0;
}

}  // namespace

void LoadingOverlays::rescan() {
  Engine& e = Engine::current();
  if (Engine::sceneLoads() == load_) return;
  load_ = Engine::sceneLoads();
  overlays_.clear();
  e.forEachObject([&](GameObject& g) {
    for (auto& c : g.components())
      for (const FieldInfo* f : c->type().allFields()) {
        if (!f->desc || !f->desc->isObjectRef() || !namesAnOverlay(f->name)) continue;
        // An empty field or a reference to something other than a GameObject casts to null and is
        // skipped.
        if (auto* o = dynamic_cast<GameObject*>(HandleTable::lookup(f->get(c.get()).asRef())))
          if (std::none_of(overlays_.begin(), overlays_.end(), [&](const Ref<GameObject>& r) { return r.get() == o; }))
            overlays_.push_back(o);
      }
  });
}

bool LoadingOverlays::contains(const GameObject& element) {
  rescan();
  if (overlays_.empty()) return false;
  // Climbs through the parents, so a deeply nested child counts too.
  for (const Transform* t = &element.transform(); t; t = t->parent())
    for (const Ref<GameObject>& r : overlays_)
      if (r.get() == &t->gameObject()) return true;
  return false;
}

bool LoadingOverlays::covers(Vec2 p) {
  rescan();
  for (const Ref<GameObject>& r : overlays_) {
    GameObject* g = r.get();
    if (!g || !UI::isShown(*g)) continue;
    const Image* img = g->getComponent<Image>();
    // Only the overlay's own Image is tested, not its children's.
    if (img && img->enabled() && img->raycastTarget && UI::rectOf(*g).contains(p.x, p.y)) return true;
  }
  return false;
}

bool LoadingOverlays::anyShown() {
  rescan();
  return std::any_of(overlays_.begin(), overlays_.end(), [](const Ref<GameObject>& r) { return r && UI::isShown(*r); });
}

}  // namespace mp
