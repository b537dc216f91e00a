#include "vehicle/vehicle_types.h"

#include "vehicle/static_variable.h"

namespace mp {

void registerVehicleTypes() { StaticVariable::registerType(); }

}  // namespace mp
