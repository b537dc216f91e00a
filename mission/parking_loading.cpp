/*
 * Counts CurrentAmount up from frame time and shows it as text and as bar fill, then swaps the
 * text for "Done". It depends on no other class here, and each of its three scene references may
 * be empty.
 */
#include "mission/parking_loading.h"

#include "platform/engine.h"
#include "platform/ui.h"

#include <string>

namespace mp {

Ref<ParkingLoading> ParkingLoading::instance;

void ParkingLoading::awake() { instance = this; }

void ParkingLoading::update() {
  Label* text = TextIndicator ? TextIndicator->gameObject().getComponent<Label>() : nullptr;
  if (CurrentAmount < 100) {
    // At a Speed of 25 the bar takes 4 seconds; at 0 it stays where it is.
    CurrentAmount += Speed * Time::deltaTime();
    // The cast cuts the fraction off, so 99.7 reads "99%".
    if (text) text->text = std::to_string(static_cast<int>(CurrentAmount)) + "%";
    if (TextLoading) TextLoading->gameObject().setActive(true);
  } else {
    if (TextLoading) TextLoading->gameObject().setActive(false);
    if (text) text->text = "Done";
  }
  if (LoadingBar)
    if (Image* bar = LoadingBar->gameObject().getComponent<Image>()) bar->setFill(CurrentAmount / 100);
}

void ParkingLoading::registerType() {
  ClassBuilder<ParkingLoading>("ParkingLoading")
      .staticField("instance", &ParkingLoading::instance)
      .field("LoadingBar", &ParkingLoading::LoadingBar)
      .field("TextIndicator", &ParkingLoading::TextIndicator)
      .field("TextLoading", &ParkingLoading::TextLoading)
      .field("CurrentAmount", &ParkingLoading::CurrentAmount)
      .field("Speed", &ParkingLoading::Speed);
}

}  // namespace mp
