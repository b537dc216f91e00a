// The window front end is not part of this build: `play` says so.
#include "app/verbs.h"

#include <cstdio>

namespace mp {

bool windowAvailable() { return false; }

int runPlay(const CommonOptions&, const PlayOptions&) {
  std::fprintf(stderr, "motorpool play: the window is not built yet\n");
  return 2;
}

}  // namespace mp
