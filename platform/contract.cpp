/*
 * Reports a broken contract on stderr, flushing the text before abort() ends the process.
 */
#include "platform/contract.h"

#include <cstdio>
#include <cstdlib>

namespace mp::detail {

void contractBroken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "contract broken: %s (%s:%d)\n", what, file, line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace mp::detail
