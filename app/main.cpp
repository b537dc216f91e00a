/*
 * Program entry: hands the arguments to runCli and returns its result.
 */
#include "app/cli.h"

int main(int argc, char** argv) { return mp::runCli(argc, argv); }
