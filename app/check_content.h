// The navigation meshes the content ships (platform/nav_mesh_file.h): baked afresh from the
// content, written by `motorpool check-content --bake-navigation`, and checked by check-content.
#pragma once

#include "platform/nav_mesh_file.h"

#include <string>
#include <vector>

namespace mp {

/// The command that writes the content's navigation meshes afresh.
inline constexpr const char* kBakeNavigationCommand = "motorpool check-content --bake-navigation";

/// The navigation mesh of every scene of the build list that has navigation agents and something
/// to walk on, baked as the scene stands once loaded, each geometry once and nothing shipped used.
/// The scenes that could not be loaded are added to `faults`.
std::vector<ShippedNavMesh> bakeContentNavigation(const std::string& contentDir, std::vector<std::string>& faults);

/// What is wrong with the content's shipped meshes: a file that cannot be used, or meshes that are
/// not what a fresh bake of the content gives (each line says how to refresh them). Empty when
/// they are sound, or the content ships none.
std::vector<std::string> navigationFileFaults(const std::string& contentDir);

}  // namespace mp
