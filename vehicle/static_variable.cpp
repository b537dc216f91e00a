/*
 * Gives the shared parking counter its storage and registers it by name.
 */
#include "vehicle/static_variable.h"

namespace mp {

int32_t StaticVariable::count = 0;

void StaticVariable::registerType() {
  ClassBuilder<StaticVariable>("StaticVariable").staticField("count", &StaticVariable::count);
}

}  // namespace mp
