/*
 * Registers both classes by name alone, with no fields or operations to fill in.
 */
#include "hud/scene_extras.h"

namespace mp {

void ControlsUIManager::registerType() { ClassBuilder<ControlsUIManager>("ControlsUIManager"); }
void TestCompression::registerType() { ClassBuilder<TestCompression>("TestCompression"); }

}  // namespace mp
