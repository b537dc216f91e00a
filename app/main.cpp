#include "app/cli.h"

#include <malloc.h>

int main(int argc, char** argv) {
  // Memory freed is kept for the next use rather than given back to the system and faulted in
  // again: a run frees and takes the same blocks over and over (a level's objects on every load,
  // the route planner's tables on every plan). Fixed figures, not the allocator's own moving ones,
  // which fall back low whenever no large block has been freed for a while.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  return mp::runCli(argc, argv);
}
