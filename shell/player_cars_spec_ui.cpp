#include "shell/player_cars_spec_ui.h"

#include "platform/progress_store.h"

namespace mp {

void PlayerCarsSpecUI::setShown(int32_t i, bool on) {
  if (inList(i) && List[static_cast<size_t>(i)]) List[static_cast<size_t>(i)]->setActive(on);
}

// A stored index outside the list shows no vehicle; the index is never stored back.
void PlayerCarsSpecUI::start() {
  carIndex = Prefs::getInt("SelectedPlayerCarIndex", 0);
  setShown(carIndex, true);
}

// From an index outside the list (a stored one), paging forward lands on the first vehicle and
// paging back on the last, never past the list.
void PlayerCarsSpecUI::PositiveCarIndex() {
  if (List.empty()) return;
  setShown(carIndex, false);
  carIndex = inList(carIndex) && inList(carIndex + 1) ? carIndex + 1 : 0;
  setShown(carIndex, true);
}

void PlayerCarsSpecUI::NegativeCarIndex() {
  if (List.empty()) return;
  setShown(carIndex, false);
  carIndex = inList(carIndex) && inList(carIndex - 1) ? carIndex - 1 : static_cast<int32_t>(List.size()) - 1;
  setShown(carIndex, true);
}

void PlayerCarsSpecUI::registerType() {
  ClassBuilder<PlayerCarsSpecUI>("PlayerCarsSpecUI")
      .field("List", &PlayerCarsSpecUI::List)
      .field("carIndex", &PlayerCarsSpecUI::carIndex)
      .op("PositiveCarIndex", &PlayerCarsSpecUI::PositiveCarIndex)
      .op("NegativeCarIndex", &PlayerCarsSpecUI::NegativeCarIndex);
}

}  // namespace mp
