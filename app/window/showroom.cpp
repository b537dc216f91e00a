/*
 * Turns the selected entry of each car selector into a stage, which is a rectangle on screen plus
 * the vehicle to show in it. stages() derives the template name from the entry's name, and
 * sourceFor() later loads that template and describes its model. Selectors are cached between
 * scene loads, while the index, visibility and rectangle are read again on each call.
 */
#include "app/window/showroom.h"

#include "platform/engine.h"
#include "shell/player_cars_spec_ui.h"

namespace mp {

// The tests run in order and are case-sensitive, so a name holding both "Tank" and "Truck" gives
// "Tank".
std::string Showroom::templateFor(const std::string& n) {
  if (n.find("Tank") != std::string::npos) return "Tank";
  if (n.find("Truck") != std::string::npos) return "Truck";
  if (n.find("Jeep") != std::string::npos) return "Jeep";
  return {};
}

std::vector<Showroom::Stage> Showroom::stages() {
  Engine& e = Engine::current();
  if (Engine::sceneLoads() != load_) {
    load_ = Engine::sceneLoads();
    selectors_.clear();
    if (const TypeInfo* t = Types::of<PlayerCarsSpecUI>())
      for (Component* c : e.findObjectsOfType(*t, true)) selectors_.push_back(static_cast<PlayerCarsSpecUI*>(c));
  }
  std::vector<Stage> out;
  for (const Ref<PlayerCarsSpecUI>& ref : selectors_) {
    PlayerCarsSpecUI* s = ref.get();
    // The sign is tested before the cast, because -1 as a size_t would become a huge index.
    if (!s || s->carIndex < 0 || static_cast<size_t>(s->carIndex) >= s->List.size()) continue;
    GameObject* entry = s->List[static_cast<size_t>(s->carIndex)].get();
    if (!entry || !UI::isShown(*entry)) continue;
    Stage st;
    st.entry = entry;
    st.rect = UI::rectOf(*entry);
    st.templateName = templateFor(entry->name());
    st.fuelTanker = entry->name().find("Fuel") != std::string::npos;
    if (const Image* img = entry->getComponent<Image>()) st.backdrop = img->color;
    if (st.templateName.empty() || st.rect.w < 1 || st.rect.h < 1) continue;
    out.push_back(st);
  }
  return out;
}

std::optional<VehicleLook::Source> Showroom::sourceFor(const Stage& stage) {
  Engine& e = Engine::current();
  // A missing template is content's fault, already told by check-content; the box stays plain.
  GameObject* t = e.loadTemplate(stage.templateName);
  if (!t) return std::nullopt;
  auto s = VehicleLook::describe(*t);
  // Each entry is painted in its own colour (the cargo and the fuel truck share one template).
  if (s) s->body.color = {stage.backdrop.r, stage.backdrop.g, stage.backdrop.b, 1};
  // "Fuel" in the name is not enough: the model must also be of the truck kind.
  if (s && stage.fuelTanker && s->kind == VehicleLook::Kind::Truck) {
    s->canvas.present = false;
    s->tanker = true;
  }
  return s;
}

}  // namespace mp
