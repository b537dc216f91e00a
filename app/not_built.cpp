// Verbs whose front ends are not built yet say so plainly. Each goes when its front end lands.
#include "app/verbs.h"

#include <cstdio>

namespace mp {

int runAutoplay(const CommonOptions&, const AutoplayOptions&) {
  std::fprintf(stderr, "motorpool autoplay: the built-in driver is not built yet\n");
  return 2;
}

}  // namespace mp
