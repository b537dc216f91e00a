// Top-down SVG maps of a level: the ground, what blocks a vehicle, the parking spots, the
// checkpoints and the route the driver took, coloured by speed. A picture of a run is quicker to
// read than a table of positions when a level goes wrong.
#pragma once

#include "app/driver.h"
#include "app/scene_map.h"

#include <string>
#include <vector>

namespace mp {

class SvgMap {
 public:
  /// The map as SVG text.
  static std::string render(const SceneMap& map, const std::vector<Driver::Sample>& route, const std::string& title);
  /// Writes it to `path`; false (with `error`) when the file cannot be written.
  static bool write(const std::string& path, const SceneMap& map, const std::vector<Driver::Sample>& route,
                    const std::string& title, std::string& error);
};

}  // namespace mp
