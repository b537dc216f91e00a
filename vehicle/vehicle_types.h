// Registers the vehicle-mode component classes.
#pragma once

namespace mp {
void registerVehicleTypes();
}
