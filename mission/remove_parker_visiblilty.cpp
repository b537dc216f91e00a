/*
 * Switches the listed renderers through their enabled flag, so the object itself and its collider
 * stay active; empty slots are skipped. Parker calls RemoveVisibility once the vehicle is parked.
 */
#include "mission/remove_parker_visiblilty.h"

namespace mp {

void RemoveParkerVisiblilty::RemoveVisibility() {
  for (Ref<Renderer>& r : Renders)
    if (r) r->setEnabled(false);
}

void RemoveParkerVisiblilty::AddVisibility() {
  for (Ref<Renderer>& r : Renders)
    if (r) r->setEnabled(true);
}

void RemoveParkerVisiblilty::registerType() {
  ClassBuilder<RemoveParkerVisiblilty>("RemoveParkerVisiblilty")
      .field("Renders", &RemoveParkerVisiblilty::Renders)
      .op("RemoveVisibility", &RemoveParkerVisiblilty::RemoveVisibility)
      .op("AddVisibility", &RemoveParkerVisiblilty::AddVisibility);
}

}  // namespace mp
