// Feeds arbitrary bytes to the scenario parser, which must answer every text with commands or one
// error line, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/scenario_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto result = mp::scenario::parseScenario(std::string_view(reinterpret_cast<const char*>(data), size));
  // A reported error names a line of the text.
  if (!result.error.empty() && result.errorLine <= 0) __builtin_trap();
  return 0;
}
