#include "app/cli.h"

namespace mp {

int runCli(int, char**) { return 0; }

}  // namespace mp
