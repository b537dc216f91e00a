// Registers the HUD component classes.
#pragma once

namespace mp {
void registerHudTypes();
}
