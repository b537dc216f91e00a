#include "app/verbs.h"

#include <cstdio>

namespace mp {

int runScenarios(const CommonOptions&, const ScenarioOptions&) {
  std::fprintf(stderr, "motorpool run: the scenario runner is not built yet\n");
  return 2;
}

int printAdOptions() {
  std::fprintf(stderr, "motorpool run --help-ads: the ad network simulation is not built yet\n");
  return 2;
}

}  // namespace mp
