/*
 * Switches a whole list of renderers on or off through one shared helper, passing over references
 * that are empty, and registers the two switches as named operations.
 */
#include "mission/remove_parker_visiblilty.h"

namespace mp {

void RemoveParkerVisiblilty::RemoveVisibility() { setShown(false); }

void RemoveParkerVisiblilty::AddVisibility() { setShown(true); }

void RemoveParkerVisiblilty::setShown(bool on) {
  for (Ref<Renderer>& r : Renders)
    if (r) r->setEnabled(on);
}

void RemoveParkerVisiblilty::registerType() {
  ClassBuilder<RemoveParkerVisiblilty>("RemoveParkerVisiblilty")
      .field("Renders", &RemoveParkerVisiblilty::Renders)
      .op("RemoveVisibility", &RemoveParkerVisiblilty::RemoveVisibility)
      .op("AddVisibility", &RemoveParkerVisiblilty::AddVisibility);
}

}  // namespace mp
