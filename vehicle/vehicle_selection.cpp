/*
 * Makes one vehicle of a level the current one by switching on its end position, itself and its
 * marker, stopping at the first thing missing.
 */
#include "vehicle/vehicle_selection.h"

#include "vehicle/level_links.h"
#include "vehicle/level_tables.h"
#include "vehicle/ui_manager.h"

namespace mp::selection {

GameObject* show(const std::vector<Ref<GameObject>>& endPositions, const std::vector<Ref<GameObject>>& vehicles,
                 int num) {
  GameObject* end = tables::object(endPositions, num);
  if (!end) return nullptr;
  end->setActive(true);
  GameObject* v = tables::object(vehicles, num);
  if (!v) return nullptr;
  v->setActive(true);
  // A null result does not mean nothing changed: the end position and vehicle are already on.
  if (!UiManager::instance || !UiManager::instance->MapPlayer) return nullptr;
  links::pointArrow(*UiManager::instance->MapPlayer, &v->transform());
  Transform* marker = v->transform().child(0);
  if (!marker) return nullptr;
  marker->gameObject().setActive(true);
  return v;
}

}  // namespace mp::selection
