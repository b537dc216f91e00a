#pragma once

namespace mp {

/// The `motorpool` command line: parses the verb and its options and runs it. Returns the exit status.
int runCli(int argc, char** argv);

}  // namespace mp
