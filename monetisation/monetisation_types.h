#pragma once

namespace mp {

/// Registers the ad and analytics classes and enumerations.
void registerMonetisationTypes();

}  // namespace mp
