/*
 * Picks one list entry for one material slot, once at start. The checks come before the draw, so
 * an object that cannot be coloured takes no number from the seeded sequence.
 */
#include "hud/random_color.h"

#include "platform/camera.h"
#include "platform/random.h"

namespace mp {

void RandomColor::start() {
  Renderer* r = getComponent<Renderer>();
  if (!r || r->shape == Renderer::Shape::Sprite || Colors.empty()) return;
  if (MatIndex < 0 || static_cast<size_t>(MatIndex) >= r->materials.size()) return;
  r->setMaterialColor(static_cast<size_t>(MatIndex), Colors[static_cast<size_t>(Random::range(0, static_cast<int>(Colors.size())))]);
}

void RandomColor::registerType() {
  ClassBuilder<RandomColor>("RandomColor").field("Colors", &RandomColor::Colors).field("MatIndex", &RandomColor::MatIndex);
}

}  // namespace mp
