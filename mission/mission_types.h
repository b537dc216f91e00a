// Registers the mission-mode component classes, with their records and enumeration.
#pragma once

namespace mp {
void registerMissionTypes();
}
