#pragma once

namespace mp {

/// Registers every game component class of every game folder with the type registry.
void registerGameTypes();

}  // namespace mp
