// Runs arbitrary bytes as a scenario file through the whole runner (a fresh run of the game per
// input, the shipped content or a test fixture named by `content`), so that every command meets
// hostile arguments. Inputs that would only ask for a long run (many frames, long waits) are cut
// short before they run: they test patience, not the runner.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "app/game_types.h"
#include "app/scenario_fixture_types.h"
#include "app/scenario_parser.h"
#include "app/scenario_runner.h"
#include "platform/log.h"

namespace {

namespace fs = std::filesystem;
std::string gFile;

bool tooLong(const mp::scenario::ParseResult& r) {
  int restarts = 0;
  for (const auto& c : r.commands) {
    auto big = [](const mp::scenario::Token& t, double limit) {
      auto n = mp::scenario::parseNumber(t.text);
      return !n || !(*n <= limit);
    };
    if ((c.verb == "frames" && !c.args.empty() && big(c.args[0], 600)) ||
        (c.verb == "wait" && !c.args.empty() && big(c.args[0], 10)) || (c.verb == "until" && !(c.within <= 10)) ||
        (c.verb == "restart" && ++restarts > 4))
      return true;
  }
  return r.commands.size() > 200;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mp::registerGameTypes();
  mp::registerScenarioFixtureTypes();
  mp::Log::setStderr(false);
  // The scenario sits two folders below a link to the test fixtures, as the project's own do, so
  // that their `content ../../fixtures/...` lines find them.
  char tmpl[] = "/dev/shm/mp_fuzz_run_XXXXXX";
  if (access("/dev/shm", W_OK) != 0) std::strcpy(tmpl, "/tmp/mp_fuzz_run_XXXXXX");
  std::string dir = mkdtemp(tmpl);
  fs::create_directories(dir + "/scenarios/fuzz");
  fs::create_directory_symlink(MP_FIXTURES_DIR, dir + "/fixtures");
  gFile = dir + "/scenarios/fuzz/input.scn";
  static std::string root = dir;
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(root, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = mp::scenario::parseScenario(text);
  if (parsed.error.empty() && tooLong(parsed)) return 0;
  {
    std::ofstream out(gFile, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  mp::scenario::RunOptions options;
  options.contentDir = MP_CONTENT_DIR;
  mp::scenario::runFile(gFile, options, [](const std::string&) {});
  mp::Log::clearCapture();
  return 0;
}
